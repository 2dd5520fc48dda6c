/*
 * Builds the journal header that records which sprite file a recovery journal was made on, and
 * later tells whether the file at that path is still that one. identityOf reads a file's
 * modification time and size, and hashes its signature, count field and offset table.
 * journalBaseFor stores these in the header. baseState recomputes them from the header's path and
 * layout and compares the size and the hash. journalVersion maps a header back to a catalog
 * version by name and layout, or builds a version from the header's own fields.
 */
#include "core/journalBase.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/platform.h"

namespace tess {

namespace {

// The offset basis and prime of the 64-bit FNV-1a hash that `mix` applies byte by byte: xor the
// byte in, then multiply.
constexpr std::uint64_t kFnvOffset = 0xcbf29ce484222325ull;
constexpr std::uint64_t kFnvPrime = 0x100000001b3ull;

// `readable` stays false when the time lookup fails or opening or reading throws; the other fields
// are then not to be relied on.
struct Identity {
  bool readable = false;
  std::uint64_t size = 0;
  std::int64_t modified = 0;
  std::int32_t signature = 0;
  std::uint64_t hash = 0;
};

// The file's size, time and a hash of its signature, count and table: what tells one sprite file
// from another without reading its records. A table cut short is hashed as far as it goes.
Identity identityOf(const std::string& path, bool sprite32) {
  Identity identity;
  std::error_code error;
  const std::filesystem::path file = platform::pathFromUtf8(path);
  const auto time = std::filesystem::last_write_time(file, error);
  // A path whose time cannot be read yields an unreadable identity before any read, which
  // baseState reports as Missing.
  if (error) return identity;
  identity.modified = std::chrono::duration_cast<std::chrono::nanoseconds>(
                          std::chrono::file_clock::to_sys(time).time_since_epoch())
                          .count();
  try {
    platform::InputFile input(path);
    identity.size = input.sizeHint();
    // The head is the 4-byte signature plus the count field: 2 bytes, or 4 with sprite32, so 6 or
    // 8 bytes in all.
    const std::size_t countBytes = sprite32 ? 4 : 2;
    std::vector<std::uint8_t> head(4 + countBytes);
    std::size_t got = 0;
    // read may return fewer bytes than asked; only 0 means the file ended.
    while (got < head.size()) {
      const std::size_t n = input.read(head.data() + got, head.size() - got);
      if (n == 0) break;
      got += n;
    }
    std::uint64_t hash = kFnvOffset;
    const auto mix = [&hash](const std::uint8_t* bytes, std::size_t size) {
      for (std::size_t i = 0; i < size; ++i) hash = (hash ^ bytes[i]) * kFnvPrime;
    };
    // A short head is still hashed, so truncated files get differing hashes, but its signature and
    // table are skipped.
    mix(head.data(), got);
    if (got == head.size()) {
      identity.signature =
          static_cast<std::int32_t>(std::uint32_t{head[0]} | std::uint32_t{head[1]} << 8 |
                                    std::uint32_t{head[2]} << 16 | std::uint32_t{head[3]} << 24);
      std::uint64_t count = std::uint64_t{head[4]} | std::uint64_t{head[5]} << 8;
      if (sprite32) count |= std::uint64_t{head[6]} << 16 | std::uint64_t{head[7]} << 24;
      // Each table entry is 4 bytes, so a count of 1000 means 4000 table bytes; this is done in 64
      // bits so no count overflows.
      std::uint64_t tableLeft = count * 4;
      std::vector<std::uint8_t> buffer(std::size_t{1} << 16);
      while (tableLeft > 0) {
        const std::size_t want =
            static_cast<std::size_t>(std::min<std::uint64_t>(tableLeft, buffer.size()));
        const std::size_t n = input.read(buffer.data(), want);
        // A table cut short stops here, keeping the hash of what was read.
        if (n == 0) break;
        mix(buffer.data(), n);
        tableLeft -= n;
      }
    }
    identity.hash = hash;
    identity.readable = true;
  } catch (const platform::FileError&) {
    identity.readable = false;
  }
  return identity;
}

}  // namespace

recovery::TJournalHeader journalBaseFor(const std::string& path, const TVersionInfo& version) {
  recovery::TJournalHeader header;
  header.basePath = path;
  // The version name is cut to kMaxJournalClientVersion characters.
  header.clientVersion = version.name.substr(0, recovery::kMaxJournalClientVersion);
  header.sprite32 = version.sprite32;
  header.alpha = version.alpha;
  header.signature = version.spriteSignature;
  // A never-saved file has no identity to record; baseState treats its empty path as Same.
  if (path.empty()) return header;
  const Identity identity = identityOf(path, version.sprite32);
  header.baseSize = identity.size;
  header.baseModified = identity.modified;
  // A file that could not be read gets a hash no readable file gives, never to be matched.
  header.baseIdentity = identity.readable ? identity.hash : 0;
  return header;
}

TBaseState baseState(const recovery::TJournalHeader& header) {
  if (header.basePath.empty()) return TBaseState::Same;
  const Identity identity = identityOf(header.basePath, header.sprite32);
  if (!identity.readable) return TBaseState::Missing;
  // A stored identity of 0 never matches, even if the fresh hash were 0. The signature and table
  // are compared only through the hash.
  const bool same = header.baseIdentity != 0 && identity.size == header.baseSize &&
                    identity.hash == header.baseIdentity;
  return same ? TBaseState::Same : TBaseState::Changed;
}

TVersionInfo journalVersion(const recovery::TJournalHeader& header,
                            const std::vector<TVersionInfo>& catalog) {
  for (const TVersionInfo& version : catalog) {
    // Name and both layout flags must all agree; a same-named entry of another layout is passed
    // over.
    if (version.name == header.clientVersion && version.sprite32 == header.sprite32 &&
        version.alpha == header.alpha) {
      return version;
    }
  }
  // Only the name, signature and layout flags come from the header; every other field keeps its
  // TVersionInfo default.
  TVersionInfo made;
  made.name = header.clientVersion;
  made.spriteSignature = header.signature;
  made.sprite32 = header.sprite32;
  made.alpha = header.alpha;
  return made;
}

}  // namespace tess
