/*
 * Builds a cheap fingerprint of a sprite file from its modification time, its size, the signature
 * and sprite count in its header, and a hash over the header and offset table. Only the header and
 * the table are read, never the records. A file whose time cannot be read gives an all-zero,
 * unreadable identity. A file cut short is hashed as far as it goes.
 */
#include "sprite/TSprIdentity.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/platform.h"

namespace tess {

namespace {

// mix applies these as xor then multiply over every byte read, the header first, then the table.
constexpr std::uint64_t kFnvOffset = 0xcbf29ce484222325ull;
constexpr std::uint64_t kFnvPrime = 0x100000001b3ull;

}  // namespace

TSprIdentity sprIdentity(const std::string& path, bool sprite32) {
  TSprIdentity identity;
  std::error_code error;
  const std::filesystem::path file = platform::pathFromUtf8(path);
  const auto time = std::filesystem::last_write_time(file, error);
  if (error) return identity;
  identity.modified = std::chrono::duration_cast<std::chrono::nanoseconds>(
                          std::chrono::file_clock::to_sys(time).time_since_epoch())
                          .count();
  try {
    platform::InputFile input(path);
    identity.size = input.sizeHint();
    // The header is the 4-byte signature followed by a count of 2 bytes, or 4 when sprite32: 6 or
    // 8 bytes in all.
    const std::size_t countBytes = sprite32 ? 4 : 2;
    std::vector<std::uint8_t> head(4 + countBytes);
    std::size_t got = 0;
    while (got < head.size()) {
      const std::size_t n = input.read(head.data() + got, head.size() - got);
      if (n == 0) break;
      got += n;
    }
    std::uint64_t hash = kFnvOffset;
    const auto mix = [&hash](const std::uint8_t* bytes, std::size_t size) {
      for (std::size_t i = 0; i < size; ++i) hash = (hash ^ bytes[i]) * kFnvPrime;
    };
    mix(head.data(), got);
    // A header cut short leaves signature and count at 0, but the bytes that were there are still
    // hashed.
    if (got == head.size()) {
      identity.signature =
          static_cast<std::int32_t>(std::uint32_t{head[0]} | std::uint32_t{head[1]} << 8 |
                                    std::uint32_t{head[2]} << 16 | std::uint32_t{head[3]} << 24);
      std::uint64_t count = std::uint64_t{head[4]} | std::uint64_t{head[5]} << 8;
      if (sprite32) count |= std::uint64_t{head[6]} << 16 | std::uint64_t{head[7]} << 24;
      identity.count = count;
      // A table cut short is hashed as far as it goes.
      std::uint64_t tableLeft = count * 4;
      std::vector<std::uint8_t> buffer(std::size_t{1} << 16);
      while (tableLeft > 0) {
        const std::size_t want =
            static_cast<std::size_t>(std::min<std::uint64_t>(tableLeft, buffer.size()));
        const std::size_t n = input.read(buffer.data(), want);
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

}  // namespace tess
