/*
 * Compacts a sprite file together with its object file. It drops sprites no object draws and, with
 * dedupe, folds drawn sprites of equal pixels into the lowest such ID. The remaining sprites are
 * numbered densely and the object sprite IDs are moved to match. planCompaction decides
 * everything; renumberObjects, keepPlanned and keptCopies apply its newId and kept lists to the
 * objects and the sprites. saveCompactedPair plans, renumbers and copies into a fresh TSpriteFile,
 * then hands both to savePair, so the caller's sprites are not modified.
 */
#include "core/pairCompact.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "core/objectPair.h"
#include "core/spriteAnalysis.h"
#include "objects/spriteUsage.h"

namespace tess {

TCompactPlan planCompaction(const TSpriteFile& sprites, const objects::TObjectFile& objects,
                            bool dedupe) {
  const auto count = static_cast<std::uint32_t>(sprites.Sprites.size());
  // The usage index spans exactly the sprite file's count.
  const objects::TSpriteUsage usage(objects, count);
  // Each sprite's stand-in: itself, or with dedupe the lowest drawn sprite of equal pixels.
  std::vector<std::uint32_t> standIn(std::size_t{count} + 1);
  // Slot 0 stays 0 because sprite IDs start at 1.
  for (std::uint32_t id = 1; id <= count; ++id) standIn[id] = id;
  TCompactPlan plan;
  if (dedupe) {
    // Sprites nothing draws go anyway: only the drawn ones are looked at.
    std::vector<bool> drawn(count, false);
    for (std::uint32_t id = 1; id <= count; ++id) drawn[id - 1] = usage.used(id);
    for (const std::vector<std::int32_t>& group : findDuplicates(sprites.Sprites, drawn)) {
      const auto lowest = static_cast<std::uint32_t>(group.front());
      for (const std::int32_t member : group) {
        const auto id = static_cast<std::uint32_t>(member);
        if (id != lowest) standIn[id] = lowest;
      }
    }
  }
  plan.newId.assign(std::size_t{count} + 1, 0);
  // Example: sprites 1 to 5, where 2 is undrawn and 4 duplicates 1. This gives kept [1,3,5] with
  // newId 1→1, 3→2 and 5→3, plus unused 1 and duplicates 1; 2 keeps newId 0.
  for (std::uint32_t id = 1; id <= count; ++id) {
    if (!usage.used(id)) {
      ++plan.unused;
    } else if (standIn[id] != id) {
      ++plan.duplicates;
    } else {
      plan.kept.push_back(id);
      plan.newId[id] = static_cast<std::uint32_t>(plan.kept.size());
    }
  }
  // Stand-ins have lower IDs, so they are numbered by now.
  for (std::uint32_t id = 1; id <= count; ++id) {
    if (usage.used(id) && standIn[id] != id) plan.newId[id] = plan.newId[standIn[id]];
  }
  return plan;
}

bool renumberObjects(const objects::TObjectFile& objects, const TCompactPlan& plan,
                     objects::TObjectFile& out, std::string& reason) {
  return objects::renumberSprites(objects, plan.newId, out, reason);
}

void keepPlanned(TSpriteFile& sprites, const TCompactPlan& plan) {
  std::vector<std::unique_ptr<TSprite>> kept;
  kept.reserve(plan.kept.size());
  for (const std::uint32_t id : plan.kept) {
    // Sprites[id - 1] holds sprite `id`; moving it out leaves a null slot, but the whole vector is
    // replaced below.
    std::unique_ptr<TSprite>& sprite = sprites.Sprites[id - 1];
    // The new ID is the sprite's position in `kept`, counted from 1, matching plan.newId.
    sprite->setID(static_cast<std::int32_t>(kept.size() + 1));
    kept.push_back(std::move(sprite));
  }
  sprites.Sprites = std::move(kept);
}

std::vector<std::unique_ptr<TSprite>> keptCopies(const TSpriteFile& sprites,
                                                 const TCompactPlan& plan) {
  std::vector<std::unique_ptr<TSprite>> copies;
  copies.reserve(plan.kept.size());
  for (const std::uint32_t id : plan.kept) {
    const TSprite& source = *sprites.Sprites[id - 1];
    auto copy = std::make_unique<TSprite>();
    copy->setID(static_cast<std::int32_t>(copies.size() + 1));
    copy->isDUmmy = source.isDUmmy;
    // The record is shared, while an image is copied pixel by pixel into a bitmap of its own; a
    // sprite with neither gets a copy holding only its ID and dummy flag.
    if (TRecordRef record = source.record()) {
      copy->setRecord(std::move(record));
    } else if (const std::shared_ptr<const TBitmap32> image = source.image()) {
      auto pixels = std::make_shared<TBitmap32>();
      pixels->SetSizeForOverwrite(image->Width(), image->Height());
      std::copy_n(image->FBits(), image->pixelCount(), pixels->FBits());
      copy->setImage(std::move(pixels));
    }
    copies.push_back(std::move(copy));
  }
  return copies;
}

bool saveCompactedPair(const TSpriteFile& sprites, const objects::TObjectFile& objects, bool dedupe,
                       const std::string& spritePath, std::int32_t signature, TSprLayout layout,
                       TSprSavedAlpha alpha, const std::string& objectPath,
                       const std::vector<TonLoadSprite>& progress, TCompaction& result,
                       std::string& reason) {
  result = TCompaction{};
  result.spritesBefore = sprites.Sprites.size();
  result.plan = planCompaction(sprites, objects, dedupe);
  // An empty plan stops here, before anything is renumbered or written.
  if (result.plan.kept.empty()) {
    reason = "no object draws a sprite, and a sprite file needs one at least";
    return false;
  }
  objects::TObjectFile moved;
  if (!renumberObjects(objects, result.plan, moved, reason)) return false;
  result.objects = moved.size();
  // The new file takes the source's host and the caller's signature and progress handlers, and
  // holds only the copies, so `sprites` is untouched.
  TSpriteFile compacted(sprites.host());
  compacted.loaded = true;
  compacted.signature = signature;
  compacted.Sprites = keptCopies(sprites, result.plan);
  compacted.onLoadSprite = progress;
  // savePair gets no watch; `result.objects` is already set even if this write fails.
  result.written =
      savePair(compacted, spritePath, signature, layout, alpha, moved, objectPath, reason);
  return result.written;
}

}  // namespace tess
