/*
 * Moves one object, or a whole object file, from one layout's family to another's. Properties are
 * carried by name, and numbers the target does not store are zeroed. Frame groups and frame
 * durations are made or dropped to match the target. Every finding goes into a local report that
 * is merged into the caller's only when the conversion succeeds, so a refused conversion leaves
 * the report as it was.
 */
#include "objects/objectConvert.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace tess::objects {

namespace {

std::size_t numbersIn(TObjectFamily family, TProperty property) {
  const std::optional<TPropertyInfo> info = propertyIn(family, property);
  // 0 for a property the family lacks, so every one of its numbers counts as not kept.
  return info ? payloadNumbers(info->payload) : 0;
}

// The block as a layout with or without frame durations holds it.
void moveDurations(TSpriteBlock& block, const TObjectLayout& to, TConversionReport& report) {
  const bool animated = block.shape.frames > 1;
  if (!to.frameDurations || !animated) {
    // Only animated blocks count. A single-frame block's animation goes without a report.
    if (block.animation && animated) ++report.droppedDurations;
    block.animation.reset();
    return;
  }
  // An animated block that already has durations keeps them as they are when the target stores
  // durations.
  if (block.animation) return;
  // The plainest animation: each frame in turn, for ever, from the first.
  TAnimation animation;
  // A default-constructed TAnimation, with kDefaultFrameMs as both minimum and maximum for every
  // frame.
  animation.durations.assign(block.shape.frames, {kDefaultFrameMs, kDefaultFrameMs});
  block.animation = std::move(animation);
  ++report.madeDurations;
}

}  // namespace

void TConversionReport::add(const TConversionReport& other) {
  // Counts are summed by name, so a property dropped from 3 objects in one report and 2 in another
  // reads 5.
  for (const auto& [name, count] : other.droppedProperties) droppedProperties[name] += count;
  for (const auto& [name, count] : other.droppedValues) droppedValues[name] += count;
  droppedIdleGroups += other.droppedIdleGroups;
  droppedDurations += other.droppedDurations;
  madeDurations += other.madeDurations;
  madeGroups += other.madeGroups;
}

bool convertObject(const TObject& object, TObjectFamily from, const TObjectLayout& to, TObject& out,
                   TConversionReport& report, std::string& reason) {
  TObject result;
  result.category = object.category;
  result.id = object.id;
  // Local, so a failure below leaves `report` untouched.
  TConversionReport found;
  for (const TObjectProperty& property : object.properties) {
    const std::string name(propertyName(property.property));
    if (!propertyIn(to.family, property.property)) {
      ++found.droppedProperties[name];
      continue;
    }
    TObjectProperty moved = property;
    const std::size_t kept = numbersIn(to.family, property.property);
    const std::size_t had = numbersIn(from, property.property);
    bool lost = false;
    // A number counts as lost only if the source family stored it and it was not 0. With 2 numbers
    // in the source and 1 in the target, a nonzero second value adds one to droppedValues.
    for (std::size_t i = kept; i < moved.values.size(); ++i) {
      if (i < had && moved.values[i] != 0) lost = true;
      moved.values[i] = 0;
    }
    if (lost) ++found.droppedValues[name];
    result.properties.push_back(std::move(moved));
  }

  // Only outfits in a layout with frame groups are grouped.
  result.grouped = object.category == TObjectCategory::Outfit && to.frameGroups;
  if (result.grouped == object.grouped || object.groups.empty()) {
    result.groups = object.groups;
  } else if (result.grouped) {
    // A texture without groups is what the outfit shows while it moves.
    result.groups.push_back({1, object.groups.front().block});
    ++found.madeGroups;
  } else {
    const auto moving = std::find_if(object.groups.begin(), object.groups.end(),
                                     [](const TFrameGroup& group) { return group.type == 1; });
    // Counted unless the source had exactly one group and it was the moving one (type 1). Without
    // a moving group the first group is kept.
    if (moving == object.groups.end() || object.groups.size() > 1) ++found.droppedIdleGroups;
    result.groups.push_back(
        {0, (moving != object.groups.end() ? *moving : object.groups.front()).block});
  }

  for (TFrameGroup& group : result.groups) {
    if (!to.hasPatternZ()) {
      if (group.block.shape.patternZ > 1) {
        reason = objectName(object.category, object.id) + ": pattern Z of " +
                 std::to_string(group.block.shape.patternZ) + ", which the " +
                 std::string(familyName(to.family)) + " family does not store";
        return false;
      }
      // A block of no sprites may say 0; the family reads it back as 1.
      if (group.block.shape.patternZ != 1) ++found.droppedValues["patternZ"];
      group.block.shape.patternZ = 1;
    }
    moveDurations(group.block, to, found);
  }
  out = std::move(result);
  report.add(found);
  return true;
}

std::uint64_t wideSpriteReferences(const TObjectFile& file) {
  std::uint64_t wide = 0;
  TObject object;
  std::string reason;
  for (std::size_t i = 0; i < file.size(); ++i) {
    // Objects that do not decode are skipped, and `object` then keeps the last one that did.
    if (!file.decode(i, object, reason)) continue;
    for (const TFrameGroup& group : object.groups) {
      wide += static_cast<std::uint64_t>(
          std::count_if(group.block.sprites.begin(), group.block.sprites.end(),
                        [](std::uint32_t sprite) { return sprite > 0xFFFF; }));
    }
  }
  return wide;
}

bool convertObjectFile(const TObjectFile& file, std::uint32_t signature, const TObjectLayout& to,
                       TObjectFile& out, TConversionReport& report, std::string& reason) {
  // Checked across the whole file before any object is converted, so the reason gives the full
  // count.
  if (!to.extended && file.layout().extended) {
    const std::uint64_t wide = wideSpriteReferences(file);
    if (wide > 0) {
      reason = std::to_string(wide) +
               (wide == 1 ? " sprite reference names" : " sprite references name") +
               " an ID above 65,535, which the target's 16-bit sprite IDs cannot hold";
      return false;
    }
  }
  std::vector<TObject> converted;
  converted.reserve(file.size());
  TConversionReport found;
  TObject object;
  for (std::size_t i = 0; i < file.size(); ++i) {
    // decode fills `reason`, which is then prefixed with the object's name.
    if (!file.decode(i, object, reason)) {
      reason = objectName(file.categoryOf(i), file.idOf(i)) + ": " + reason;
      return false;
    }
    TObject moved;
    if (!convertObject(object, file.layout().family, to, moved, found, reason)) return false;
    converted.push_back(std::move(moved));
  }
  TObjectFile result;
  // build re-reads what it encodes, so `out` only ever gets a file that reads as `to`.
  if (!TObjectFile::build(signature, to, converted, result, reason)) return false;
  out = std::move(result);
  report.add(found);
  return true;
}

}  // namespace tess::objects
