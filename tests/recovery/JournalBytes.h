/*
 * Test helpers for journal files. sampleHeader fills every header field with a value that is easy
 * to get wrong: non-ASCII text in the path, a size above 32 bits, a negative time and a negative
 * signature. journalStart encodes the start of a journal for a header and throws with the
 * encoder's reason if it refuses. readBack reads a journal and collects every record it gives,
 * together with the result that says how the read ended.
 */
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "recovery/TJournal.h"
#include "recovery/TJournalReader.h"

namespace tess::testing {

using Bytes = std::vector<std::uint8_t>;

inline recovery::TJournalHeader sampleHeader() {
  recovery::TJournalHeader header;
  header.basePath = "/home/someone/sprites/Tibia \xC3\xA9.spr";
  header.baseSize = 0x1'2345'6789ull;
  header.baseModified = -1'234'567'890'123;
  header.baseIdentity = 0xFEDC'BA98'7654'3210ull;
  header.clientVersion = "10.98";
  header.sprite32 = true;
  header.alpha = false;
  header.signature = -0x3B2A1900;
  return header;
}

inline Bytes journalStart(const recovery::TJournalHeader& header) {
  Bytes bytes;
  std::string why;
  if (!recovery::encodeJournalStart(header, bytes, why)) throw std::runtime_error(why);
  return bytes;
}

struct ReadRecord {
  std::uint8_t type = 0;
  Bytes payload;
  friend bool operator==(const ReadRecord&, const ReadRecord&) = default;
};

// Every record of a journal, with how the read ended.
struct ReadBack {
  recovery::TJournalReadResult result;
  std::vector<ReadRecord> records;
};

inline ReadBack readBack(const std::string& path) {
  ReadBack back;
  back.result =
      recovery::readJournal(path, [&](std::uint8_t type, std::span<const std::uint8_t> p) {
        // Copies the payload into a vector of its own, so records compare by value through
        // ReadRecord's defaulted equality.
        back.records.push_back({type, Bytes(p.begin(), p.end())});
        // Accepting every record means the read ends only at the journal's end or at damage.
        return true;
      });
  return back;
}

}  // namespace tess::testing
