/*
 * Builds the grid of outfit colours once and turns HSL values into packed opaque colours.
 * makePalette fills each line with a grey in its first column and 18 hues from hslColour, each at
 * that line's saturation and lightness; outfitPalette keeps the result in a function-local static
 * built on the first call.
 */
#include "objects/outfitPalette.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace tess::objects {

namespace {

// Each line's lightness and saturation: pale tints, full colours in the middle, deep shades.
constexpr double kLightness[kPaletteLines] = {0.86, 0.74, 0.62, 0.50, 0.38, 0.26, 0.14};
// Saturation peaks at 1.0 on the middle line, where lightness is 0.50, so that line holds the
// fullest colours.
constexpr double kSaturation[kPaletteLines] = {0.70, 0.80, 0.90, 1.00, 0.90, 0.80, 0.70};

// Clamps to 0..1 before scaling, so out-of-range values give 0 or 255; lround rounds halves away
// from zero, so 0.5 gives 128.
std::uint8_t byte(double value) noexcept {
  return static_cast<std::uint8_t>(std::lround(std::clamp(value, 0.0, 1.0) * 255.0));
}

std::array<TColor32, kOutfitPaletteSize> makePalette() noexcept {
  std::array<TColor32, kOutfitPaletteSize> colours{};
  for (int line = 0; line < kPaletteLines; ++line) {
    // White at the top, black at the bottom.
    const std::uint8_t grey = byte(1.0 - static_cast<double>(line) / (kPaletteLines - 1));
    colours[static_cast<std::size_t>(line * kPaletteColumns)] = PackColor32(grey, grey, grey, 255);
    // Hues 0, 20, ..., 340 degrees fill columns 1 to 18.
    for (int hue = 0; hue < kPaletteColumns - 1; ++hue) {
      colours[static_cast<std::size_t>(line * kPaletteColumns + 1 + hue)] =
          hslColour(20.0 * hue, kSaturation[line], kLightness[line]);
    }
  }
  return colours;
}

}  // namespace

const std::array<TColor32, kOutfitPaletteSize>& outfitPalette() noexcept {
  static const std::array<TColor32, kOutfitPaletteSize> palette = makePalette();
  return palette;
}

TColor32 hslColour(double hue, double saturation, double lightness) noexcept {
  // The double fmod also brings negative hues round: -30 becomes 330, then 5.5 in 60-degree
  // sectors.
  const double h = std::fmod(std::fmod(hue, 360.0) + 360.0, 360.0) / 60.0;
  const double s = std::clamp(saturation, 0.0, 1.0);
  const double l = std::clamp(lightness, 0.0, 1.0);
  // Lightness 0.5 and saturation 1 give chroma 1; lightness 0.86 and saturation 0.7 give (1 -
  // 0.72) * 0.7 = 0.196.
  const double chroma = (1.0 - std::fabs(2.0 * l - 1.0)) * s;
  const double second = chroma * (1.0 - std::fabs(std::fmod(h, 2.0) - 1.0));
  double r = 0;
  double g = 0;
  double b = 0;
  // h stays below 6, so the default case is sector 5, magenta to red.
  switch (static_cast<int>(h)) {
    case 0:
      r = chroma;
      g = second;
      break;
    case 1:
      r = second;
      g = chroma;
      break;
    case 2:
      g = chroma;
      b = second;
      break;
    case 3:
      g = second;
      b = chroma;
      break;
    case 4:
      r = second;
      b = chroma;
      break;
    default:
      r = chroma;
      b = second;
      break;
  }
  // m lifts all three channels alike so that the mean of the highest and lowest equals the
  // lightness.
  const double m = l - chroma / 2.0;
  return PackColor32(byte(r + m), byte(g + m), byte(b + m), 255);
}

}  // namespace tess::objects
