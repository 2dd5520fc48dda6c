#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "objects/objectConvert.h"
#include "objects/objectFile.h"
#include "sprite/TSpriteFile.h"

namespace tess {

// Objects of another pair brought into this one: each chosen object becomes a new object after
// the last of its category, drawing sprites appended to the sprite file, or sprites already there
// whose pixels are the same.

// The chosen objects' IDs, per category (in kObjectCategories order).
using TObjectChoice = std::array<std::vector<std::uint32_t>, objects::kObjectCategoryCount>;

struct TObjectImport {
  // The new objects, in file order, as the target's layout holds them, with their new IDs and
  // the target's sprite IDs.
  std::vector<objects::TObject> objects;
  // The source's sprite IDs to append, in order: the first becomes the target's count + 1.
  std::vector<std::uint32_t> appended;
  // Sprites the objects draw that the target had already (equal pixels), counted once each.
  std::size_t reused = 0;
  // What the target's layout lacks of the objects.
  objects::TConversionReport report;
};

// Plans bringing the `chosen` objects of `from` (drawing `fromSprites`) into `target` (beside
// `targetSprites`). False with the reason when a chosen ID is not in `from`, an object names a
// sprite its file lacks, or the target's layout cannot hold an object.
[[nodiscard]] bool planObjectImport(const TSpriteFile& targetSprites,
                                    const objects::TObjectFile& target,
                                    const TSpriteFile& fromSprites,
                                    const objects::TObjectFile& from, const TObjectChoice& chosen,
                                    TObjectImport& plan, std::string& reason);

// The target's objects with the new ones after the last of each category. False with the reason
// when the file cannot be made (a sprite ID the layout cannot hold, too many objects).
[[nodiscard]] bool withImportedObjects(const objects::TObjectFile& target,
                                       const TObjectImport& plan, objects::TObjectFile& out,
                                       std::string& reason);

// Copies of the source's sprites the plan appends, with their IDs in the target.
[[nodiscard]] std::vector<std::unique_ptr<TSprite>> importedSprites(const TSpriteFile& fromSprites,
                                                                    const TObjectImport& plan,
                                                                    std::int32_t firstId);

}  // namespace tess
