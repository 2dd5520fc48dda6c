#include "recovery/journalFolder.h"

#include <array>
#include <charconv>
#include <exception>
#include <filesystem>
#include <system_error>

#include "platform/platform.h"

namespace tess::recovery {

namespace {

// A lock holds a process ID and its start time in decimal, a blank between them, and a line
// end; anything longer is not one of ours.
constexpr std::size_t kMaxLockBytes = 10 + 1 + 20 + 1;

bool endsWith(std::string_view text, std::string_view suffix) noexcept {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

}  // namespace

std::string recoveryFolder() {
  const std::string state = platform::applicationStateFolder();
  if (state.empty()) return {};
  return platform::utf8FromPath(platform::pathFromUtf8(state) / "recovery");
}

std::string journalLockPath(const std::string& journal) {
  return journal + std::string(kJournalLockSuffix);
}

bool writeJournalLock(const std::string& journal, std::uint32_t owner, std::string& why) {
  try {
    platform::DurableAppendFile lock(journalLockPath(journal));
    // The start time tells the owner from a later process that was given its ID.
    const std::string text =
        std::to_string(owner) + " " + std::to_string(platform::processStartTime(owner)) + "\n";
    lock.append(text.data(), text.size());
    lock.close();
    return true;
  } catch (const platform::FileError& error) {
    why = error.what();
    return false;
  }
}

namespace {

struct LockOwner {
  std::uint32_t id = 0;
  std::uint64_t started = 0;  // 0: not known
};

// The lock beside `journal`: "<process ID>\n", or "<process ID> <start time>\n".
LockOwner readLock(const std::string& journal) {
  std::array<char, kMaxLockBytes + 1> text{};
  std::size_t size = 0;
  try {
    platform::InputFile lock(journalLockPath(journal));
    while (size < text.size()) {
      const std::size_t got = lock.read(text.data() + size, text.size() - size);
      if (got == 0) break;
      size += got;
    }
  } catch (const platform::FileError&) {
    return {};
  }
  if (size == 0 || size > kMaxLockBytes || text[size - 1] != '\n') return {};
  LockOwner owner;
  const char* const end = text.data() + size - 1;
  auto [stopped, error] = std::from_chars(text.data(), end, owner.id);
  if (error != std::errc()) return {};
  if (stopped != end) {
    if (*stopped != ' ') return {};
    const auto [last, timeError] = std::from_chars(stopped + 1, end, owner.started);
    if (timeError != std::errc() || last != end) return {};
  }
  return owner;
}

bool ownerRuns(const LockOwner& owner) {
  if (!platform::processIsAlive(owner.id)) return false;
  if (owner.started == 0) return true;
  const std::uint64_t started = platform::processStartTime(owner.id);
  return started == 0 || started == owner.started;
}

}  // namespace

std::uint32_t journalOwner(const std::string& journal) { return readLock(journal).id; }

bool journalInUse(const std::string& journal) { return ownerRuns(readLock(journal)); }

std::vector<std::string> orphanedJournals(const std::string& folder) {
  std::vector<std::string> orphans;
  std::error_code error;
  std::filesystem::directory_iterator entries(platform::pathFromUtf8(folder), error);
  if (error) return orphans;
  for (; entries != std::filesystem::directory_iterator(); entries.increment(error)) {
    if (error) break;
    if (!entries->is_regular_file(error)) continue;
    const std::string path = platform::utf8FromPath(entries->path());
    if (!endsWith(path, kJournalSuffix)) continue;
    if (!journalInUse(path)) orphans.push_back(path);
  }
  return orphans;
}

}  // namespace tess::recovery
