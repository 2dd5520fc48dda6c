#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "bitmap/TBitmap32.h"
#include "sprite/TSprStreamWriter.h"
#include "sprite/TSprite.h"

namespace tess::testing {

// Sprites shaped like a game client's art, each drawn from nothing but its ID, so that a file of
// millions of them can be written, and any pixel of any of them checked later, without holding
// them. About one in ten is empty and one in a hundred a ground tile without a transparent pixel
// (a single run of 1024); the rest are objects: a band of rows of different widths around a
// centre, with the odd transparent hole, so that runs come in every length from 1 to 31 and a
// record takes a couple of hundred bytes on average.

inline constexpr int kArtSide = 32;

constexpr std::uint32_t artHash(std::uint32_t id, std::uint32_t salt) noexcept {
  std::uint32_t h = id * 0x9E3779B1u ^ (salt + 0x7F4A7C15u) * 0x85EBCA77u;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  h *= 0x297A2D39u;
  h ^= h >> 15;
  return h;
}

struct ArtShape {
  enum class Kind { Empty, Tile, Object };
  Kind kind = Kind::Empty;
  int top = 0;     // an object's first row
  int bottom = 0;  // and the row past its last
  int centre = 0;  // the column its rows are centred on
  int widest = 0;  // the most its rows reach out from the centre
};

constexpr ArtShape artShape(std::int32_t id) noexcept {
  const auto u = static_cast<std::uint32_t>(id);
  const std::uint32_t pick = artHash(u, 0) % 100;
  if (pick < 10) return {};
  if (pick < 11) return {ArtShape::Kind::Tile, 0, kArtSide, 0, 0};
  const int height = 3 + static_cast<int>(artHash(u, 1) % 18);
  const int top =
      static_cast<int>(artHash(u, 2) % static_cast<std::uint32_t>(kArtSide + 1 - height));
  // One object in eight is wide, for runs longer than a handful of pixels.
  const int widest = artHash(u, 3) % 8 == 0 ? 8 + static_cast<int>(artHash(u, 4) % 8)
                                            : 1 + static_cast<int>(artHash(u, 4) % 5);
  const int centre =
      widest + static_cast<int>(artHash(u, 5) % static_cast<std::uint32_t>(kArtSide - 2 * widest));
  return {ArtShape::Kind::Object, top, top + height, centre, widest};
}

constexpr TColor32 artColour(std::uint32_t id, int x, int y) noexcept {
  return 0xFF000000u |
         (artHash(id, 4096 + static_cast<std::uint32_t>(y * kArtSide + x)) & 0xFFFFFFu);
}

// How far row `y` of an object reaches out from its centre.
constexpr int artReach(std::uint32_t id, const ArtShape& shape, int y) noexcept {
  return static_cast<int>(artHash(id, 100 + static_cast<std::uint32_t>(y)) %
                          static_cast<std::uint32_t>(shape.widest + 1));
}

// The centre column has no holes, so that every row of an object has a coloured pixel: a
// sprite without one is saved as an empty one.
constexpr bool artHole(std::uint32_t id, const ArtShape& shape, int x, int y) noexcept {
  return x != shape.centre &&
         artHash(id, 1024 + static_cast<std::uint32_t>(y * kArtSide + x)) % 16 == 0;
}

// Pixel (x, y) of sprite `id` as it was written, found on its own.
constexpr TColor32 artPixel(std::int32_t id, int x, int y) noexcept {
  const auto u = static_cast<std::uint32_t>(id);
  const ArtShape shape = artShape(id);
  switch (shape.kind) {
    case ArtShape::Kind::Empty:
      return clTransparentWhite32;
    case ArtShape::Kind::Tile:
      return artColour(u, x, y);
    case ArtShape::Kind::Object:
      break;
  }
  if (y < shape.top || y >= shape.bottom) return clTransparentWhite32;
  if (std::abs(x - shape.centre) > artReach(u, shape, y)) return clTransparentWhite32;
  return artHole(u, shape, x, y) ? clTransparentWhite32 : artColour(u, x, y);
}

// All 1024 pixels of sprite `id`, visiting only the coloured rows: the file's writer and the
// checks of whole images draw millions of these.
inline void drawArt(std::int32_t id, TColor32* pixels) noexcept {
  const auto u = static_cast<std::uint32_t>(id);
  const ArtShape shape = artShape(id);
  for (int i = 0; i < kArtSide * kArtSide; ++i) pixels[i] = clTransparentWhite32;
  if (shape.kind == ArtShape::Kind::Empty) return;
  if (shape.kind == ArtShape::Kind::Tile) {
    for (int y = 0; y < kArtSide; ++y) {
      for (int x = 0; x < kArtSide; ++x) pixels[y * kArtSide + x] = artColour(u, x, y);
    }
    return;
  }
  for (int y = shape.top; y < shape.bottom; ++y) {
    const int reach = artReach(u, shape, y);
    for (int x = shape.centre - reach; x <= shape.centre + reach; ++x) {
      if (!artHole(u, shape, x, y)) pixels[y * kArtSide + x] = artColour(u, x, y);
    }
  }
}

// What an edit of sprite `id` does to its pixels: paints one whole row and clears one column,
// so that the edited image gains and loses coloured pixels and its runs change.
inline void applyArtEdit(std::int32_t id, TColor32* pixels) noexcept {
  const auto u = static_cast<std::uint32_t>(id);
  const int row = static_cast<int>(u % kArtSide);
  const int column = static_cast<int>(u / kArtSide % kArtSide);
  const TColor32 paint = 0xFF000000u | (artHash(u, 77) & 0xFFFFFFu);
  for (int x = 0; x < kArtSide; ++x) pixels[row * kArtSide + x] = paint;
  for (int y = 0; y < kArtSide; ++y) pixels[y * kArtSide + column] = clTransparentWhite32;
}

// Writes the sprites 1 .. `count` as `layout`, one at a time through a single sprite, so that
// the file may hold far more sprites than memory would hold images.
inline bool writeClientArtFile(const std::string& path, std::int32_t signature, TSprLayout layout,
                               std::int32_t count, std::string& reason) {
  TSprite sprite;
  sprite.setImage(std::make_unique<TBitmap32>());
  sprite.editImage()->SetSize(kArtSide, kArtSide);
  return writeSprFileStreamed(
      path, signature, layout, static_cast<std::size_t>(count), TSprSavedAlpha::AsItIs,
      [&](TSprStreamWriter& writer) {
        for (std::int32_t id = 1; id <= count; ++id) {
          sprite.setID(id);
          sprite.isDUmmy = artShape(id).kind == ArtShape::Kind::Empty;
          if (!sprite.isDUmmy) drawArt(id, sprite.editImage()->FBits());
          writer.add(sprite);
        }
      },
      reason);
}

}  // namespace tess::testing
