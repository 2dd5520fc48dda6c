#pragma once

// Writing a journal while the user edits (format and error convention in recovery/TJournal.h).

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "recovery/TJournal.h"

namespace tess::recovery {

// Starts a journal at a path and appends records to it without ever making the caller wait for
// the disk: a thread of its own writes them in order and flushes them to the disk as soon as
// they arrive, taking whatever came meanwhile along in one flush, so a record is on the disk a
// flush or two after it was appended. A lock beside the journal names this process while the
// writer lives.
//
// The first failure (a disk that is full, a folder that may not be written) is kept: from then
// on nothing is written, appends are dropped, and the caller tells the user once.
class TJournalWriter {
 public:
  // Makes the journal's folder if it is missing, and replaces a journal already at `path`.
  TJournalWriter(std::string path, const TJournalHeader& header);
  TJournalWriter(const TJournalWriter&) = delete;
  TJournalWriter& operator=(const TJournalWriter&) = delete;
  // Writes and flushes everything appended, then removes the lock; the journal stays.
  ~TJournalWriter();

  void append(std::uint8_t type, std::span<const std::uint8_t> payload);
  // The same, taking the payload over: the caller's thread neither copies nor checksums it.
  void append(std::uint8_t type, std::vector<std::uint8_t>&& payload);
  // Waits until everything appended so far is on the disk; false when the writer has failed.
  [[nodiscard]] bool flush();
  // Drops what is not written yet and deletes the journal and its lock: the work was saved or
  // thrown away. Appends after it are dropped.
  void discard();

  [[nodiscard]] bool failed() const;
  // How many of the records appended so far are on the disk, as far as the writer knows now.
  [[nodiscard]] std::uint64_t durableRecords() const;
  // Empty until the writer fails.
  [[nodiscard]] std::string errorString() const;
  [[nodiscard]] const std::string& path() const noexcept { return FPath; }

 private:
  void run();
  void fail(const std::string& why);
  void stopWriting(bool discard);

  const std::string FPath;
  mutable std::mutex FMutex;
  std::condition_variable FWake;
  std::condition_variable FWritten;
  // The journal's start, then the records, not handed to the writing thread yet; the thread
  // frames the records itself, so that a large step costs the caller no checksum.
  struct Record {
    std::uint8_t type;
    std::vector<std::uint8_t> payload;
  };
  std::vector<std::uint8_t> FStart;
  std::vector<Record> FPending;
  // Bytes ever appended, and how many of them are on the disk.
  std::uint64_t FQueued = 0;
  std::uint64_t FDurable = 0;
  // Records ever appended, and how many of them are on the disk.
  std::uint64_t FRecordsQueued = 0;
  std::uint64_t FRecordsDurable = 0;
  std::string FError;
  bool FStopping = false;
  bool FDiscarding = false;
  bool FFinished = false;
  // Last, so that it starts once everything it uses is ready.
  std::jthread FThread;
};

}  // namespace tess::recovery
