/*
 * Names object categories and converts between a block's flat sprite index and a place in it.
 * spriteIndex nests the place with frame outermost and tile width innermost, and spritePlace takes
 * the same digits back in reverse order, so for places inside the block the two undo each other.
 * Also finds a property on an object and builds an object's display name.
 */
#include "objects/objectTypes.h"

namespace tess::objects {

namespace {

constexpr std::array<std::string_view, kObjectCategoryCount> kCategoryNames = {"item", "outfit",
                                                                               "effect", "missile"};

}  // namespace

std::string_view categoryName(TObjectCategory category) noexcept {
  return kCategoryNames[static_cast<std::size_t>(category)];
}

std::optional<TObjectCategory> categoryNamed(std::string_view name) noexcept {
  for (const TObjectCategory category : kObjectCategories) {
    const std::string_view singular = categoryName(category);
    if (name == singular) return category;
    // One trailing 's' is accepted: "items" gives item, while "outfitss" is two longer than
    // "outfit" and gives none.
    if (name.size() == singular.size() + 1 && name.starts_with(singular) && name.back() == 's') {
      return category;
    }
  }
  return std::nullopt;
}

// Mixed radix with width as the fastest digit: in a 2 x 2 block of one layer, pattern and frame,
// place (w 1, h 1) gives (0 x 2 + 1) x 2 + 1 = 3.
std::uint64_t spriteIndex(const TBlockShape& shape, const TSpritePlace& place) noexcept {
  std::uint64_t index = place.frame;
  index = index * shape.patternZ + place.z;
  index = index * shape.patternY + place.y;
  index = index * shape.patternX + place.x;
  index = index * shape.layers + place.layer;
  index = index * shape.height + place.h;
  return index * shape.width + place.w;
}

TSpritePlace spritePlace(const TBlockShape& shape, std::uint64_t index) noexcept {
  TSpritePlace place;
  // Each size is at least 1 for a block that holds `index`.
  const auto take = [&index](std::uint8_t size) {
    const std::uint64_t part = index % size;
    index /= size;
    return static_cast<std::uint8_t>(part);
  };
  // An empty block returns the default place before take runs.
  if (shape.spriteCount() == 0) return place;
  place.w = take(shape.width);
  place.h = take(shape.height);
  place.layer = take(shape.layers);
  place.x = take(shape.patternX);
  place.y = take(shape.patternY);
  place.z = take(shape.patternZ);
  // What remains after the six divisions is the frame, cut to a byte.
  place.frame = static_cast<std::uint8_t>(index);
  return place;
}

// Linear scan; a property present more than once yields its first entry.
const TObjectProperty* TObject::find(TProperty property) const noexcept {
  for (const TObjectProperty& entry : properties) {
    if (entry.property == property) return &entry;
  }
  return nullptr;
}

// An item with ID 100 is "item 100".
std::string objectName(TObjectCategory category, std::uint32_t id) {
  return std::string(categoryName(category)) + " " + std::to_string(id);
}

}  // namespace tess::objects
