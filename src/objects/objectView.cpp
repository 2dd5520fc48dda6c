/*
 * Turns a decoded object and one view state into a picture, and checks an object's stored bytes
 * for a property. defaultView picks a first state, clampedView brings a state inside the chosen
 * group's shape, and viewPlace turns it into a sprite place on one layer. composeObject draws
 * through composeBlock, either stacking layers or tinting an outfit's layer 0 through
 * applyTemplate with the colours its layer-1 template marks. objectHasProperty walks only the
 * property list of an object's stored bytes, with a visitor that notes a match.
 */
#include "objects/objectView.h"

#include <algorithm>

#include "objects/objectParse.h"

namespace tess::objects {

namespace {

// Pattern X 2 is south in an outfit's north, east, south, west order.
constexpr std::uint8_t kSouth = 2;

// Gives the last position below `count`; a count of 0 gives 0 rather than letting count - 1 wrap
// round to 255.
std::uint8_t clampTo(std::uint8_t value, std::uint8_t count) noexcept {
  return count == 0 ? 0 : std::min<std::uint8_t>(value, static_cast<std::uint8_t>(count - 1));
}

std::uint8_t channel(TColor32 colour, int shift) noexcept {
  return static_cast<std::uint8_t>(colour >> shift);
}

// Each colour channel becomes x * c / 255, rounded down, and pixel's alpha stays: channel 200 by
// 128 gives 25600 / 255 = 100.
TColor32 multiplied(TColor32 pixel, TColor32 by) noexcept {
  const auto times = [&](int shift) {
    return static_cast<TColor32>(channel(pixel, shift) * channel(by, shift) / 255) << shift;
  };
  return (pixel & 0xFF000000u) | times(16) | times(8) | times(0);
}

// Layer-by-layer drawing of a block: each layer over the ones before it.
bool composeLayers(const TSpriteBlock& block, const TObjectView& view, std::uint8_t layers,
                   const TSpriteImage& spriteImage, TBitmap32& picture) {
  // Layer 0 must draw or the whole picture fails; a later layer that does not draw is skipped, and
  // what is drawn so far stays.
  if (!composeBlock(block, viewPlace(view, 0), spriteImage, picture)) return false;
  for (std::uint8_t layer = 1; layer < layers; ++layer) {
    TBitmap32 over;
    if (!composeBlock(block, viewPlace(view, layer), spriteImage, over)) continue;
    TColor32* const to = picture.FBits();
    const TColor32* const from = over.FBits();
    // A pixel of the upper layer with any nonzero alpha replaces the one below whole; partial
    // alpha is not blended.
    for (std::size_t i = 0; i < picture.pixelCount(); ++i) {
      if (AlphaOf(from[i]) != 0) to[i] = from[i];
    }
  }
  return true;
}

}  // namespace

const TSpriteBlock* viewBlock(const TObject& object, const TObjectView& view) noexcept {
  // A group past the end, including any group of an empty list, gives nullptr.
  if (view.group >= object.groups.size()) return nullptr;
  return &object.groups[view.group].block;
}

std::optional<std::size_t> groupOfType(const TObject& object, std::uint8_t type) noexcept {
  for (std::size_t g = 0; g < object.groups.size(); ++g) {
    if (object.groups[g].type == type) return g;
  }
  return std::nullopt;
}

TObjectView defaultView(const TObject& object) noexcept {
  TObjectView view;
  if (object.category != TObjectCategory::Outfit) return view;
  // An ungrouped outfit keeps group 0; a grouped one without an idle group falls back to its first
  // group.
  if (object.grouped) view.group = groupOfType(object, 0).value_or(0);
  // Only a block with exactly 4 pattern-X steps is turned south; any other count keeps 0.
  if (const TSpriteBlock* block = viewBlock(object, view); block && block->shape.patternX == 4) {
    view.x = kSouth;
  }
  return view;
}

TObjectView clampedView(const TObject& object, const TObjectView& view) noexcept {
  TObjectView kept = view;
  // Without groups there is no shape to clamp against, so frame and patterns stay as given.
  if (object.groups.empty()) {
    kept.group = 0;
    return kept;
  }
  // Group 5 of 2 groups becomes 1; then frame 9 of a 4-frame block becomes 3.
  kept.group = std::min(view.group, object.groups.size() - 1);
  const TBlockShape& shape = object.groups[kept.group].block.shape;
  kept.frame = clampTo(view.frame, shape.frames);
  kept.x = clampTo(view.x, shape.patternX);
  kept.y = clampTo(view.y, shape.patternY);
  kept.z = clampTo(view.z, shape.patternZ);
  return kept;
}

// Nothing is clamped here; a view outside the block reaches composeBlock as it is.
TSpritePlace viewPlace(const TObjectView& view, std::uint8_t layer) noexcept {
  TSpritePlace place;
  place.frame = view.frame;
  place.x = view.x;
  place.y = view.y;
  place.z = view.z;
  place.layer = layer;
  return place;
}

void applyTemplate(TBitmap32& base, const TBitmap32& templ,
                   const std::array<TColor32, kOutfitPartCount>& colours) noexcept {
  // A template of another size leaves `base` untouched.
  if (base.Width() != templ.Width() || base.Height() != templ.Height()) return;
  TColor32* const to = base.FBits();
  const TColor32* const mask = templ.FBits();
  for (std::size_t i = 0; i < base.pixelCount(); ++i) {
    const TColor32 marked = mask[i];
    // Pixels clear in either the template or the base are skipped, so tinting never puts colour
    // where layer 0 shows none.
    if (AlphaOf(marked) == 0 || AlphaOf(to[i]) == 0) continue;
    // Only the colour channels tell a part: a template drawn with partial alpha still marks it.
    const TColor32 rgb = marked | 0xFF000000u;
    // The first part whose colour matches tints the pixel; no match leaves it as it was.
    for (std::size_t part = 0; part < kOutfitPartCount; ++part) {
      if (rgb == kTemplateColours[part]) {
        to[i] = multiplied(to[i], colours[part]);
        break;
      }
    }
  }
}

bool composeObject(const TObject& object, const TObjectView& view, const TSpriteImage& spriteImage,
                   TBitmap32& picture) {
  // Emptied first, so every false return leaves `picture` empty.
  picture = TBitmap32();
  const TSpriteBlock* const block = viewBlock(object, view);
  if (!block) return false;
  const std::uint8_t layers = block->shape.layers;
  // Other categories and one-layer outfits stack every layer, whatever the template mode.
  if (object.category != TObjectCategory::Outfit || layers < 2) {
    return composeLayers(*block, view, layers, spriteImage, picture);
  }
  switch (view.templateMode) {
    case TTemplateMode::Off:
      return composeLayers(*block, view, 1, spriteImage, picture);
    case TTemplateMode::AsIs:
      return composeLayers(*block, view, 2, spriteImage, picture);
    case TTemplateMode::Applied: {
      // If the template layer does not draw, layer 0 is kept untinted and the result is still
      // true.
      if (!composeLayers(*block, view, 1, spriteImage, picture)) return false;
      TBitmap32 templ;
      if (composeBlock(*block, viewPlace(view, 1), spriteImage, templ)) {
        applyTemplate(picture, templ, view.colours);
      }
      return true;
    }
  }
  // Reached only by a templateMode value outside the three named ones.
  return false;
}

namespace {

struct TFindProperty : detail::TIgnoreAll {
  TProperty wanted;
  bool found = false;
  // Only the property's kind is compared; its payload is not read, and the walk goes on after a
  // match.
  void property(const TPropertyInfo& info, const std::uint8_t*, std::size_t) {
    if (info.property == wanted) found = true;
  }
};

}  // namespace

bool objectHasProperty(const TObjectFile& file, std::size_t index, TProperty property) noexcept {
  if (index >= file.size()) return false;
  const std::span<const std::uint8_t> bytes = file.bytesOf(index);
  detail::TCursor in{bytes.data(), bytes.size(), 0};
  TFindProperty visit;
  visit.wanted = property;
  detail::TWalkFailure failure;
  // Any exception from the walk makes the answer false.
  try {
    if (!detail::walkProperties(in, file.layout(), visit, failure)) return false;
  } catch (...) {
    return false;  // only the failure's text allocates
  }
  return visit.found;
}

}  // namespace tess::objects
