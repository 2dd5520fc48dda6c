#pragma once

// A program run as a process of its own, exactly as a script runs it, and what the run cost.
// POSIX only, like the benchmarks that spawn tessaline-cli.

#include <spawn.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>

#include <chrono>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace tess::bench {

struct ProcessCost {
  // What a user waits.
  double wall = 0;
  // The processor time (user and system), which, unlike the wall-clock time, other work on the
  // machine hardly changes.
  double cpu = 0;
  // The process's peak resident memory.
  std::size_t peakBytes = 0;
};

// Runs `program` with `words` as its arguments and waits for it; throws when it cannot start or
// ends with a status other than 0.
inline ProcessCost runProcess(const std::string& program, std::vector<std::string> words) {
  words.insert(words.begin(), program);
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
    throw std::runtime_error("cannot start " + program);
  }
  int status = 0;
  rusage usage{};
  while (wait4(pid, &status, 0, &usage) < 0) {
  }
  const double wall =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error(program + " failed");
  const auto seconds = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
  };
  // Linux counts ru_maxrss in KiB.
  return {wall, seconds(usage.ru_utime) + seconds(usage.ru_stime),
          static_cast<std::size_t>(usage.ru_maxrss) * 1024};
}

}  // namespace tess::bench
