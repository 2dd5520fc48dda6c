#pragma once

// Where benchmarks keep their large files, and how they time a piece of work.

#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace tess::bench {

// TESS_BENCH_DIR when set, else memory-backed /dev/shm where it can be written, else the
// system's temporary folder: the disk is not what these benchmarks measure.
inline std::string benchFolder() {
  if (const char* chosen = std::getenv("TESS_BENCH_DIR")) return chosen;
  if (::access("/dev/shm", W_OK) == 0) return "/dev/shm";
  return std::filesystem::temp_directory_path().string();
}

// Wall time and the process's CPU time of the fastest run. On a machine shared with other work
// (and in a virtual machine, where memory the process has never touched is slow to fault in)
// single runs vary widely; the fastest run is what the code itself costs. CPU time says more
// about the code, wall time about what a user waits.
struct Stopwatch {
  double wall = 0;
  double cpu = 0;

  static double cpuNow() {
    timespec now{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
  }
  template <typename Work>
  void time(Work&& work) {
    const auto wallStart = std::chrono::steady_clock::now();
    const double cpuStart = cpuNow();
    work();
    const double cpuRun = cpuNow() - cpuStart;
    const double wallRun =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    if (wall == 0 || wallRun < wall) wall = wallRun;
    if (cpu == 0 || cpuRun < cpu) cpu = cpuRun;
  }
};

}  // namespace tess::bench
