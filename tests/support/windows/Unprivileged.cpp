/*
 * Runs the body here; an exception becomes 122.
 */
#include "support/Unprivileged.h"

namespace tess::testing {

int runUnprivileged(const std::function<int()>& body) {
  try {
    return body();
  } catch (...) {
    return 122;
  }
}

}  // namespace tess::testing
