#include <cstdio>
#include <string>
#include <vector>

#include "cli/Cli.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
  tess::platform::useExactStandardStreams();
  std::vector<std::string> words = tess::platform::utf8Arguments(argc, argv);
  if (!words.empty()) words.erase(words.begin());
  const int status = tess::cli::runCli(words, stdout, stderr);
  // A result that never reached its reader (a full disk, a closed pipe) is trouble too.
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) return 2;
  return status;
}
