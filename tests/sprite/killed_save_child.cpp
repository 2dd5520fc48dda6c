// Saves a file as the editor does, and is killed by the test at the moment it names:
//   killed_save_child TARGET MARKER inside   writes half the new file, says so, waits
//   killed_save_child TARGET MARKER after    saves the whole new file, says so, waits
// It says so by creating MARKER. The new file is 4 MiB of a pattern the test knows.
#include <chrono>
#include <cstdint>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "fileio/AtomicFile.h"
#include "platform/platform.h"

namespace {

constexpr std::size_t kNewBytes = std::size_t{4} << 20;

void sayAndWait(const std::string& marker) {
  { std::ofstream(tess::platform::pathFromUtf8(marker)) << "here"; }
  for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> words = tess::platform::utf8Arguments(argc, argv);
  if (words.size() != 4) return 2;
  const std::string& target = words[1];
  const std::string& marker = words[2];
  const bool inside = words[3] == "inside";
  std::vector<std::uint8_t> bytes(kNewBytes);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 13 + 1);
  tess::writeFileAtomically(target, [&](tess::TFileSink& sink) {
    sink.write(bytes.data(), bytes.size() / 2);
    if (inside) sayAndWait(marker);
    sink.write(bytes.data() + bytes.size() / 2, bytes.size() - bytes.size() / 2);
  });
  sayAndWait(marker);
}
