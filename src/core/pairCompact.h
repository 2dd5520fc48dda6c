#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "objects/objectFile.h"
#include "sprite/TSpriteFile.h"

namespace tess {

// Which sprites a compacted pair keeps, and where each old sprite went.
struct TCompactPlan {
  // Old sprite ID -> new ID (index 0 unused; 0 for a sprite that goes). With dedupe, a sprite
  // whose pixels equal a kept sprite's of lower ID maps to that one's new ID.
  std::vector<std::uint32_t> newId;
  // The kept old IDs, ascending: new ID k is kept[k - 1].
  std::vector<std::uint32_t> kept;
  std::size_t unused = 0;      // sprites no object draws
  std::size_t duplicates = 0;  // drawn, but equal to a kept sprite of lower ID
};

// The plan for `sprites` beside `objects`: every sprite an object draws stays, in its old order,
// numbered densely; with `dedupe`, of sprites with equal pixels only the lowest drawn ID stays.
// Object sprite IDs beyond the sprite file are left to the caller to refuse (pairProblems).
[[nodiscard]] TCompactPlan planCompaction(const TSpriteFile& sprites,
                                          const objects::TObjectFile& objects, bool dedupe);

// The objects with every sprite ID moved as `plan` says (0 stays 0), every other byte as it was.
// False with the reason when a new ID does not fit the file's sprite IDs.
[[nodiscard]] bool renumberObjects(const objects::TObjectFile& objects, const TCompactPlan& plan,
                                   objects::TObjectFile& out, std::string& reason);

// Leaves in `sprites` only the kept ones, in order, with their new IDs. Untouched records stay
// untouched, so a save copies them.
void keepPlanned(TSpriteFile& sprites, const TCompactPlan& plan);

// Copies of the kept sprites, numbered as `plan` says, for a file of their own. A copy shares its
// source's record, so it costs a few words; an image of the source's own is copied.
[[nodiscard]] std::vector<std::unique_ptr<TSprite>> keptCopies(const TSpriteFile& sprites,
                                                               const TCompactPlan& plan);

// What a compacted pair holds, for the report.
struct TCompaction {
  TCompactPlan plan;
  std::size_t spritesBefore = 0;
  std::size_t objects = 0;
  // False when it failed before writing (nothing drawn, an object unread) or while writing.
  bool written = false;
};
// Writes `sprites` and `objects` as a new compacted pair at `spritePath` and `objectPath` (see
// savePair: checked, both or neither), leaving `sprites` as they are. False with the reason, and
// nothing written, when no object draws a sprite (plan.kept empty), an object does not read
// (objects 0) or the write fails.
[[nodiscard]] bool saveCompactedPair(const TSpriteFile& sprites,
                                     const objects::TObjectFile& objects, bool dedupe,
                                     const std::string& spritePath, std::int32_t signature,
                                     TSprLayout layout, TSprSavedAlpha alpha,
                                     const std::string& objectPath,
                                     const std::vector<TonLoadSprite>& progress,
                                     TCompaction& result, std::string& reason);

}  // namespace tess
