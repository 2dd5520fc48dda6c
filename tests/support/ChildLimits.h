#pragma once

#include <cstdint>
#include <functional>

namespace tess::testing {

// What running `body` in a child process under a limit gave.
struct LimitedRun {
  bool supported = false;  // false: this system cannot set the limit; nothing ran
  int exitStatus = -1;     // what `body` returned, or -1 when the child did not exit normally
};

// Runs `body` in a child process whose files may grow to `bytes` at most, so that a write past
// it fails as on a full disk, without touching this process's limits.
LimitedRun runWithFileSizeLimit(std::uint64_t bytes, const std::function<int()>& body);

}  // namespace tess::testing
