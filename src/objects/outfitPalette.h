#pragma once

// The colours the objects window offers for an outfit's head, body, legs and feet: a grid of
// this program's own design, 7 lines of 19 colours. The first column is grey, from white at the
// top to black at the bottom; the other 18 are hues 20 degrees apart (red, orange, yellow, ...,
// magenta, rose), each line a step darker, from pale tints at the top through the full colours
// in the middle line to deep shades at the bottom. It is not the client's palette; any other
// colour can be chosen besides.

#include <array>
#include <cstddef>

#include "bitmap/TColor32.h"

namespace tess::objects {

inline constexpr int kPaletteColumns = 19;  // grey, then 18 hues
inline constexpr int kPaletteLines = 7;
inline constexpr std::size_t kOutfitPaletteSize = std::size_t{kPaletteColumns} * kPaletteLines;

// Every colour of the grid, opaque, line by line: index = line * kPaletteColumns + column.
[[nodiscard]] const std::array<TColor32, kOutfitPaletteSize>& outfitPalette() noexcept;
[[nodiscard]] inline TColor32 paletteColour(int line, int column) noexcept {
  return outfitPalette()[static_cast<std::size_t>(line * kPaletteColumns + column)];
}

// An opaque colour of hue `hue` (degrees, 0 red, 120 green, 240 blue), saturation and
// lightness from 0 to 1 (HSL).
[[nodiscard]] TColor32 hslColour(double hue, double saturation, double lightness) noexcept;

}  // namespace tess::objects
