#pragma once

// A journal keeps the edit steps of one open sprite file that are not saved yet, so that the
// work survives a crash. It names the file it belongs to, and is replayed onto that file alone.
//
// Errors in this layer: nothing throws for a file that cannot be read or written (only running
// out of memory does). Reading returns a result that says, in words, why a journal was refused or
// where its records stopped; the writer keeps its first failure in errorString() and stops
// writing; the folder and lock functions answer with an empty or false value and a reason.
//
// The file, all numbers little-endian:
//
//   magic          8 bytes  "TessJrn" followed by 0x1A
//   version        u32      kJournalVersion
//   header length  u32      H, at most kMaxJournalHeader
//   header         H bytes
//     path length  u32      at most kMaxJournalPath, then the base file's path in UTF-8
//     size         u64      the base file's size in bytes
//     modified     i64      the base file's modification time, nanoseconds since 1970-01-01 UTC
//     identity     u64      a hash of the base file's table, made by the caller
//     version len  u8       at most kMaxJournalClientVersion, then the client version text
//     layout       u8       bit 0: 32-bit sprite count, bit 1: pixels with alpha, others zero
//     signature    i32      the base file's signature
//   header CRC     u32      CRC-32 (zlib) of the header length field and the header
//   records, each:
//     length       u32      L, the payload's size, at most kMaxJournalRecord
//     CRC          u32      CRC-32 of the type byte and the payload
//     type         u8       what the payload is; the caller gives it its meaning
//     payload      L bytes
//
// A journal ends wherever its last whole record ends: a writer killed in the middle of a record
// leaves a torn one, which a reader drops.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace tess::recovery {

inline constexpr std::array<std::uint8_t, 8> kJournalMagic = {'T', 'e', 's', 's',
                                                              'J', 'r', 'n', 0x1A};
inline constexpr std::uint32_t kJournalVersion = 1;
inline constexpr std::size_t kMaxJournalPath = 32 * 1024;
inline constexpr std::size_t kMaxJournalClientVersion = 64;
inline constexpr std::size_t kMaxJournalHeader =
    4 + kMaxJournalPath + 8 + 8 + 8 + 1 + kMaxJournalClientVersion + 1 + 4;
// A step larger than this is not journalled; a length above it marks a damaged record.
inline constexpr std::uint32_t kMaxJournalRecord = 256u * 1024 * 1024;
// Magic, version, header length.
inline constexpr std::size_t kJournalPrologue = 8 + 4 + 4;
// Length, CRC, type.
inline constexpr std::size_t kJournalRecordHead = 4 + 4 + 1;

// The sprite file a journal belongs to, as it was when the journal was started.
struct TJournalHeader {
  std::string basePath;
  std::uint64_t baseSize = 0;
  // Nanoseconds since 1970-01-01 UTC.
  std::int64_t baseModified = 0;
  std::uint64_t baseIdentity = 0;
  std::string clientVersion;
  bool sprite32 = false;
  bool alpha = false;
  std::int32_t signature = 0;

  friend bool operator==(const TJournalHeader&, const TJournalHeader&) = default;
};

// The start of a journal: magic, version, header and its CRC. False, with the reason in `why`,
// for a header a journal cannot hold (a path or version text too long).
[[nodiscard]] bool encodeJournalStart(const TJournalHeader& header, std::vector<std::uint8_t>& out,
                                      std::string& why);

// Appends one record to `out`.
void encodeJournalRecord(std::uint8_t type, std::span<const std::uint8_t> payload,
                         std::vector<std::uint8_t>& out);

// The header held in `bytes` (without its length field and CRC). False, with the reason in
// `why`, for one that does not parse exactly.
[[nodiscard]] bool decodeJournalHeader(std::span<const std::uint8_t> bytes, TJournalHeader& header,
                                       std::string& why);

// CRC-32 as zlib computes it, continued from `crc` (0 to start).
[[nodiscard]] std::uint32_t journalCrc(std::uint32_t crc, std::span<const std::uint8_t> bytes);

}  // namespace tess::recovery
