#pragma once

// POSIX only: the environment of tests that run on Windows is set through the system's own calls.

#include <stdlib.h>

#include <optional>
#include <string>

namespace tess::testing {

// Restores one variable of the environment when the test ends.
class EnvironmentVariable {
 public:
  explicit EnvironmentVariable(const char* name) : FName(name) {
    if (const char* value = std::getenv(name)) FOld = value;
  }
  EnvironmentVariable(const EnvironmentVariable&) = delete;
  EnvironmentVariable& operator=(const EnvironmentVariable&) = delete;
  ~EnvironmentVariable() { set(FOld ? FOld->c_str() : nullptr); }

  // nullptr: the variable is not set at all.
  void set(const char* value) const {
    if (value) {
      ::setenv(FName, value, 1);
    } else {
      ::unsetenv(FName);
    }
  }
  void set(const std::string& value) const { set(value.c_str()); }

 private:
  const char* FName;
  std::optional<std::string> FOld;
};

}  // namespace tess::testing
