#pragma once

// POSIX only: a child process that does some work, telling the parent each place it reaches, and
// is killed with SIGKILL at one of them, as a crash or a pulled plug would stop it.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

namespace tess::testing {

// Tells the parent that the child reached `place`; at the place to be killed, waits for it.
using TReached = std::function<void(int place)>;

// Runs `work` in a forked child and kills it once it reaches `stop`. True when the child was
// killed there; false when it ended before reaching it, or could not be started.
[[nodiscard]] inline bool killAtPlace(int stop, const std::function<void(const TReached&)>& work) {
  int channel[2];
  if (::pipe(channel) != 0) return false;
  const pid_t child = ::fork();
  if (child < 0) return false;
  if (child == 0) {
    ::close(channel[0]);
    const TReached reached = [&](int place) {
      const char byte = static_cast<char>(place);
      if (::write(channel[1], &byte, 1) != 1) ::_exit(3);
      if (place == stop) {
        for (;;) ::pause();
      }
    };
    try {
      work(reached);
    } catch (...) {
      ::_exit(2);
    }
    ::_exit(0);
  }
  ::close(channel[1]);
  char place = -1;
  bool stopped = false;
  while (!stopped && ::read(channel[0], &place, 1) == 1) stopped = place == stop;
  ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
  ::close(channel[0]);
  return stopped && WIFSIGNALED(status);
}

}  // namespace tess::testing
