/*
 * Forks a child that sets its file-size limit, soft and hard, to the given bytes and exits with
 * the body's result, while the parent waits for it.
 */
#include "support/ChildLimits.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tess::testing {

LimitedRun runWithFileSizeLimit(std::uint64_t bytes, const std::function<int()>& body) {
  LimitedRun run;
  run.supported = true;
  const pid_t child = ::fork();
  if (child < 0) return run;
  if (child == 0) {
    const rlimit limit{static_cast<rlim_t>(bytes), static_cast<rlim_t>(bytes)};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(3);
    ::_exit(body());
  }
  int status = 0;
  // A child ended by a signal, such as the default SIGXFSZ for a write past the limit, leaves
  // exitStatus at -1.
  if (::waitpid(child, &status, 0) == child && WIFEXITED(status))
    run.exitStatus = WEXITSTATUS(status);
  return run;
}

}  // namespace tess::testing
