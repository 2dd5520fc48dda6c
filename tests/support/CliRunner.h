#pragma once

#include <string>
#include <vector>

namespace tess::testing {

// What one run of the tool gave.
struct CliResult {
  int status = -1;  // the exit status, or -1 when the tool did not exit normally
  std::string out;
  std::string err;
};

// Runs the built tool with `arguments`, its standard input empty and its two output streams
// captured through files in `scratch` (a folder the test owns).
CliResult runTool(const std::string& tool, const std::vector<std::string>& arguments,
                  const std::string& scratch);

}  // namespace tess::testing
