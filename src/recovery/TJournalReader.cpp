/*
 * Reads a journal file back: it checks the prologue and the CRC-guarded header, then walks the
 * records one at a time and hands each checked payload to the caller's sink. It stops at the first
 * record that is cut short, too long, fails its checksum or is turned down. JournalSource caps
 * every read at the size the file had when opened, so a length field counts only when the bytes
 * left back it. Each early stop writes its end and reason into the shared TJournalReadResult
 * through stop().
 */
#include "recovery/TJournalReader.h"

#include <algorithm>
#include <array>
#include <exception>
#include <optional>
#include <vector>

#include "platform/platform.h"

namespace tess::recovery {

namespace {

// Little-endian: the bytes 01 00 00 00 give 1, and 00 01 00 00 give 256.
std::uint32_t le32(const std::uint8_t* bytes) noexcept {
  return std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8 | std::uint32_t{bytes[2]} << 16 |
         std::uint32_t{bytes[3]} << 24;
}

// The open journal, read in order up to the size it had when opened.
class JournalSource {
 public:
  // FLeft starts at the file's size hint and only shrinks, so no read goes past the size the file
  // had when opened.
  explicit JournalSource(const std::string& path) : FFile(path), FLeft(FFile.sizeHint()) {}

  [[nodiscard]] std::uint64_t left() const noexcept { return FLeft; }

  // Fills `bytes` whole; false when the file ends first.
  [[nodiscard]] bool read(std::span<std::uint8_t> bytes) {
    if (bytes.size() > FLeft) return false;
    std::size_t got = 0;
    while (got < bytes.size()) {
      const std::size_t piece = FFile.read(bytes.data() + got, bytes.size() - got);
      if (piece == 0) {
        // Shorter than when opened: cut while being read.
        FLeft = 0;
        return false;
      }
      got += piece;
    }
    FLeft -= bytes.size();
    return true;
  }

 private:
  platform::InputFile FFile;
  std::uint64_t FLeft;
};

void stop(TJournalReadResult& result, TJournalEnd end, std::string reason) {
  result.end = end;
  result.reason = std::move(reason);
}

// Reads and checks everything before the first record; false, with `result` saying why, when
// the file is not a journal this program reads.
bool readStart(JournalSource& source, TJournalReadResult& result) {
  std::array<std::uint8_t, kJournalPrologue> prologue{};
  if (!source.read(prologue)) {
    stop(result, TJournalEnd::Refused, "it is too short to be a journal");
    return false;
  }
  if (!std::equal(kJournalMagic.begin(), kJournalMagic.end(), prologue.begin())) {
    stop(result, TJournalEnd::Refused, "it is not a journal of this program");
    return false;
  }
  // The prologue holds the magic first, the version at byte 8 and the header's length at byte 12,
  // all little-endian.
  const std::uint32_t version = le32(prologue.data() + 8);
  if (version != kJournalVersion) {
    stop(result, TJournalEnd::Refused,
         "it is a journal of version " + std::to_string(version) +
             ", which this program does "
             "not read");
    return false;
  }
  const std::uint32_t length = le32(prologue.data() + 12);
  if (length > kMaxJournalHeader) {
    stop(result, TJournalEnd::Refused, "its header claims more bytes than a header may have");
    return false;
  }
  // The header's body is followed by its 4-byte CRC: a length of 100 reads 104 bytes, with the CRC
  // at bytes 100 to 103.
  std::vector<std::uint8_t> header(length + std::size_t{4});
  if (!source.read(header)) {
    stop(result, TJournalEnd::Refused, "it ends inside its header");
    return false;
  }
  const std::span<const std::uint8_t> body(header.data(), length);
  // The CRC runs over the prologue from byte 12 on, so the length field is covered, and then over
  // the body.
  const std::uint32_t crc =
      journalCrc(journalCrc(0, std::span<const std::uint8_t>(prologue).subspan(12)), body);
  if (crc != le32(header.data() + length)) {
    stop(result, TJournalEnd::Refused, "its header fails its checksum");
    return false;
  }
  std::string why;
  if (!decodeJournalHeader(body, result.header, why)) {
    stop(result, TJournalEnd::Refused, std::move(why));
    return false;
  }
  return true;
}

void readRecords(JournalSource& source, const TJournalRecordSink& onRecord,
                 TJournalReadResult& result) {
  std::vector<std::uint8_t> payload;
  for (;;) {
    if (source.left() == 0) break;
    const std::string which = "record " + std::to_string(result.goodRecords + 1);
    std::array<std::uint8_t, kJournalRecordHead> head{};
    if (!source.read(head)) {
      stop(result, TJournalEnd::Torn, which + " is torn: the journal ends inside it");
      return;
    }
    // The record head holds the payload length at byte 0, the CRC at byte 4 and the type at byte
    // 8.
    const std::uint32_t length = le32(head.data());
    // This is checked before the bytes left, so an absurd length is reported as too large rather
    // than as torn.
    if (length > kMaxJournalRecord) {
      stop(result, TJournalEnd::TooLarge,
           which + " claims " + std::to_string(length) + " bytes, more than any record may have");
      return;
    }
    // Memory is taken only for bytes the file has.
    if (length > source.left()) {
      stop(result, TJournalEnd::Torn, which + " is torn: the journal ends inside it");
      return;
    }
    // The buffer is reused across records, so a payload span given to the sink is good only until
    // the next record resizes it.
    payload.resize(length);
    if (!source.read(payload)) {
      stop(result, TJournalEnd::Torn, which + " is torn: the journal ends inside it");
      return;
    }
    const std::uint8_t type = head[8];
    const std::array<std::uint8_t, 1> typeByte = {type};
    // The CRC covers the type byte and then the payload, so a changed type fails as well.
    if (journalCrc(journalCrc(0, typeByte), payload) != le32(head.data() + 4)) {
      stop(result, TJournalEnd::BadChecksum, which + " fails its checksum");
      return;
    }
    if (!onRecord(type, payload)) {
      stop(result, TJournalEnd::Rejected,
           which + " has a type (" + std::to_string(type) + ") this program does not know");
      return;
    }
    ++result.goodRecords;
  }
  // This is reached only when the file ends exactly at the end of a record.
  result.end = TJournalEnd::Complete;
}

TJournalReadResult read(const std::string& path, const TJournalRecordSink* onRecord) {
  TJournalReadResult result;
  bool started = false;
  try {
    JournalSource source(path);
    if (!readStart(source, result)) return result;
    started = true;
    // Without a sink, only the header is read; any records after it are neither read nor checked.
    if (onRecord == nullptr) {
      result.end = TJournalEnd::Complete;
      return result;
    }
    // Only platform::FileError is caught below; anything else, such as an exception from the sink,
    // passes to the caller.
    readRecords(source, *onRecord, result);
  } catch (const platform::FileError& error) {
    // Records read before the failure stay good; without a sound header there are none.
    stop(result, started ? TJournalEnd::Unreadable : TJournalEnd::Refused, error.what());
  }
  return result;
}

}  // namespace

TJournalReadResult readJournal(const std::string& path, const TJournalRecordSink& onRecord) {
  return read(path, &onRecord);
}

TJournalReadResult readJournalHeader(const std::string& path) { return read(path, nullptr); }

}  // namespace tess::recovery
