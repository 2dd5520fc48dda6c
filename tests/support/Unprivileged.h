#pragma once

#include <functional>

namespace tess::testing {

// Runs `body` in a child process that has no privileges, and returns its result, or -1 when the
// child did not end normally. Permission checks are what the test is after: a privileged user
// (the test runner is often root) would pass every one of them, so the child becomes the user
// "nobody" first. Folders the body touches must be open to everyone. Where the system checks a
// read-only mark for every user alike (Windows), the body runs in this process.
int runUnprivileged(const std::function<int()>& body);

}  // namespace tess::testing
