#pragma once

// Reading a journal back (format and error convention in recovery/TJournal.h).

#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "recovery/TJournal.h"

namespace tess::recovery {

// Where a read of a journal ended.
enum class TJournalEnd : std::uint8_t {
  // After its last record, every one whole and sound.
  Complete,
  // Before any record: not a journal this program can read, or not readable at all.
  Refused,
  // At a last record cut short, as a writer that was killed leaves it.
  Torn,
  // At a record whose CRC does not match its bytes.
  BadChecksum,
  // At a record longer than any record may be.
  TooLarge,
  // At a record the caller turned down (a type it does not know).
  Rejected,
  // At a failure of the system while reading.
  Unreadable,
};

struct TJournalReadResult {
  TJournalEnd end = TJournalEnd::Refused;
  // Valid unless the journal was refused.
  TJournalHeader header;
  // Records handed to the caller and accepted, in order from the first.
  std::uint64_t goodRecords = 0;
  // In words why the read stopped early; empty when it is complete.
  std::string reason;

  [[nodiscard]] bool complete() const noexcept { return end == TJournalEnd::Complete; }
  [[nodiscard]] bool refused() const noexcept { return end == TJournalEnd::Refused; }
};

// Called once per record, in order, with a payload that lives until it returns. False turns the
// record down and ends the read there.
using TJournalRecordSink =
    std::function<bool(std::uint8_t type, std::span<const std::uint8_t> payload)>;

// Reads the journal at `path` one record at a time: memory use follows the largest record, never
// the file, and never a length field that the file's size does not back. The size the file has
// when it is opened is all that is read.
[[nodiscard]] TJournalReadResult readJournal(const std::string& path,
                                             const TJournalRecordSink& onRecord);

// Only the header, for listing journals without reading their records; `goodRecords` stays 0 and
// `end` is Complete for a header that is sound.
[[nodiscard]] TJournalReadResult readJournalHeader(const std::string& path);

}  // namespace tess::recovery
