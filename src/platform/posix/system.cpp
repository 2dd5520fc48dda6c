#include "platform/platform.h"

#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <system_error>

namespace tess::platform {

namespace {

// Field `index` (from 1) of what Linux says of process `id`, or empty where it says nothing.
std::string processStatField(std::uint32_t id, int index) noexcept {
  try {
    std::ifstream stat("/proc/" + std::to_string(id) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return {};
    // The name (field 2) is in parentheses and may hold blanks and parentheses itself.
    const std::size_t close = line.rfind(')');
    if (close == std::string::npos) return {};
    std::istringstream fields(line.substr(close + 1));
    std::string field;
    for (int at = 3; at <= index; ++at) {
      if (!(fields >> field)) return {};
    }
    return field;
  } catch (...) {
    return {};
  }
}

constexpr std::size_t kHugePage = std::size_t{2} << 20;

}  // namespace

std::vector<std::string> utf8Arguments(int argc, char** argv) {
  // Arguments arrive as the bytes of the names; the program treats them as UTF-8 as they are.
  return std::vector<std::string>(argv, argv + argc);
}

std::string executablePath() {
  std::error_code error;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::string() : exe.string();
}

std::uint32_t processId() noexcept { return static_cast<std::uint32_t>(::getpid()); }

bool stderrIsTerminal() noexcept { return ::isatty(STDERR_FILENO) == 1; }

void useExactStandardStreams() noexcept {}

void failWritesPastTheFileSizeLimit() noexcept { std::signal(SIGXFSZ, SIG_IGN); }

void* mapMemory(std::size_t bytes, bool hugePages) noexcept {
  // The system only backs whole aligned huge pages inside a mapping, so such a block is placed on
  // a huge-page boundary: a larger mapping is made and its ends given back.
  const bool huge = hugePages && bytes >= kHugePage && bytes % kHugePage == 0;
  const std::size_t request = huge ? bytes + kHugePage : bytes;
  void* const mapped =
      ::mmap(nullptr, request, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) return nullptr;
  auto* base = static_cast<unsigned char*>(mapped);
  if (huge) {
    const auto address = reinterpret_cast<std::uintptr_t>(base);
    const std::size_t head = (kHugePage - address % kHugePage) % kHugePage;
    if (head > 0) ::munmap(base, head);
    const std::size_t tail = request - head - bytes;
    if (tail > 0) ::munmap(base + head + bytes, tail);
    base += head;
  }
#ifdef MADV_HUGEPAGE
  if (hugePages) ::madvise(base, bytes, MADV_HUGEPAGE);
#endif
  return base;
}

void unmapMemory(void* block, std::size_t bytes) noexcept { ::munmap(block, bytes); }

}  // namespace tess::platform

namespace tess::platform {

std::string applicationStateFolder() {
  // The XDG base directories: a relative value is to be ignored as if it were not set.
  const char* const state = std::getenv("XDG_STATE_HOME");
  if (state != nullptr && state[0] == '/') return std::string(state) + "/tessaline";
  const char* const home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') return std::string(home) + "/.local/state/tessaline";
  return {};
}

bool processIsAlive(std::uint32_t id) noexcept {
  // kill() takes 0 and negative IDs for whole process groups, which say nothing of one process.
  if (id == 0 || id > static_cast<std::uint32_t>(std::numeric_limits<pid_t>::max())) return false;
  // A process of another user exists but may not be signalled.
  if (::kill(static_cast<pid_t>(id), 0) != 0 && errno != EPERM) return false;
  // A process that has ended but whose parent has not yet taken note of it is still signalled;
  // it runs no longer.
  const std::string state = processStatField(id, 3);
  return state != "Z" && state != "X";
}

std::uint64_t processStartTime(std::uint32_t id) noexcept {
  // Linux says when a process started in clock ticks since the machine started, and when that
  // was; together they tell a process from any later one with its ID. Elsewhere: unknown.
  try {
    const std::string field = processStatField(id, 22);
    std::uint64_t ticks = 0;
    if (field.empty() ||
        std::from_chars(field.data(), field.data() + field.size(), ticks).ec != std::errc()) {
      return 0;
    }
    std::ifstream machine("/proc/stat");
    std::uint64_t bootSeconds = 0;
    for (std::string key; machine >> key;) {
      if (key == "btime") {
        machine >> bootSeconds;
        break;
      }
      std::getline(machine, key);
    }
    const long perSecond = ::sysconf(_SC_CLK_TCK);
    if (bootSeconds == 0 || perSecond <= 0) return 0;
    return bootSeconds * static_cast<std::uint64_t>(perSecond) + ticks;
  } catch (...) {
    return 0;
  }
}

}  // namespace tess::platform
