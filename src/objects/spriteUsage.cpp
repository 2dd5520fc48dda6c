/*
 * Reads the sprite IDs of every object's stored blocks without decoding the objects, numbering
 * them as references in file order. Each function drives detail::walkObject with a visitor whose
 * block callback gets the block's shape and a pointer to its IDs, 2 bytes each or 4 in an extended
 * layout. referenceAt walks one object to turn a reference number back into a place;
 * summarizeReferences, referencesBeyond and TSpriteUsage walk every object; renumberSprites
 * rewrites IDs in a copy of the file's bytes and reads the copy back. TSpriteUsage sorts
 * references by sprite, so each sprite's references are one slice.
 */
#include "objects/spriteUsage.h"

#include <algorithm>

#include "objects/objectParse.h"

namespace tess::objects {

namespace {

using detail::TCursor;
using detail::TWalkFailure;

// IDs are little-endian; ID k of a block starts at byte 4k, or 2k when not extended.
std::uint32_t idAt(const std::uint8_t* ids, std::uint64_t index, bool extended) noexcept {
  const auto i = static_cast<std::size_t>(index);
  return extended ? detail::le32(ids + 4 * i) : detail::le16(ids + 2 * i);
}

// Calls `onBlock(shape, ids)` for every block of every object, in file order.
template <typename OnBlock>
void forEachBlock(const TObjectFile& file, OnBlock&& onBlock) {
  struct TVisit : detail::TIgnoreAll {
    OnBlock& onBlock;
    explicit TVisit(OnBlock& callback) : onBlock(callback) {}
    void block(const TBlockShape& shape, const detail::TAnimationBytes*, const std::uint8_t* ids) {
      onBlock(shape, ids);
    }
  };
  TVisit visit(onBlock);
  for (std::size_t i = 0; i < file.size(); ++i) {
    const auto bytes = file.bytesOf(i);
    // Every object of a file read back in its own layout.
    TCursor in{bytes.data(), bytes.size(), 0};
    // The walk's result is not checked: an object that stops partway gives only the blocks reached
    // before.
    TWalkFailure failure;
    (void)detail::walkObject(in, file.layout(), file.categoryOf(i), visit, failure);
  }
}

}  // namespace

TReferenceAt referenceAt(const TObjectFile& file, std::uint64_t reference) {
  TReferenceAt at;
  // A reference past the end gives a default result: item 0, sprite 0.
  if (reference >= file.referenceCount()) return at;
  const std::size_t object = file.objectOfReference(reference);
  at.use.category = file.categoryOf(object);
  at.use.id = file.idOf(object);
  struct TFind : detail::TIgnoreAll {
    std::uint64_t left = 0;
    bool extended = false;
    int groupIndex = -1;
    std::uint8_t type = 0;
    bool found = false;
    TReferenceAt* result = nullptr;

    // groupIndex counts group callbacks from -1, so the first group is 0.
    void group(std::uint8_t groupType) {
      if (found) return;
      ++groupIndex;
      type = groupType;
    }
    void block(const TBlockShape& shape, const detail::TAnimationBytes*, const std::uint8_t* ids) {
      if (found) return;
      const std::uint64_t count = shape.spriteCount();
      // `left` counts down through the blocks: reference offset 10 in an object with blocks of 4
      // and 8 sprites passes the first, leaving 6, and lands on index 6 of the second.
      if (left >= count) {
        left -= count;
        return;
      }
      found = true;
      result->use.group = static_cast<std::uint8_t>(groupIndex);
      result->use.groupType = type;
      result->use.place = spritePlace(shape, left);
      result->sprite = idAt(ids, left, extended);
    }
  };
  TFind find;
  // The reference's offset within its own object.
  find.left = reference - file.firstReference(object);
  find.extended = file.layout().extended;
  find.result = &at;
  const auto bytes = file.bytesOf(object);
  TCursor in{bytes.data(), bytes.size(), 0};
  TWalkFailure failure;
  (void)detail::walkObject(in, file.layout(), at.use.category, find, failure);
  return at;
}

TReferenceSummary summarizeReferences(const TObjectFile& file) {
  TReferenceSummary summary;
  const bool extended = file.layout().extended;
  forEachBlock(file, [&](const TBlockShape& shape, const std::uint8_t* ids) {
    const std::uint64_t count = shape.spriteCount();
    summary.references += count;
    for (std::uint64_t i = 0; i < count; ++i) {
      const std::uint32_t id = idAt(ids, i, extended);
      if (id == 0) ++summary.transparent;
      summary.highestId = std::max(summary.highestId, id);
    }
  });
  return summary;
}

bool renumberSprites(const TObjectFile& file, std::span<const std::uint32_t> newId,
                     TObjectFile& out, std::string& reason) {
  // A copy: `file` itself is never written.
  std::vector<std::uint8_t> bytes = file.bytes();
  std::size_t objectBytes = 0;
  // The whole file's size less every object's gives the header's length, where the first object
  // starts: 1000 bytes with 960 in objects puts it at 40.
  for (std::size_t i = 0; i < file.size(); ++i) objectBytes += file.bytesOf(i).size();
  // The IDs are found in each object's own bytes and changed where that object lies in the
  // whole file's: its bytes come in file order after the header.
  std::size_t objectAt = bytes.size() - objectBytes;
  const bool extended = file.layout().extended;
  const std::size_t width = extended ? 4 : 2;
  std::uint32_t tooWide = 0;
  for (std::size_t i = 0; i < file.size(); ++i) {
    const std::span<const std::uint8_t> object = file.bytesOf(i);
    struct TVisit : detail::TIgnoreAll {
      std::uint8_t* into = nullptr;
      const std::uint8_t* from = nullptr;
      std::span<const std::uint32_t> newId;
      std::size_t width = 0;
      bool extended = false;
      std::uint32_t* tooWide = nullptr;
      void block(const TBlockShape& shape, const detail::TAnimationBytes*,
                 const std::uint8_t* ids) {
        // `ids` points into the object's own span; the same offset from `into` reaches that ID in
        // the copy.
        std::uint8_t* const at = into + (ids - from);
        const std::uint64_t count = shape.spriteCount();
        for (std::uint64_t k = 0; k < count; ++k) {
          const std::uint32_t id = idAt(ids, k, extended);
          // Transparent 0s stay 0.
          if (id == 0) continue;
          // IDs past the end of newId become 0.
          const std::uint32_t moved = id < newId.size() ? newId[id] : 0;
          // In a 16-bit file such an ID is left as it was and only the first is kept for the
          // reason; the walk goes on.
          if (!extended && moved > 0xFFFF) {
            if (*tooWide == 0) *tooWide = moved;
            continue;
          }
          // Written low byte first, `width` bytes.
          std::uint8_t* const place = at + width * static_cast<std::size_t>(k);
          for (std::size_t b = 0; b < width; ++b)
            place[b] = static_cast<std::uint8_t>(moved >> 8 * b);
        }
      }
    } visit;
    visit.into = bytes.data() + objectAt;
    visit.from = object.data();
    visit.newId = newId;
    visit.width = width;
    visit.extended = extended;
    visit.tooWide = &tooWide;
    TCursor in{object.data(), object.size(), 0};
    TWalkFailure failure;
    (void)detail::walkObject(in, file.layout(), file.categoryOf(i), visit, failure);
    objectAt += object.size();
  }
  // `out` is not touched on either failure.
  if (tooWide != 0) {
    reason = "sprite " + std::to_string(tooWide) + " does not fit the file's 16-bit sprite IDs";
    return false;
  }
  TObjectFile renumbered;
  TObjectReadError error;
  // Reading the changed bytes back builds the new file's object and reference tables from them.
  if (!readObjectBytes(std::move(bytes), file.layout(), renumbered, error)) {
    reason = error.text();
    return false;
  }
  out = std::move(renumbered);
  return true;
}

// `reference` counts every ID, 0s included, so its values match TSpriteUsage's.
std::vector<std::uint32_t> referencesBeyond(const TObjectFile& file, std::uint32_t spriteCount) {
  std::vector<std::uint32_t> beyond;
  std::uint32_t reference = 0;
  const bool extended = file.layout().extended;
  forEachBlock(file, [&](const TBlockShape& shape, const std::uint8_t* ids) {
    const std::uint64_t count = shape.spriteCount();
    for (std::uint64_t i = 0; i < count; ++i, ++reference) {
      // An ID equal to spriteCount is inside; 0 is never beyond.
      if (idAt(ids, i, extended) > spriteCount) beyond.push_back(reference);
    }
  });
  return beyond;
}

TSpriteUsage::TSpriteUsage(const TObjectFile& file, std::uint32_t spriteCount)
    : FSpriteCount(spriteCount) {
  // The one pass: every reference's sprite ID, in file order.
  std::vector<std::uint32_t> sprites;
  sprites.reserve(static_cast<std::size_t>(file.referenceCount()));
  const bool extended = file.layout().extended;
  forEachBlock(file, [&](const TBlockShape& shape, const std::uint8_t* ids) {
    const std::uint64_t count = shape.spriteCount();
    for (std::uint64_t i = 0; i < count; ++i) sprites.push_back(idAt(ids, i, extended));
  });

  // Then a counting sort of the references by sprite.
  FStart.assign(std::size_t{spriteCount} + 2, 0);
  // Counts references to sprites 1 .. spriteCount, the size FReferences needs.
  std::size_t within = 0;
  for (const std::uint32_t id : sprites) {
    FSummary.highestId = std::max(FSummary.highestId, id);
    if (id == 0) {
      ++FSummary.transparent;
    } else if (id <= spriteCount) {
      // Sprite id is counted one slot up, so that after the running sum FStart[id] is where its
      // references start.
      ++FStart[id + 1];
      ++within;
    }
  }
  FSummary.references = sprites.size();
  for (std::uint32_t s = 1; s <= spriteCount; ++s) {
    // A sprite whose count is 0 has no references.
    if (FStart[std::size_t{s} + 1] == 0) ++FUnused;
  }
  // FStart[s] becomes where sprite s's references start; placing them moves it to where they
  // end, which is where the next sprite's start, so one shift puts it back.
  for (std::size_t s = 1; s < FStart.size(); ++s) FStart[s] += FStart[s - 1];
  FReferences.resize(within);
  for (std::size_t r = 0; r < sprites.size(); ++r) {
    const std::uint32_t id = sprites[r];
    if (id == 0) continue;
    if (id <= spriteCount) {
      // References are placed in increasing r, so each sprite's slice keeps file order.
      FReferences[FStart[id]++] = static_cast<std::uint32_t>(r);
    } else {
      FBeyond.push_back(static_cast<std::uint32_t>(r));
    }
  }
  // With spriteCount 2 and sprites 1, 1, 2, FStart goes [0,0,2,1], summed [0,0,2,3], placed
  // [0,2,3,3], shifted back [0,0,2,3].
  for (std::size_t s = FStart.size() - 1; s > 0; --s) FStart[s] = FStart[s - 1];
}

std::span<const std::uint32_t> TSpriteUsage::referencesTo(std::uint32_t sprite) const noexcept {
  // 0 and sprites above the count give an empty span, also for a default-built usage.
  if (sprite == 0 || sprite > FSpriteCount) return {};
  return {FReferences.data() + FStart[sprite], FReferences.data() + FStart[sprite + 1]};
}

// Each use walks its object again through referenceAt, so `file` must be the one the usage was
// built from.
std::vector<TSpriteUse> TSpriteUsage::usesOf(const TObjectFile& file, std::uint32_t sprite) const {
  std::vector<TSpriteUse> uses;
  for (const std::uint32_t reference : referencesTo(sprite)) {
    uses.push_back(referenceAt(file, reference).use);
  }
  return uses;
}

std::vector<std::uint32_t> TSpriteUsage::unused() const {
  std::vector<std::uint32_t> sprites;
  sprites.reserve(FUnused);
  for (std::uint32_t s = 1; s <= FSpriteCount; ++s) {
    // Equal bounds mean no references.
    if (FStart[s] == FStart[s + 1]) sprites.push_back(s);
  }
  return sprites;
}

std::size_t TSpriteUsage::memoryBytes() const noexcept {
  // Capacities count reserved slots as well as used ones.
  return sizeof *this +
         (FStart.capacity() + FReferences.capacity() + FBeyond.capacity()) * sizeof(std::uint32_t);
}

}  // namespace tess::objects
