#pragma once

// What tells one sprite file on disk from another without reading its records: what a recovery
// journal remembers of the file its work was done on.

#include <cstdint>
#include <string>

namespace tess {

struct TSprIdentity {
  // False when the file could not be opened or read: such a file matches no identity.
  bool readable = false;
  std::uint64_t size = 0;
  // Nanoseconds since 1970-01-01 UTC.
  std::int64_t modified = 0;
  std::int32_t signature = 0;
  // The sprite count its header gives.
  std::uint64_t count = 0;
  // A hash of the signature, the count and the offset table, as far as the file holds them.
  std::uint64_t hash = 0;
};

// The identity of the sprite file at `path`, whose count is 32 bits wide when `sprite32`. A FIFO,
// a device or anything else that is not a regular file is never opened for reading (it could
// block for ever) and reads as unreadable.
[[nodiscard]] TSprIdentity sprIdentity(const std::string& path, bool sprite32);

}  // namespace tess
