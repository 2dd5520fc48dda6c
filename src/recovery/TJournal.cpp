/*
 * Encodes the start and records of a recovery journal into byte vectors and decodes its header
 * back, all numbers little-endian and guarded by zlib CRC-32. ByteWriter fills a buffer sized
 * beforehand, so a miscounted size throws from at() instead of writing past the end. HeaderCursor
 * reads fields in order; once one runs past the end, it returns zero or empty for that field and
 * every later one, and remembers the overrun for a single check at the end.
 */
#include "recovery/TJournal.h"

#include <zlib.h>

#include <algorithm>
#include <limits>

namespace tess::recovery {

namespace {

// Fills a buffer whose size is known in advance. (Growing a vector byte by byte here makes
// GCC 12 warn of an overflow that cannot happen.)
class ByteWriter {
 public:
  explicit ByteWriter(std::size_t size) : FBytes(size) {}

  // Writes the low `bytes` bytes of value, least significant first: 0x0102 with 2 bytes becomes 02
  // 01.
  void number(std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) FBytes.at(FAt++) = static_cast<std::uint8_t>(value >> (8 * i));
  }
  void text(std::span<const std::uint8_t> bytes) {
    for (const std::uint8_t byte : bytes) FBytes.at(FAt++) = byte;
  }
  void text(const std::string& bytes) {
    text(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
  }

  [[nodiscard]] std::span<const std::uint8_t> bytes() const noexcept { return FBytes; }
  void appendTo(std::vector<std::uint8_t>& out) const {
    out.insert(out.end(), FBytes.begin(), FBytes.end());
  }

 private:
  std::vector<std::uint8_t> FBytes;
  std::size_t FAt = 0;
};

// Reads numbers and strings from a header, remembering whether it ran past the end.
class HeaderCursor {
 public:
  explicit HeaderCursor(std::span<const std::uint8_t> bytes) : FBytes(bytes) {}

  // The bytes just taken end at FAt, so FAt - (bytes - i) is the i-th of them; with bytes 4 and i
  // 0 it is FAt - 4.
  [[nodiscard]] std::uint64_t number(int bytes) {
    if (!take(static_cast<std::size_t>(bytes))) return 0;
    std::uint64_t value = 0;
    for (int i = 0; i < bytes; ++i)
      value |= std::uint64_t{FBytes[FAt - static_cast<std::size_t>(bytes - i)]} << (8 * i);
    return value;
  }

  [[nodiscard]] std::string text(std::size_t length) {
    if (!take(length)) return {};
    return std::string(FBytes.begin() + static_cast<std::ptrdiff_t>(FAt - length),
                       FBytes.begin() + static_cast<std::ptrdiff_t>(FAt));
  }

  [[nodiscard]] bool overran() const noexcept { return FOverran; }
  [[nodiscard]] std::size_t left() const noexcept { return FBytes.size() - FAt; }

 private:
  // Once overran, every later take fails too, so reading never resumes in the middle of a header.
  bool take(std::size_t count) {
    if (FOverran || count > left()) {
      FOverran = true;
      return false;
    }
    FAt += count;
    return true;
  }

  std::span<const std::uint8_t> FBytes;
  std::size_t FAt = 0;
  bool FOverran = false;
};

}  // namespace

std::uint32_t journalCrc(std::uint32_t crc, std::span<const std::uint8_t> bytes) {
  uLong value = crc;
  // zlib takes lengths as uInt; a record is far below that, but a caller's span need not be.
  while (!bytes.empty()) {
    const std::size_t piece = std::min<std::size_t>(bytes.size(), 1u << 30);
    value = ::crc32(value, bytes.data(), static_cast<uInt>(piece));
    bytes = bytes.subspan(piece);
  }
  return static_cast<std::uint32_t>(value);
}

bool encodeJournalStart(const TJournalHeader& header, std::vector<std::uint8_t>& out,
                        std::string& why) {
  if (header.basePath.size() > kMaxJournalPath) {
    why = "the sprite file's path is longer than a journal can name (" +
          std::to_string(kMaxJournalPath) + " bytes)";
    return false;
  }
  if (header.clientVersion.size() > kMaxJournalClientVersion) {
    why = "the client version is longer than a journal can hold (" +
          std::to_string(kMaxJournalClientVersion) + " bytes)";
    return false;
  }
  // Sums the widths of the nine fields written below; any change to those writes must change this
  // count, or at() throws.
  ByteWriter body(4 + header.basePath.size() + 8 + 8 + 8 + 1 + header.clientVersion.size() + 1 + 4);
  body.number(header.basePath.size(), 4);
  body.text(header.basePath);
  body.number(header.baseSize, 8);
  body.number(static_cast<std::uint64_t>(header.baseModified), 8);
  body.number(header.baseIdentity, 8);
  body.number(header.clientVersion.size(), 1);
  body.text(header.clientVersion);
  // Bit 0 for sprite32, bit 1 for alpha: both true gives 3, only alpha gives 2.
  body.number((header.sprite32 ? 1u : 0u) | (header.alpha ? 2u : 0u), 1);
  body.number(static_cast<std::uint32_t>(header.signature), 4);

  ByteWriter length(4);
  length.number(body.bytes().size(), 4);
  // The CRC covers the four length bytes and then the body, continued rather than restarted, as
  // the header CRC is defined.
  const std::uint32_t crc = journalCrc(journalCrc(0, length.bytes()), body.bytes());

  // kJournalPrologue is 16, exactly the magic (8), the version (4) and the length bytes (4).
  ByteWriter start(kJournalPrologue);
  start.text(kJournalMagic);
  start.number(kJournalVersion, 4);
  start.text(length.bytes());
  ByteWriter check(4);
  check.number(crc, 4);
  // Nothing reaches `out` until both size checks have passed and every writer is filled, so a
  // false return leaves `out` as it was.
  start.appendTo(out);
  body.appendTo(out);
  check.appendTo(out);
  return true;
}

void encodeJournalRecord(std::uint8_t type, std::span<const std::uint8_t> payload,
                         std::vector<std::uint8_t>& out) {
  const std::uint8_t typeByte[1] = {type};
  // Unlike the header CRC, the record CRC covers the type byte and payload but not the length
  // field.
  const std::uint32_t crc = journalCrc(journalCrc(0, typeByte), payload);
  ByteWriter head(kJournalRecordHead);
  head.number(payload.size(), 4);
  head.number(crc, 4);
  head.number(type, 1);
  head.appendTo(out);
  out.insert(out.end(), payload.begin(), payload.end());
}

bool decodeJournalHeader(std::span<const std::uint8_t> bytes, TJournalHeader& header,
                         std::string& why) {
  HeaderCursor cursor(bytes);
  TJournalHeader decoded;
  const std::uint64_t pathLength = cursor.number(4);
  // Checked right after reading, so a too-long path gets its own reason; a buffer too short for
  // even this field yields 0 and is caught by the overrun check.
  if (pathLength > kMaxJournalPath) {
    why = "its sprite file's path is longer than a journal may name";
    return false;
  }
  decoded.basePath = cursor.text(static_cast<std::size_t>(pathLength));
  decoded.baseSize = cursor.number(8);
  decoded.baseModified = static_cast<std::int64_t>(cursor.number(8));
  decoded.baseIdentity = cursor.number(8);
  const std::uint64_t versionLength = cursor.number(1);
  if (versionLength > kMaxJournalClientVersion) {
    why = "its client version is longer than a journal may hold";
    return false;
  }
  decoded.clientVersion = cursor.text(static_cast<std::size_t>(versionLength));
  const std::uint64_t layout = cursor.number(1);
  decoded.sprite32 = (layout & 1u) != 0;
  decoded.alpha = (layout & 2u) != 0;
  decoded.signature = static_cast<std::int32_t>(static_cast<std::uint32_t>(cursor.number(4)));
  // A short buffer leaves zeros and empty strings in `decoded`, which are never copied out.
  if (cursor.overran()) {
    why = "its header ends before its last field";
    return false;
  }
  // Rejects trailing bytes too, so the header must parse exactly.
  if (cursor.left() != 0) {
    why = "its header has bytes after its last field";
    return false;
  }
  // The layout check comes after the overrun and trailing-byte checks, so those reasons win when a
  // header has several faults.
  if ((layout & ~std::uint64_t{3}) != 0) {
    why = "its header names a sprite layout this program does not know";
    return false;
  }
  // `header` changes only on success, so a caller's value survives a refused journal.
  header = std::move(decoded);
  return true;
}

}  // namespace tess::recovery
