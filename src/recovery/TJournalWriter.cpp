/*
 * Appends journal records on a thread of its own: callers queue records under the mutex and wake
 * the thread, which swaps out the queued start bytes and records, frames them, appends and syncs
 * them as one batch, then publishes the byte and record counts it reached and wakes flush waiters.
 * The constructor encodes the journal start before starting the thread, so FQueued already counts
 * those bytes. The first failure is kept once in FError and clears the queue; after it appends are
 * refused and swapped batches dropped. Stopping joins the thread, which closes the file, deletes
 * it when discarding, removes its lock and sets FFinished.
 */
#include "recovery/TJournalWriter.h"

#include <filesystem>
#include <optional>
#include <system_error>
#include <utility>

#include "platform/platform.h"
#include "recovery/journalFolder.h"

namespace tess::recovery {

namespace {

// Errors are ignored, so a file already gone is not a failure.
void removeQuietly(const std::string& path) noexcept {
  std::error_code ignored;
  std::filesystem::remove(platform::pathFromUtf8(path), ignored);
}

}  // namespace

TJournalWriter::TJournalWriter(std::string path, const TJournalHeader& header)
    : FPath(std::move(path)) {
  std::string why;
  if (encodeJournalStart(header, FStart, why)) {
    FQueued = FStart.size();
  } else {
    // FError is set before the thread starts, so run sees failed() and never makes the folder, the
    // lock or the file.
    FError = "Cannot start a journal \"" + FPath + "\": " + why;
    FStart.clear();
  }
  FThread = std::jthread([this] { run(); });
}

TJournalWriter::~TJournalWriter() { stopWriting(false); }

void TJournalWriter::append(std::uint8_t type, std::span<const std::uint8_t> payload) {
  append(type, std::vector<std::uint8_t>(payload.begin(), payload.end()));
}

void TJournalWriter::append(std::uint8_t type, std::vector<std::uint8_t>&& payload) {
  {
    const std::lock_guard lock(FMutex);
    if (!FError.empty() || FStopping) return;
    // Counts framed bytes, head plus payload, so flush can compare it with FDurable.
    FQueued += kJournalRecordHead + payload.size();
    ++FRecordsQueued;
    FPending.push_back({type, std::move(payload)});
  }
  FWake.notify_one();
}

bool TJournalWriter::flush() {
  std::unique_lock lock(FMutex);
  // Only what was appended before this call is waited for; later appends do not prolong the wait.
  const std::uint64_t target = FQueued;
  // FFinished ends the wait once the thread has exited, e.g. after a discard dropped the queue;
  // the result is then false because FDurable is short of target.
  FWritten.wait(lock, [&] { return FDurable >= target || !FError.empty() || FFinished; });
  return FError.empty() && FDurable >= target;
}

void TJournalWriter::discard() { stopWriting(true); }

std::uint64_t TJournalWriter::durableRecords() const {
  const std::lock_guard lock(FMutex);
  return FRecordsDurable;
}

bool TJournalWriter::failed() const {
  const std::lock_guard lock(FMutex);
  return !FError.empty();
}

std::string TJournalWriter::errorString() const {
  const std::lock_guard lock(FMutex);
  return FError;
}

void TJournalWriter::stopWriting(bool discard) {
  {
    const std::lock_guard lock(FMutex);
    FStopping = true;
    // A discard stays in force when the destructor stops again afterwards; by then the thread is
    // joined and not joinable.
    FDiscarding = FDiscarding || discard;
  }
  FWake.notify_one();
  if (FThread.joinable()) FThread.join();
}

void TJournalWriter::fail(const std::string& why) {
  {
    const std::lock_guard lock(FMutex);
    if (FError.empty()) FError = why;
    FStart.clear();
    FPending.clear();
  }
  FWritten.notify_all();
}

void TJournalWriter::run() {
  std::optional<platform::DurableAppendFile> file;
  bool locked = false;
  if (!failed()) {
    const std::filesystem::path folder = platform::pathFromUtf8(FPath).parent_path();
    std::error_code error;
    if (!folder.empty()) std::filesystem::create_directories(folder, error);
    std::string why;
    if (error) {
      fail("Cannot create the folder \"" + platform::utf8FromPath(folder) +
           "\": " + error.message());
    } else if (!writeJournalLock(FPath, platform::processId(), why)) {
      fail(why);
    } else {
      locked = true;
      try {
        file.emplace(FPath);
      } catch (const platform::FileError& failure) {
        fail(failure.what());
      }
    }
  }

  for (;;) {
    std::vector<std::uint8_t> batch;
    std::vector<Record> records;
    std::uint64_t upTo = 0;
    std::uint64_t recordsUpTo = 0;
    {
      std::unique_lock lock(FMutex);
      FWake.wait(lock, [&] { return !FStart.empty() || !FPending.empty() || FStopping; });
      // A discard leaves at once and drops the queue; a plain stop leaves only once both queues
      // are empty, so everything appended before it is written.
      if (FDiscarding || (FStart.empty() && FPending.empty() && FStopping)) break;
      batch.swap(FStart);
      records.swap(FPending);
      // Read under the same lock as the swaps, so the counts cover exactly what is in batch and
      // records.
      upTo = FQueued;
      recordsUpTo = FRecordsQueued;
      // After a failure the swapped data is dropped; this path also guards the file, which is only
      // unset when FError is set.
      if (!FError.empty()) continue;
    }
    for (const Record& record : records) encodeJournalRecord(record.type, record.payload, batch);
    records.clear();
    try {
      file->append(batch.data(), batch.size());
      file->sync();
    } catch (const platform::FileError& failure) {
      fail(failure.what());
      // The loop goes on rather than ending, so the thread still waits for stopWriting to join it.
      continue;
    }
    {
      const std::lock_guard lock(FMutex);
      FDurable = upTo;
      FRecordsDurable = recordsUpTo;
    }
    FWritten.notify_all();
  }

  bool discarding = false;
  {
    const std::lock_guard lock(FMutex);
    discarding = FDiscarding;
  }
  if (file) {
    try {
      file->close();
    } catch (const platform::FileError& failure) {
      // A failed close while discarding does not matter: the file is deleted next.
      if (!discarding) fail(failure.what());
    }
  }
  if (discarding) removeQuietly(FPath);
  if (locked) removeQuietly(journalLockPath(FPath));
  {
    const std::lock_guard lock(FMutex);
    FFinished = true;
  }
  FWritten.notify_all();
}

}  // namespace tess::recovery
