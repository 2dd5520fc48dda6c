#include "core/pairCompact.h"

#include <memory>
#include <utility>

#include "core/spriteAnalysis.h"
#include "objects/spriteUsage.h"

namespace tess {

TCompactPlan planCompaction(const TSpriteFile& sprites, const objects::TObjectFile& objects,
                            bool dedupe) {
  const auto count = static_cast<std::uint32_t>(sprites.Sprites.size());
  const objects::TSpriteUsage usage(objects, count);
  // Each sprite's stand-in: itself, or with dedupe the lowest drawn sprite of equal pixels.
  std::vector<std::uint32_t> standIn(std::size_t{count} + 1);
  for (std::uint32_t id = 1; id <= count; ++id) standIn[id] = id;
  TCompactPlan plan;
  if (dedupe) {
    for (const std::vector<std::int32_t>& group : findDuplicates(sprites.Sprites)) {
      std::uint32_t lowest = 0;
      for (const std::int32_t member : group) {
        const auto id = static_cast<std::uint32_t>(member);
        if (!usage.used(id)) continue;
        if (lowest == 0) {
          lowest = id;
        } else {
          standIn[id] = lowest;
        }
      }
    }
  }
  plan.newId.assign(std::size_t{count} + 1, 0);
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
  std::vector<objects::TObject> moved;
  moved.reserve(objects.size());
  objects::TObject object;
  for (std::size_t i = 0; i < objects.size(); ++i) {
    if (!objects.decode(i, object, reason)) {
      reason = objects::objectName(objects.categoryOf(i), objects.idOf(i)) + ": " + reason;
      return false;
    }
    for (objects::TFrameGroup& group : object.groups) {
      for (std::uint32_t& sprite : group.block.sprites) {
        if (sprite != 0) sprite = sprite < plan.newId.size() ? plan.newId[sprite] : 0;
      }
    }
    moved.push_back(std::move(object));
  }
  return objects::TObjectFile::build(objects.header().signature, objects.layout(), moved, out,
                                     reason);
}

void keepPlanned(TSpriteFile& sprites, const TCompactPlan& plan) {
  std::vector<std::unique_ptr<TSprite>> kept;
  kept.reserve(plan.kept.size());
  for (const std::uint32_t id : plan.kept) {
    std::unique_ptr<TSprite>& sprite = sprites.Sprites[id - 1];
    sprite->setID(static_cast<std::int32_t>(kept.size() + 1));
    kept.push_back(std::move(sprite));
  }
  sprites.Sprites = std::move(kept);
}

}  // namespace tess
