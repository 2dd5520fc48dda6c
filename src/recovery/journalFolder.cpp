#include "recovery/journalFolder.h"

#include <array>
#include <charconv>
#include <exception>
#include <filesystem>
#include <system_error>

#include "platform/platform.h"

namespace tess::recovery {

namespace {

// A lock holds a process ID in decimal and a line end; anything longer is not one of ours.
constexpr std::size_t kMaxLockBytes = 16;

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
    const std::string text = std::to_string(owner) + "\n";
    lock.append(text.data(), text.size());
    lock.close();
    return true;
  } catch (const platform::FileError& error) {
    why = error.what();
    return false;
  }
}

std::uint32_t journalOwner(const std::string& journal) {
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
    return 0;
  }
  if (size == 0 || size > kMaxLockBytes || text[size - 1] != '\n') return 0;
  std::uint32_t owner = 0;
  const char* const end = text.data() + size - 1;
  const auto [stopped, error] = std::from_chars(text.data(), end, owner);
  if (error != std::errc() || stopped != end) return 0;
  return owner;
}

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
    if (!platform::processIsAlive(journalOwner(path))) orphans.push_back(path);
  }
  return orphans;
}

}  // namespace tess::recovery
