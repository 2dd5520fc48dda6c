/*
 * Manages the files beside each journal in the recovery folder: a lock naming the writing process
 * by ID and start time, a stop mark saying why a journal was given up, and a rename that keeps a
 * journal aside. Orphan detection reads each lock as an owner, with ID 0 for a missing or
 * malformed one, and asks the platform whether that owner still runs as the same process. Claiming
 * writes a lock for a fresh name before renaming the journal there, and removes that lock again
 * when the rename fails. Stop marks follow a journal through claiming and keeping aside.
 */
#include "recovery/journalFolder.h"

#include <array>
#include <charconv>
#include <ctime>
#include <exception>
#include <filesystem>
#include <system_error>

#include "platform/platform.h"

namespace tess::recovery {

namespace {

// A lock holds a process ID and its start time in decimal, a blank between them, and a line
// end; anything longer is not one of ours.
constexpr std::size_t kMaxLockBytes = 10 + 1 + 20 + 1;

// False when the text is shorter than the suffix.
bool endsWith(std::string_view text, std::string_view suffix) noexcept {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

}  // namespace

std::string recoveryFolder() {
  const std::string state = platform::applicationStateFolder();
  // An empty result passes on, so callers can tell that no folder exists.
  if (state.empty()) return {};
  return platform::utf8FromPath(platform::pathFromUtf8(state) / "recovery");
}

std::string journalLockPath(const std::string& journal) {
  return journal + std::string(kJournalLockSuffix);
}

std::string journalStopPath(const std::string& journal) {
  return journal + std::string(kJournalStopSuffix);
}

// The serial is raised before each try, so the caller's count moves on across calls: a serial of 0
// gives a first name ending "-1.journal".
std::string freshJournalPath(const std::string& folder, std::uint32_t& serial) {
  // Named by the moment and the process, and never a journal that is there already: that may
  // be the very one being recovered.
  const std::time_t now = std::time(nullptr);
  std::array<char, 32> moment{};
  const std::tm* const local = std::localtime(&now);
  // If the local time cannot be had or formatted, the moment becomes "0", giving a stem like
  // "0-1234-".
  if (local == nullptr || std::strftime(moment.data(), moment.size(), "%Y%m%d-%H%M%S", local) == 0)
    moment = {'0'};
  const std::string stem =
      std::string(moment.data()) + "-" + std::to_string(platform::processId()) + "-";
  for (;;) {
    const std::filesystem::path path =
        platform::pathFromUtf8(folder) /
        platform::pathFromUtf8(stem + std::to_string(++serial) + std::string(kJournalSuffix));
    std::error_code error;
    // When existence cannot be checked, this name is passed over and the next serial tried.
    if (!std::filesystem::exists(path, error) && !error) {
      // A name kept aside or claimed once is not taken again either.
      const std::string text = platform::utf8FromPath(path);
      if (!std::filesystem::exists(platform::pathFromUtf8(text + std::string(kKeptJournalSuffix)),
                                   error))
        return text;
    }
  }
}

// The mark is synced before closing so that it is on the disk; any FileError gives false with its
// message.
bool markJournalStopped(const std::string& journal, const std::string& why, std::string& failure) {
  try {
    platform::DurableAppendFile mark(journalStopPath(journal));
    mark.append(why.data(), why.size());
    mark.sync();
    mark.close();
    return true;
  } catch (const platform::FileError& error) {
    failure = error.what();
    return false;
  }
}

std::optional<std::string> journalStopReason(const std::string& journal) {
  std::error_code error;
  const std::filesystem::path mark = platform::pathFromUtf8(journalStopPath(journal));
  // A missing mark, or one whose existence cannot be checked, means the journal was not given up.
  if (!std::filesystem::exists(mark, error)) return std::nullopt;
  // A mark that cannot be read still says the journal was given up.
  std::string text;
  try {
    platform::InputFile input(journalStopPath(journal));
    std::array<char, 1024> chunk{};
    // Reads in 1024-byte chunks until 4096 bytes or the end; the last chunk may overshoot, which
    // the resize below trims.
    while (text.size() < 4096) {
      const std::size_t got = input.read(chunk.data(), chunk.size());
      if (got == 0) break;
      text.append(chunk.data(), got);
    }
  } catch (const platform::FileError&) {
  }
  if (text.size() > 4096) text.resize(4096);
  if (text.empty()) text = "the editor stopped keeping it";
  return text;
}

// Writes "ID start\n", the form readLock parses; the start time comes from the platform for that
// process ID.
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
  // One byte beyond kMaxLockBytes, so that an overlong lock shows as size > kMaxLockBytes.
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
    // An unreadable lock gives owner ID 0 with no start time.
    return {};
  }
  // The lock must end in a line end: "1234 5678\n" gives ID 1234 started at 5678, "1234\n" gives
  // ID 1234 with start 0.
  if (size == 0 || size > kMaxLockBytes || text[size - 1] != '\n') return {};
  LockOwner owner;
  const char* const end = text.data() + size - 1;
  auto [stopped, error] = std::from_chars(text.data(), end, owner.id);
  if (error != std::errc()) return {};
  if (stopped != end) {
    // Anything but a single blank followed by digits up to the line end rejects the whole lock.
    if (*stopped != ' ') return {};
    const auto [last, timeError] = std::from_chars(stopped + 1, end, owner.started);
    if (timeError != std::errc() || last != end) return {};
  }
  return owner;
}

// A start time of 0 on either side (an old lock, or a system that cannot tell) accepts any live
// process with that ID.
bool ownerRuns(const LockOwner& owner) {
  if (!platform::processIsAlive(owner.id)) return false;
  if (owner.started == 0) return true;
  const std::uint64_t started = platform::processStartTime(owner.id);
  return started == 0 || started == owner.started;
}

}  // namespace

std::uint32_t journalOwner(const std::string& journal) { return readLock(journal).id; }

bool journalInUse(const std::string& journal) { return ownerRuns(readLock(journal)); }

// Locks, stop marks and kept journals (ending ".journal.kept") do not end in kJournalSuffix and
// are skipped; an error while iterating ends the scan with what was found so far.
std::vector<std::string> orphanedJournals(const std::string& folder) {
  std::vector<std::string> orphans;
  std::error_code error;
  std::filesystem::directory_iterator entries(platform::pathFromUtf8(folder), error);
  if (error) return orphans;
  for (; entries != std::filesystem::directory_iterator(); entries.increment(error)) {
    if (error) break;
    // An entry whose type cannot be read counts as not a regular file.
    if (!entries->is_regular_file(error)) continue;
    const std::string path = platform::utf8FromPath(entries->path());
    if (!endsWith(path, kJournalSuffix)) continue;
    if (!journalInUse(path)) orphans.push_back(path);
  }
  return orphans;
}

namespace {

// Moves `from`'s stop mark, if it has one, to go with `to`.
void moveStopMark(const std::string& from, const std::string& to) {
  // Errors are ignored: a mark that cannot be moved stays with the old name.
  std::error_code error;
  const std::filesystem::path mark = platform::pathFromUtf8(journalStopPath(from));
  if (std::filesystem::exists(mark, error))
    std::filesystem::rename(mark, platform::pathFromUtf8(journalStopPath(to)), error);
}

}  // namespace

std::string claimJournal(const std::string& journal, std::uint32_t& serial, std::string& why) {
  const std::string folder = platform::utf8FromPath(platform::pathFromUtf8(journal).parent_path());
  const std::string claimed = freshJournalPath(folder, serial);
  // The lock comes first: from the moment the journal has its new name, it is seen as this
  // process's, and no other editor takes it for an orphan.
  if (!writeJournalLock(claimed, platform::processId(), why)) return {};
  std::error_code error;
  // Only one process can rename the journal away; the others find it gone.
  std::filesystem::rename(platform::pathFromUtf8(journal), platform::pathFromUtf8(claimed), error);
  if (error) {
    // A missing journal means another process renamed it first.
    why = error == std::errc::no_such_file_or_directory ? "another editor has taken it"
                                                        : "it cannot be moved: " + error.message();
    // The lock just written is removed, so no lock names a journal that does not exist; why is
    // already set.
    std::filesystem::remove(platform::pathFromUtf8(journalLockPath(claimed)), error);
    return {};
  }
  moveStopMark(journal, claimed);
  // The old lock goes only after the rename succeeded; failures to remove it are ignored.
  std::filesystem::remove(platform::pathFromUtf8(journalLockPath(journal)), error);
  return claimed;
}

// Only the lock is removed; the journal keeps its claimed name.
void releaseJournal(const std::string& journal) noexcept {
  std::error_code error;
  std::filesystem::remove(platform::pathFromUtf8(journalLockPath(journal)), error);
}

bool removeJournal(const std::string& journal, std::string& why) {
  std::error_code error;
  // The journal goes first; when that fails, its lock and stop mark stay with it.
  std::filesystem::remove(platform::pathFromUtf8(journal), error);
  if (error) {
    why = error.message();
    return false;
  }
  std::filesystem::remove(platform::pathFromUtf8(journalLockPath(journal)), error);
  std::filesystem::remove(platform::pathFromUtf8(journalStopPath(journal)), error);
  return true;
}

std::string keepJournalAside(const std::string& journal, std::string& why) {
  // freshJournalPath checks this same name plus suffix, so a kept journal's name is not handed out
  // again.
  const std::string kept = journal + std::string(kKeptJournalSuffix);
  std::error_code error;
  std::filesystem::rename(platform::pathFromUtf8(journal), platform::pathFromUtf8(kept), error);
  if (error) {
    why = error.message();
    return {};
  }
  moveStopMark(journal, kept);
  std::filesystem::remove(platform::pathFromUtf8(journalLockPath(journal)), error);
  return kept;
}

std::vector<std::string> keptJournals(const std::string& folder) {
  std::vector<std::string> kept;
  std::error_code error;
  std::filesystem::directory_iterator entries(platform::pathFromUtf8(folder), error);
  if (error) return kept;
  // Matches ".journal.kept", the name keepJournalAside gives a journal.
  const std::string suffix = std::string(kJournalSuffix) + std::string(kKeptJournalSuffix);
  for (; entries != std::filesystem::directory_iterator(); entries.increment(error)) {
    if (error) break;
    if (!entries->is_regular_file(error)) continue;
    const std::string path = platform::utf8FromPath(entries->path());
    if (endsWith(path, suffix)) kept.push_back(path);
  }
  return kept;
}

}  // namespace tess::recovery
