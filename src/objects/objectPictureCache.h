#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <unordered_map>

#include "bitmap/TBitmap32.h"

namespace tess::objects {

// Composed pictures of objects, kept for views to paint again, within a bound in bytes: the
// least recently used go first, as the sprite images of a loaded file do (TSpriteRecords). A
// picture stays valid for as long as somebody holds it, cached or not. One thread only.
class TObjectPictureCache {
 public:
  static constexpr std::size_t kDefaultBytes = std::size_t{32} << 20;
  // What an entry costs besides its pixels.
  static constexpr std::size_t kEntryOverhead = 128;

  explicit TObjectPictureCache(std::size_t limit = kDefaultBytes) : FLimit(limit) {}

  // The picture kept under `key`, or nullptr; a picture found becomes the most recently used.
  [[nodiscard]] std::shared_ptr<const TBitmap32> find(std::uint64_t key);
  // Keeps `picture` under `key` (in place of what was there), then lets the least recently used
  // go until the bound holds. A picture larger than the bound is not kept.
  void put(std::uint64_t key, std::shared_ptr<const TBitmap32> picture);
  void clear() noexcept;

  std::size_t bytes() const noexcept { return FBytes; }
  std::size_t limit() const noexcept { return FLimit; }
  void setLimit(std::size_t bytes);
  std::size_t size() const noexcept { return FEntries.size(); }

  // What `picture` costs the cache.
  static std::size_t costOf(const TBitmap32& picture) noexcept {
    return picture.pixelCount() * sizeof(TColor32) + kEntryOverhead;
  }

 private:
  struct Entry {
    std::uint64_t key;
    std::shared_ptr<const TBitmap32> picture;
    std::size_t cost;
  };
  void trim();

  std::size_t FLimit;
  std::size_t FBytes = 0;
  std::list<Entry> FRecent;  // most recently used first
  std::unordered_map<std::uint64_t, std::list<Entry>::iterator> FEntries;
};

}  // namespace tess::objects
