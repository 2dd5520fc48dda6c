#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <span>
#include <unordered_map>
#include <utility>
#include <vector>

#include "bitmap/TBitmap32.h"
#include "sprite/TByteBuffer.h"
#include "sprite/TSprLayout.h"

namespace tess {

// The bytes of a loaded sprite file, in memory of their own, which its sprites keep their
// records in until they are changed, and the images decoded from those records to be looked at.
// Those images sit in a cache of bounded size, least recently used going first, so that looking
// through a whole file never holds every image at once.
//
// Shared by the sprites that point into it (TRecordsShare); it goes with the last of them.
// Images may be asked for from several threads at once.
class TRecordsShare;
class TSpriteRecords {
 public:
  static constexpr std::size_t kDefaultCacheBytes = std::size_t{64} << 20;

  // The records of a file's `bytes`, laid out as `layout`, and the first share in them.
  [[nodiscard]] static TRecordsShare make(TByteBuffer bytes, TSprLayout layout, TSprCodecPath path);
  // Only make() builds records, which its shares then own.
  class Key {
    friend class TSpriteRecords;
    explicit Key() = default;
  };
  TSpriteRecords(Key, TByteBuffer bytes, TSprLayout layout, TSprCodecPath path);
  TSpriteRecords(const TSpriteRecords&) = delete;
  TSpriteRecords& operator=(const TSpriteRecords&) = delete;

  // Gives records made without bytes (a load still reading) the file's bytes, before anything
  // asks for a record or an image.
  void takeBytes(TByteBuffer bytes) noexcept { FBytes = std::move(bytes); }

  TSprLayout layout() const noexcept { return FLayout; }
  const std::uint8_t* data() const noexcept { return FBytes.data(); }
  std::size_t size() const noexcept { return FBytes.size(); }

  // The whole record at `at` (colour key, data size and run pairs), as the file holds it: every
  // byte a reader of it reads (recordLength). The load has checked that it lies inside the file
  // and that its runs hold together.
  std::span<const std::uint8_t> record(std::uint32_t at) const noexcept;
  // The same, but only for a record that a strict reader takes as it is: its run pairs end
  // exactly at its data size and cover no more than the sprite. Empty for a record the load
  // accepted leniently (a last pair that crosses the data size and was read whole, transparent
  // pixels past the sprite's end).
  std::span<const std::uint8_t> wellFormedRecord(std::uint32_t at) const noexcept;
  // The image of the record at `at`, from the cache or decoded into it. It stays valid for as
  // long as it is held, cached or not.
  std::shared_ptr<const TBitmap32> image(std::uint32_t at) const;
  // The image of the record at `at` decoded into a bitmap of its own, which the cache does not
  // keep: for a sprite about to be changed.
  std::shared_ptr<TBitmap32> decode(std::uint32_t at) const;

  // What the cache holds now and may hold at most. A smaller bound lets images go at once.
  std::size_t cachedBytes() const;
  std::size_t cacheLimit() const;
  void setCacheLimit(std::size_t bytes);

 private:
  friend class TRecordsShare;

  struct Entry {
    std::uint32_t at;
    std::shared_ptr<const TBitmap32> image;
  };
  void trimLocked() const;

  TByteBuffer FBytes;
  TSprLayout FLayout;
  TSprCodecPath FPath;

  mutable std::mutex FCacheLock;
  mutable std::list<Entry> FRecent;  // most recently used first
  mutable std::unordered_map<std::uint32_t, std::list<Entry>::iterator> FCached;
  mutable std::size_t FCachedBytes = 0;
  std::size_t FCacheLimit = kDefaultCacheBytes;
  // The shares held in it; it is freed when the last one goes.
  mutable std::atomic<std::size_t> FShares{0};
};

// A share in a TSpriteRecords, counted inside it, so that it is one pointer wide: every sprite
// that keeps its record holds one, and a file of millions of sprites pays for a pointer each.
class TRecordsShare {
 public:
  TRecordsShare() noexcept = default;
  TRecordsShare(const TRecordsShare& other) noexcept : FRecords(other.FRecords) { hold(); }
  TRecordsShare(TRecordsShare&& other) noexcept
      : FRecords(std::exchange(other.FRecords, nullptr)) {}
  TRecordsShare& operator=(TRecordsShare other) noexcept {
    std::swap(FRecords, other.FRecords);
    return *this;
  }
  ~TRecordsShare() { reset(); }

  // Lets the share go; the records go with the last one.
  void reset() noexcept;
  TSpriteRecords* get() const noexcept { return FRecords; }
  TSpriteRecords* operator->() const noexcept { return FRecords; }
  TSpriteRecords& operator*() const noexcept { return *FRecords; }
  explicit operator bool() const noexcept { return FRecords != nullptr; }
  friend bool operator==(const TRecordsShare& a, const TRecordsShare& b) noexcept {
    return a.FRecords == b.FRecords;
  }

  // Hands the share over as a plain pointer, for a holder that keeps it in a word of its own,
  // and takes such a pointer back as the share it was.
  [[nodiscard]] TSpriteRecords* release() noexcept { return std::exchange(FRecords, nullptr); }
  [[nodiscard]] static TRecordsShare adopt(TSpriteRecords* released) noexcept {
    TRecordsShare share;
    share.FRecords = released;
    return share;
  }
  // A further share in `records`, which some share already holds.
  [[nodiscard]] static TRecordsShare another(TSpriteRecords* records) noexcept {
    TRecordsShare share;
    share.FRecords = records;
    share.hold();
    return share;
  }

 private:
  friend class TSpriteRecords;
  void hold() noexcept {
    if (FRecords) FRecords->FShares.fetch_add(1, std::memory_order_relaxed);
  }

  TSpriteRecords* FRecords = nullptr;
};

// A record of a TSpriteRecords: where it lies, and a share in the bytes that hold it. Empty by
// default.
struct TRecordRef {
  TRecordsShare records;
  std::uint32_t at = 0;

  explicit operator bool() const noexcept { return static_cast<bool>(records); }
};

// A record of a TSpriteRecords without a share in them: valid only while the sprite it came from
// keeps showing it. Reading through it touches no counter that other threads share, so looking at
// many sprites at once from several threads does not slow every one of them down.
struct TRecordView {
  const TSpriteRecords* records = nullptr;
  std::uint32_t at = 0;

  explicit operator bool() const noexcept { return records != nullptr; }
};

// Where the record of sprite `id` lies in a file laid out as `layout`, as a load finds it: Broken
// when its table entry or record lies outside the file or its runs cover more than 1024 pixels,
// Empty for entry 0 or a record without run data.
struct TRecordLookup {
  enum class Kind { Broken, Empty, Record };
  Kind kind = Kind::Broken;
  std::uint32_t at = 0;
};
[[nodiscard]] TRecordLookup lookUpRecord(const std::uint8_t* bytes, std::size_t size,
                                         TSprLayout layout, std::int32_t id) noexcept;
// Finds where the record of every sprite of a file laid out as `layout` lies, as lookUpRecord
// does, while the file is still being read: each record whose bytes have all arrived is looked
// up at once, while they are still in the processor's cache. It stops at the first broken one.
// What it keeps grows with the table entries read, never with the count the header claims.
class TRecordFinder {
 public:
  explicit TRecordFinder(TSprLayout layout) noexcept : FLayout(layout) {}

  // Makes room for `sprites` records ahead of the reading.
  void reserve(std::size_t sprites) { FFound.reserve(sprites); }
  // Looks up what it can with the first `filled` bytes of the file read.
  void advance(const std::uint8_t* bytes, std::size_t filled);
  // Looks up the rest of the `count` sprites, with the whole file of `size` bytes read.
  void finish(const std::uint8_t* bytes, std::size_t size, std::int32_t count);

  // The sprite count the header gives, once read; 0 before.
  std::int32_t count() const noexcept { return FCount; }
  // Where the records of sprites 1, 2, ... lie, 0 for an empty one, up to the first broken one.
  const std::vector<std::uint32_t>& found() const noexcept { return FFound; }
  // The first sprite whose record is broken, or 0.
  std::int32_t broken() const noexcept { return FBroken; }

 private:
  // Looks up sprites from the next one on while `ready` says their bytes are there.
  template <typename Ready>
  void lookUp(const std::uint8_t* bytes, std::size_t size, std::int32_t count, Ready&& ready);

  TSprLayout FLayout;
  std::vector<std::uint32_t> FFound;
  std::int32_t FCount = 0;
  std::int32_t FBroken = 0;
};

// The bytes the record at `at` (which lookUpRecord found) takes: its header and data size, or
// more where its last run pair, read whole, reaches past the data size.
[[nodiscard]] std::size_t recordLength(const std::uint8_t* bytes, std::size_t size,
                                       TSprLayout layout, std::uint32_t at) noexcept;
// The bytes the record at `at` takes when a strict reader takes it as it is (see
// TSpriteRecords::wellFormedRecord), or 0.
[[nodiscard]] std::size_t wellFormedRecordLength(const std::uint8_t* bytes, std::size_t size,
                                                 TSprLayout layout, std::uint32_t at) noexcept;
// Decodes the record at `at` (which lookUpRecord found) into the 1024 `pixels`.
void decodeRecordAt(const std::uint8_t* bytes, std::size_t size, TSprLayout layout,
                    std::uint32_t at, TColor32* pixels, TSprCodecPath path) noexcept;

// The hash pixelHash (TSprite.h) gives the pixels the record at `at` (which lookUpRecord found)
// decodes to, found from its bytes without decoding them.
[[nodiscard]] std::uint64_t recordPixelHash(const std::uint8_t* bytes, std::size_t size,
                                            TSprLayout layout, std::uint32_t at) noexcept;

// The first coloured pixel (alpha not 0) of a picture, and where it lies: a key cheaper still
// than pixelHash (TSprite.h), since a record gives it from its first few bytes, that equal
// pixels share just as well. A picture of nothing has none (index 1024).
struct TFirstPixel {
  std::uint32_t index = 1024;
  TColor32 colour = 0;
  friend bool operator==(const TFirstPixel&, const TFirstPixel&) = default;
};
// The first coloured pixel of the record at `at`, read from its bytes up to that pixel.
[[nodiscard]] TFirstPixel recordFirstPixel(const std::uint8_t* bytes, std::size_t size,
                                           TSprLayout layout, std::uint32_t at) noexcept;

}  // namespace tess
