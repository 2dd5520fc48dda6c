#pragma once

// How a file being replaced names its temporary file beside it, on every system: the target
// "name" gets ".name.tess-" followed by six letters or digits.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tess::platform {

std::string temporaryPrefix(const std::string& name);

// Whether a folder entry is a temporary file of the target whose prefix is `prefix`.
bool isTemporaryOf(std::string_view entry, std::string_view prefix) noexcept;

// Names tried before giving up on a folder where every one is taken.
inline constexpr int kNameAttempts = 100;

// Candidate paths for a temporary file, a different one each time. They only need to differ
// between writers at the same moment, not to be secret.
class TemporaryNames {
 public:
  // `prefix`: the folder, its separator and temporaryPrefix(name).
  explicit TemporaryNames(std::string prefix);
  std::string next();

 private:
  std::string FPrefix;
  std::uint64_t FSeed;
};

}  // namespace tess::platform
