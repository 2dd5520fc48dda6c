#pragma once

// An object drawn whole for one state of a view: which frame group, frame and pattern, and for
// an outfit how its colour template shows. Plain C++, built on composeBlock.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "bitmap/TBitmap32.h"
#include "objects/objectFile.h"
#include "objects/objectPicture.h"
#include "objects/objectProperties.h"
#include "objects/objectTypes.h"

namespace tess::objects {

// How an outfit's colour template (its layer 1) shows.
enum class TTemplateMode : std::uint8_t {
  Off,      // layer 0 alone
  AsIs,     // layer 1 drawn over layer 0, as it is stored
  Applied,  // layer 1 tints layer 0 with the four chosen colours and is not drawn itself
};

// The parts an outfit's template marks, in the order of the colours: yellow, red, green, blue.
enum class TOutfitPart : std::uint8_t { Head, Body, Legs, Feet };
inline constexpr std::size_t kOutfitPartCount = 4;
// The template's colour of each part, opaque: yellow, red, green, blue.
inline constexpr std::array<TColor32, kOutfitPartCount> kTemplateColours = {
    0xFFFFFF00u, 0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu};

// One state of a view of an object.
struct TObjectView {
  std::size_t group = 0;  // the frame group's position in the texture
  std::uint8_t frame = 0;
  std::uint8_t x = 0;  // pattern X: an outfit's direction (north, east, south, west)
  std::uint8_t y = 0;  // pattern Y: an outfit's addons
  std::uint8_t z = 0;  // pattern Z: an outfit's mount
  TTemplateMode templateMode = TTemplateMode::Off;
  // Head, body, legs and feet, opaque.
  std::array<TColor32, kOutfitPartCount> colours = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu,
                                                    0xFFFFFFFFu};

  friend bool operator==(const TObjectView&, const TObjectView&) = default;
};

// The block `view` shows: its group's, or nullptr for an object without groups or a group it
// lacks.
[[nodiscard]] const TSpriteBlock* viewBlock(const TObject& object,
                                            const TObjectView& view) noexcept;
// The position of the first frame group of `type` (0 idle, 1 moving), or none.
[[nodiscard]] std::optional<std::size_t> groupOfType(const TObject& object,
                                                     std::uint8_t type) noexcept;

// The picture the grid shows of an object: first frame, first pattern; an outfit faces south
// (pattern X 2 when it has 4 directions) in its idle group where it has one, its template off.
[[nodiscard]] TObjectView defaultView(const TObject& object) noexcept;
// `view` with group, frame and patterns brought inside the object's blocks (each taken to the
// last one it has); the template and colours as they are.
[[nodiscard]] TObjectView clampedView(const TObject& object, const TObjectView& view) noexcept;

// The place of `view` in its block, on `layer`.
[[nodiscard]] TSpritePlace viewPlace(const TObjectView& view, std::uint8_t layer) noexcept;

// Draws the object as `view` shows it: an outfit's layer 0, with its template (layer 1, where
// it has one) as the view's mode says; any other object's layers one over the other. False,
// with `picture` empty, where composeBlock refuses the block (or the view lies outside it).
[[nodiscard]] bool composeObject(const TObject& object, const TObjectView& view,
                                 const TSpriteImage& spriteImage, TBitmap32& picture);

// Tints `base` where `templ` (of the same size) shows one of the four template colours exactly:
// that pixel's colour channels are multiplied by the part's chosen colour (x * c / 255, rounded
// down); its alpha stays. Every other pixel stays as it is.
void applyTemplate(TBitmap32& base, const TBitmap32& templ,
                   const std::array<TColor32, kOutfitPartCount>& colours) noexcept;

// Whether the object at `index` of `file` has `property`, read from its property list without
// decoding the rest. False for an object that does not read.
[[nodiscard]] bool objectHasProperty(const TObjectFile& file, std::size_t index,
                                     TProperty property) noexcept;

}  // namespace tess::objects
