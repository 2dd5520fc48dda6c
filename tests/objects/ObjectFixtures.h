#pragma once

// Small objects and files for the object tests, made with the program's own writer.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "objects/objectFile.h"
#include "objects/objectLayout.h"
#include "objects/objectTypes.h"

namespace tess::testing {

using objects::TObject;
using objects::TObjectCategory;
using objects::TObjectLayout;
using objects::TProperty;

inline objects::TObjectProperty flag(TProperty property) { return {property, {}, {}}; }
inline objects::TObjectProperty with(TProperty property, std::uint16_t a, std::uint16_t b = 0) {
  return {property, {a, b}, {}};
}
inline objects::TObjectProperty market(std::uint16_t category, std::uint16_t tradeAs,
                                       std::uint16_t showAs, std::string name,
                                       std::uint16_t professions, std::uint16_t level) {
  return {TProperty::Market, {category, tradeAs, showAs, professions, level}, std::move(name)};
}

// A block of the given sizes whose sprite IDs count up from `firstSprite`, with an animation
// when the layout stores one for it.
inline objects::TSpriteBlock block(const TObjectLayout& layout, objects::TBlockShape shape,
                                   std::uint32_t firstSprite) {
  objects::TSpriteBlock result;
  if (!layout.hasPatternZ()) shape.patternZ = 1;
  if (!shape.storesExactSize()) shape.exactSize = 32;
  result.shape = shape;
  for (std::uint64_t i = 0; i < shape.spriteCount(); ++i) {
    result.sprites.push_back(firstSprite + static_cast<std::uint32_t>(i));
  }
  if (layout.frameDurations && shape.frames > 1) {
    objects::TAnimation animation;
    animation.mode = 1;
    animation.loops = -1;
    animation.start = -1;
    for (std::uint32_t f = 0; f < shape.frames; ++f)
      animation.durations.push_back({100 + f, 200 + f});
    result.animation = animation;
  }
  return result;
}

// An object of `category` and `id` with one block, or, for an outfit of a layout with frame
// groups, an idle and a moving group.
inline TObject object(const TObjectLayout& layout, TObjectCategory category, std::uint32_t id,
                      std::vector<objects::TObjectProperty> properties, objects::TBlockShape shape,
                      std::uint32_t firstSprite) {
  TObject result;
  result.category = category;
  result.id = id;
  result.properties = std::move(properties);
  result.grouped = category == TObjectCategory::Outfit && layout.frameGroups;
  result.groups.push_back({0, block(layout, shape, firstSprite)});
  if (result.grouped) {
    objects::TBlockShape moving = shape;
    moving.frames = 3;
    result.groups.push_back({1, block(layout, moving, firstSprite + 1000)});
  }
  return result;
}

// Every layout of `family`.
inline std::vector<TObjectLayout> layoutsOf(objects::TObjectFamily family) {
  std::vector<TObjectLayout> layouts;
  for (int options = 0; options < 8; ++options) {
    layouts.push_back({family, (options & 1) != 0, (options & 2) != 0, (options & 4) != 0});
  }
  return layouts;
}

inline std::string testDataFile(const std::string& name) {
  return std::string(TESS_TESTDATA_DIR) + "/dat/" + name;
}

}  // namespace tess::testing
