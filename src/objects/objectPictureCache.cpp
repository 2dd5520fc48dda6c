/*
 * Keeps pictures in least-recently-used order within a byte bound. FRecent holds the entries, most
 * recent first, and FEntries maps each key to its list node, so find can splice a hit to the front
 * without copying. FBytes is the sum of the kept entries' costs, and trim drops from the back of
 * FRecent until it is within FLimit.
 */
#include "objects/objectPictureCache.h"

#include <utility>

namespace tess::objects {

std::shared_ptr<const TBitmap32> TObjectPictureCache::find(std::uint64_t key) {
  const auto found = FEntries.find(key);
  if (found == FEntries.end()) return nullptr;
  FRecent.splice(FRecent.begin(), FRecent, found->second);
  return found->second->picture;
}

void TObjectPictureCache::put(std::uint64_t key, std::shared_ptr<const TBitmap32> picture) {
  // The old entry goes first, so a null picture just removes the key.
  if (const auto found = FEntries.find(key); found != FEntries.end()) {
    FBytes -= found->second->cost;
    FRecent.erase(found->second);
    FEntries.erase(found);
  }
  if (!picture) return;
  const std::size_t cost = costOf(*picture);
  if (cost > FLimit) return;
  FRecent.push_front({key, std::move(picture), cost});
  FEntries[key] = FRecent.begin();
  FBytes += cost;
  trim();
}

void TObjectPictureCache::clear() noexcept {
  FEntries.clear();
  FRecent.clear();
  FBytes = 0;
}

void TObjectPictureCache::setLimit(std::size_t bytes) {
  FLimit = bytes;
  trim();
}

void TObjectPictureCache::trim() {
  while (FBytes > FLimit && !FRecent.empty()) {
    FBytes -= FRecent.back().cost;
    FEntries.erase(FRecent.back().key);
    FRecent.pop_back();
  }
}

}  // namespace tess::objects
