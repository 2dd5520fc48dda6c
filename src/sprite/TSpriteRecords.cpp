/*
 * Holds a loaded file's bytes and serves record spans and 32×32 images decoded from them. Images
 * pass through a mutex-guarded LRU cache: a list ordered by recency plus a map from offset to list
 * node, charged a fixed cost per entry and trimmed against a limit. Lifetime is counted by
 * TRecordsShare: make hands out the first share, and reset frees the records when the count falls
 * from 1.
 */
#include "sprite/TSpriteRecords.h"

namespace tess {

namespace {

constexpr int kSide = 32;

// What one cached image costs the heap: its pixels, and the bitmap, control block, list and map
// entries and bucket around them, each with the allocator's own header and rounding.
constexpr std::size_t kEntryBytes = kSide * kSide * sizeof(TColor32) + 208;

}  // namespace

TSpriteRecords::TSpriteRecords(Key, TByteBuffer bytes, TSprLayout layout, TSprCodecPath path)
    : FBytes(std::move(bytes)), FLayout(layout), FPath(path) {}

TRecordsShare TSpriteRecords::make(TByteBuffer bytes, TSprLayout layout, TSprCodecPath path) {
  auto made = std::make_unique<TSpriteRecords>(Key{}, std::move(bytes), layout, path);
  // another() raises the count from 0 to 1; ownership moves from the unique_ptr to that share.
  return TRecordsShare::another(made.release());
}

void TRecordsShare::reset() noexcept {
  TSpriteRecords* const records = std::exchange(FRecords, nullptr);
  // Acquire-release ordering lets whichever thread drops the last share see every other share's
  // writes before deleting.
  if (records && records->FShares.fetch_sub(1, std::memory_order_acq_rel) == 1) {
    const std::unique_ptr<TSpriteRecords> last(records);
  }
}

std::span<const std::uint8_t> TSpriteRecords::record(std::uint32_t at) const noexcept {
  return {FBytes.data() + at, recordLength(FBytes.data(), FBytes.size(), FLayout, at)};
}

std::span<const std::uint8_t> TSpriteRecords::wellFormedRecord(std::uint32_t at) const noexcept {
  return {FBytes.data() + at, wellFormedRecordLength(FBytes.data(), FBytes.size(), FLayout, at)};
}

std::shared_ptr<TBitmap32> TSpriteRecords::decode(std::uint32_t at) const {
  auto image = std::make_shared<TBitmap32>();
  image->SetSizeForOverwrite(kSide, kSide);
  decodeRecordAt(FBytes.data(), FBytes.size(), FLayout, at, image->FBits(), FPath);
  return image;
}

std::shared_ptr<const TBitmap32> TSpriteRecords::image(std::uint32_t at) const {
  {
    const std::lock_guard<std::mutex> lock(FCacheLock);
    if (const auto found = FCached.find(at); found != FCached.end()) {
      FRecent.splice(FRecent.begin(), FRecent, found->second);
      return found->second->image;
    }
  }
  // Decoded outside the lock: two threads may decode the same record, and the second keeps the
  // first one's image.
  std::shared_ptr<const TBitmap32> image = decode(at);
  const std::lock_guard<std::mutex> lock(FCacheLock);
  // Another thread cached this record meanwhile, so its image is returned and only one copy is
  // kept.
  if (const auto found = FCached.find(at); found != FCached.end()) return found->second->image;
  // A limit below one entry caches nothing; the image is still returned.
  if (FCacheLimit < kEntryBytes) return image;
  FRecent.push_front({at, image});
  try {
    FCached.emplace(at, FRecent.begin());
  } catch (...) {
    FRecent.pop_front();
    throw;
  }
  FCachedBytes += kEntryBytes;
  trimLocked();
  return image;
}

void TSpriteRecords::trimLocked() const {
  // Evicts from the back (least recent); images callers still hold stay alive through their
  // shared_ptr.
  while (FCachedBytes > FCacheLimit && !FRecent.empty()) {
    FCached.erase(FRecent.back().at);
    FRecent.pop_back();
    FCachedBytes -= kEntryBytes;
  }
}

std::size_t TSpriteRecords::cachedBytes() const {
  const std::lock_guard<std::mutex> lock(FCacheLock);
  return FCachedBytes;
}

std::size_t TSpriteRecords::cacheLimit() const {
  const std::lock_guard<std::mutex> lock(FCacheLock);
  return FCacheLimit;
}

void TSpriteRecords::setCacheLimit(std::size_t bytes) {
  const std::lock_guard<std::mutex> lock(FCacheLock);
  FCacheLimit = bytes;
  // Lowering the limit evicts at once.
  trimLocked();
}

}  // namespace tess
