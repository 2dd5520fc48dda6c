#include "support/ChildLimits.h"

namespace tess::testing {

// Windows has no limit on the size of the files a process writes.
LimitedRun runWithFileSizeLimit(std::uint64_t, const std::function<int()>&) { return {}; }

}  // namespace tess::testing
