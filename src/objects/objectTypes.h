#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "objects/objectProperties.h"

namespace tess::objects {

// The four kinds of objects, in the order the file holds them.
enum class TObjectCategory : std::uint8_t { Item, Outfit, Effect, Missile };
inline constexpr std::size_t kObjectCategoryCount = 4;
inline constexpr std::array<TObjectCategory, kObjectCategoryCount> kObjectCategories = {
    TObjectCategory::Item, TObjectCategory::Outfit, TObjectCategory::Effect,
    TObjectCategory::Missile};

// "item", "outfit", "effect", "missile".
[[nodiscard]] std::string_view categoryName(TObjectCategory category) noexcept;
// The category of that name, singular or plural ("items"); none for any other text.
[[nodiscard]] std::optional<TObjectCategory> categoryNamed(std::string_view name) noexcept;
// The first ID of the category: 100 for items, 1 for the others.
[[nodiscard]] constexpr std::uint32_t firstIdOf(TObjectCategory category) noexcept {
  return category == TObjectCategory::Item ? 100 : 1;
}

// One property of an object, decoded.
struct TObjectProperty {
  TProperty property = TProperty::Ground;
  // The payload's numbers in file order (payloadNumbers of its payload; the rest 0).
  std::array<std::uint16_t, 5> values{};
  // The market name as stored (Latin-1); empty for every other property.
  std::string text;

  friend bool operator==(const TObjectProperty&, const TObjectProperty&) = default;
};

// A duration of one animation frame, in milliseconds.
struct TFrameDuration {
  std::uint32_t minimum = 0;
  std::uint32_t maximum = 0;

  friend bool operator==(const TFrameDuration&, const TFrameDuration&) = default;
};

// How an animated sprite block plays, where the layout stores it.
struct TAnimation {
  std::uint8_t mode = 0;                  // 0 asynchronous, 1 synchronous
  std::int32_t loops = 0;                 // 0 for ever, -1 ping-pong, n > 0 that many times
  std::int8_t start = 0;                  // the first frame, -1 a random one
  std::vector<TFrameDuration> durations;  // one per frame

  friend bool operator==(const TAnimation&, const TAnimation&) = default;
};

// The sizes of a sprite block, as its header gives them.
struct TBlockShape {
  std::uint8_t width = 1;  // in 32-pixel tiles
  std::uint8_t height = 1;
  std::uint8_t exactSize = 32;  // stored only when width or height is above 1
  std::uint8_t layers = 1;
  std::uint8_t patternX = 1;
  std::uint8_t patternY = 1;
  std::uint8_t patternZ = 1;  // not stored in the 7.10-7.50 family
  std::uint8_t frames = 1;

  // How many sprite IDs the block holds: up to 255^7.
  constexpr std::uint64_t spriteCount() const noexcept {
    return std::uint64_t{width} * height * layers * patternX * patternY * patternZ * frames;
  }
  constexpr bool storesExactSize() const noexcept { return width > 1 || height > 1; }

  friend bool operator==(const TBlockShape&, const TBlockShape&) = default;
};

// Where one sprite of a block stands: which frame, pattern, layer and tile.
struct TSpritePlace {
  std::uint8_t frame = 0;
  std::uint8_t x = 0;  // pattern X
  std::uint8_t y = 0;
  std::uint8_t z = 0;
  std::uint8_t layer = 0;
  std::uint8_t w = 0;  // tile (0, 0) is the bottom-right one
  std::uint8_t h = 0;

  friend bool operator==(const TSpritePlace&, const TSpritePlace&) = default;
};

// The index of `place` in its block's sprite IDs, and back.
[[nodiscard]] std::uint64_t spriteIndex(const TBlockShape& shape,
                                        const TSpritePlace& place) noexcept;
[[nodiscard]] TSpritePlace spritePlace(const TBlockShape& shape, std::uint64_t index) noexcept;

// One sprite block: its shape, its animation where the layout stores one, and its sprite IDs
// (0 is a transparent tile).
struct TSpriteBlock {
  TBlockShape shape;
  std::optional<TAnimation> animation;
  std::vector<std::uint32_t> sprites;

  friend bool operator==(const TSpriteBlock&, const TSpriteBlock&) = default;
};

// A frame group of an outfit: 0 idle, 1 moving. An object without frame groups has one, of
// type 0.
struct TFrameGroup {
  std::uint8_t type = 0;
  TSpriteBlock block;

  friend bool operator==(const TFrameGroup&, const TFrameGroup&) = default;
};

// One object, decoded: what an editor works on. The file keeps the bytes; this is made from
// them on demand and turned back into bytes when it changes.
struct TObject {
  TObjectCategory category = TObjectCategory::Item;
  std::uint32_t id = 0;
  // In the order the file lists them.
  std::vector<TObjectProperty> properties;
  // The texture is a list of frame groups (an outfit of a layout with frame groups), else one
  // sprite block, kept as the only entry of `groups`.
  bool grouped = false;
  std::vector<TFrameGroup> groups;

  // The first property of this kind, or nullptr.
  const TObjectProperty* find(TProperty property) const noexcept;

  friend bool operator==(const TObject&, const TObject&) = default;
};

// "item 100", "outfit 3".
[[nodiscard]] std::string objectName(TObjectCategory category, std::uint32_t id);

}  // namespace tess::objects
