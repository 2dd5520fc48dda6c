/*
 * Checks the journal reader against journals built by the encoder. A whole journal gives back its
 * header and every record in order, and header fields at their limits survive. A damaged start
 * refuses the whole file. A torn, damaged or caller-rejected record ends the read but keeps the
 * records before it. Each case writes bytes to a temporary file, reads them through readBack or
 * readJournal, and checks the end kind, the count of good records and a phrase of the reason.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "JournalBytes.h"
#include "recovery/TJournal.h"
#include "recovery/TJournalReader.h"
#include "support/TempDir.h"

namespace {

using tess::recovery::TJournalEnd;
using tess::testing::Bytes;
using tess::testing::ReadRecord;

// Types 1, 2, 3 and 250 with empty, three-byte, 300-byte and one-byte payloads. The third record
// is the one the damage tests aim at; its 300 bytes leave room to flip a byte in the middle, at
// offset 150.
const std::vector<ReadRecord> kRecords = {
    {1, {}}, {2, {0x00, 0xFF, 0x10}}, {3, Bytes(300, 0xAB)}, {250, {'x'}}};

// A journal of kRecords, and where each record starts.
struct Fixture {
  Bytes bytes;
  // The byte offset of each record within bytes.
  std::vector<std::size_t> starts;
};

Fixture journalOfRecords() {
  Fixture fixture{tess::testing::journalStart(tess::testing::sampleHeader()), {}};
  for (const ReadRecord& record : kRecords) {
    // Taken before encoding, so each entry is the offset where that record's bytes begin.
    fixture.starts.push_back(fixture.bytes.size());
    tess::recovery::encodeJournalRecord(record.type, record.payload, fixture.bytes);
  }
  return fixture;
}

// Writes value little-endian over the four bytes at `at`, so byte i gets bits 8i to 8i+7. For
// example, 0x01020304 becomes 04 03 02 01.
void putLe32(Bytes& bytes, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + static_cast<std::size_t>(i)] = value >> (8 * i) & 0xFF;
}

TEST(JournalReader, GivesBackTheHeaderAndEveryRecordInOrder) {
  const tess::testing::TempDir dir;
  const std::string path = dir.file("a.journal");
  tess::testing::writeBytes(path, journalOfRecords().bytes);

  const auto back = tess::testing::readBack(path);
  EXPECT_TRUE(back.result.complete()) << back.result.reason;
  EXPECT_TRUE(back.result.reason.empty());
  EXPECT_EQ(back.result.header, tess::testing::sampleHeader());
  EXPECT_EQ(back.result.goodRecords, kRecords.size());
  EXPECT_EQ(back.records, kRecords);

  // readJournalHeader reads only the start, and it must agree with the full read.
  const auto header = tess::recovery::readJournalHeader(path);
  EXPECT_TRUE(header.complete());
  EXPECT_EQ(header.header, tess::testing::sampleHeader());
}

TEST(JournalReader, KeepsHeaderFieldsAtTheirLimits) {
  tess::recovery::TJournalHeader header;
  header.basePath = std::string(tess::recovery::kMaxJournalPath, 'p');
  header.clientVersion = std::string(tess::recovery::kMaxJournalClientVersion, 'v');
  header.alpha = true;
  // Every bit set, so any narrowing of the size field shows up.
  header.baseSize = ~std::uint64_t{0};
  const tess::testing::TempDir dir;
  tess::testing::writeBytes(dir.file("a.journal"), tess::testing::journalStart(header));
  const auto back = tess::testing::readBack(dir.file("a.journal"));
  EXPECT_TRUE(back.result.complete()) << back.result.reason;
  EXPECT_EQ(back.result.header, header);
  EXPECT_EQ(back.result.goodRecords, 0u);

  Bytes ignored;
  std::string why;
  // One character past kMaxJournalPath: the encoder must refuse it, and its reason must name the
  // path.
  header.basePath += 'p';
  EXPECT_FALSE(tess::recovery::encodeJournalStart(header, ignored, why));
  EXPECT_NE(why.find("path"), std::string::npos) << why;
}

// A damaged start makes the whole journal refused, with a reason in words.
TEST(JournalReader, RefusesADamagedStartAndSaysWhy) {
  const Bytes good = tess::testing::journalStart(tess::testing::sampleHeader());
  // The encoded header body: everything after the fixed prologue except the trailing 4-byte
  // checksum. The last case shows that the checksum sits at the very end.
  const std::size_t headerLength = good.size() - tess::recovery::kJournalPrologue - 4;
  struct Case {
    const char* name;
    Bytes bytes;
    const char* reason;
  };
  std::vector<Case> cases;
  cases.push_back({"empty", {}, "too short"});
  // Only the first 8 bytes, so even with an intact start the file is too short.
  cases.push_back({"magic only", Bytes(good.begin(), good.begin() + 8), "too short"});
  Bytes magic = good;
  magic[0] ^= 0x20;
  cases.push_back({"bad magic", magic, "not a journal"});
  Bytes version = good;
  // Byte 8 holds the format version, so writing 2 there asks for a version the reader does not
  // know.
  version[8] = 2;
  cases.push_back({"later version", version, "version 2"});
  Bytes huge = good;
  // Offset 12 holds the header length as a little-endian 32-bit value.
  putLe32(huge, 12, 0xFFFFFFFF);
  cases.push_back({"header length beyond any header", huge, "more bytes than a header"});
  Bytes past = good;
  // Claims eight bytes more than the real header has, which runs past the end even when the 4-byte
  // checksum is counted.
  putLe32(past, 12, static_cast<std::uint32_t>(headerLength + 8));
  cases.push_back({"header length past the end", past, "ends inside its header"});
  cases.push_back(
      {"cut inside the header", Bytes(good.begin(), good.end() - 1), "ends inside its header"});
  Bytes crc = good;
  // A byte inside the header body, past the prologue, so only the checksum can notice the change.
  crc[tess::recovery::kJournalPrologue + 6] ^= 0x01;
  cases.push_back({"flipped header byte", crc, "checksum"});
  Bytes crcField = good;
  // Flips the top bit of the last byte, which belongs to the stored checksum.
  crcField.back() ^= 0x80;
  cases.push_back({"flipped header checksum", crcField, "checksum"});

  const tess::testing::TempDir dir;
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    tess::testing::writeBytes(dir.file("bad.journal"), test.bytes);
    const auto back = tess::testing::readBack(dir.file("bad.journal"));
    EXPECT_TRUE(back.result.refused());
    EXPECT_NE(back.result.reason.find(test.reason), std::string::npos) << back.result.reason;
    EXPECT_TRUE(back.records.empty());
  }

  // A file that does not exist is refused too, and the reason names the file.
  const auto missing =
      tess::recovery::readJournal(dir.file("missing.journal"), [](auto, auto) { return true; });
  EXPECT_TRUE(missing.refused());
  EXPECT_NE(missing.reason.find("missing.journal"), std::string::npos) << missing.reason;
}

// A writer killed in the middle of its last record leaves any prefix of it.
TEST(JournalReader, DropsATornLastRecordCutAtAnyByte) {
  const Fixture fixture = journalOfRecords();
  const std::size_t lastStart = fixture.starts.back();
  const tess::testing::TempDir dir;
  // Every cut from the last record's first byte up to one byte short of the whole file. A cut at
  // lastStart leaves a clean end after three records; every later cut leaves part of the fourth
  // record.
  for (std::size_t cut = lastStart; cut < fixture.bytes.size(); ++cut) {
    SCOPED_TRACE(cut);
    tess::testing::writeBytes(dir.file("torn.journal"),
                              Bytes(fixture.bytes.begin(), fixture.bytes.begin() + cut));
    const auto back = tess::testing::readBack(dir.file("torn.journal"));
    const std::vector<ReadRecord> before(kRecords.begin(), kRecords.end() - 1);
    EXPECT_EQ(back.records, before);
    EXPECT_EQ(back.result.goodRecords, before.size());
    // A cut exactly at a record boundary looks the same as a journal of three records, so it
    // counts as complete.
    if (cut == lastStart) {
      EXPECT_TRUE(back.result.complete()) << back.result.reason;
    } else {
      EXPECT_EQ(back.result.end, TJournalEnd::Torn);
      EXPECT_NE(back.result.reason.find("record 4 is torn"), std::string::npos)
          << back.result.reason;
    }
  }
}

// Each damage to the third record keeps exactly the two before it.
TEST(JournalReader, StopsAtADamagedRecordAndKeepsThoseBefore) {
  const Fixture fixture = journalOfRecords();
  const std::size_t third = fixture.starts[2];
  struct Case {
    const char* name;
    std::size_t at;
    std::uint32_t length;  // replaces the length when non-zero
    std::uint8_t flip;
    TJournalEnd end;
    const char* reason;
  };
  // The offsets follow the record layout these cases assume: a 4-byte length at the start, a
  // 4-byte checksum at +4, the type at +8 and the payload from +9. So third + 9 + 150 is the
  // middle of the 300-byte payload. A length above the cap ends as TooLarge; a length within the
  // cap that runs past the file ends as Torn. The last case sets the length to the bytes left
  // after the 9-byte head, plus one.
  const std::vector<Case> cases = {
      {"flipped payload byte", third + 9 + 150, 0, 0x04, TJournalEnd::BadChecksum,
       "record 3 fails its checksum"},
      {"flipped type", third + 8, 0, 0x01, TJournalEnd::BadChecksum, "record 3 fails"},
      {"flipped checksum", third + 4, 0, 0x10, TJournalEnd::BadChecksum, "record 3 fails"},
      {"length beyond any record", third, 0xFFFFFFF0u, 0, TJournalEnd::TooLarge,
       "record 3 claims 4294967280 bytes"},
      {"length within the cap but past the end", third, tess::recovery::kMaxJournalRecord, 0,
       TJournalEnd::Torn, "record 3 is torn"},
      {"length one past the end", third,
       static_cast<std::uint32_t>(fixture.bytes.size() - third - 9 + 1), 0, TJournalEnd::Torn,
       "record 3 is torn"},
  };
  const tess::testing::TempDir dir;
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    Bytes bytes = fixture.bytes;
    // A length case has flip 0, so the XOR below changes nothing; a flip case keeps the stored
    // length.
    if (test.length != 0) putLe32(bytes, test.at, test.length);
    bytes[test.at] ^= test.flip;
    tess::testing::writeBytes(dir.file("bad.journal"), bytes);
    const auto back = tess::testing::readBack(dir.file("bad.journal"));
    EXPECT_EQ(back.result.end, test.end);
    // Whatever the kind of end, records 1 and 2 are kept.
    EXPECT_EQ(back.result.goodRecords, 2u);
    EXPECT_EQ(back.records, std::vector<ReadRecord>(kRecords.begin(), kRecords.begin() + 2));
    EXPECT_NE(back.result.reason.find(test.reason), std::string::npos) << back.result.reason;
    EXPECT_EQ(back.result.header, tess::testing::sampleHeader());
  }
}

TEST(JournalReader, StopsAtARecordTheCallerTurnsDown) {
  const tess::testing::TempDir dir;
  tess::testing::writeBytes(dir.file("a.journal"), journalOfRecords().bytes);
  int seen = 0;
  const auto result =
      tess::recovery::readJournal(dir.file("a.journal"), [&](std::uint8_t type, auto) {
        ++seen;
        // Turns down record 3. It counts in seen, but not in goodRecords, and the read stops
        // there.
        return type != 3;
      });
  EXPECT_EQ(result.end, TJournalEnd::Rejected);
  EXPECT_EQ(result.goodRecords, 2u);
  EXPECT_EQ(seen, 3);
  EXPECT_NE(result.reason.find("record 3 has a type (3)"), std::string::npos) << result.reason;
}

}  // namespace
