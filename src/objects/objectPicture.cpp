/*
 * Composes one sprite block's picture at a chosen frame, pattern and layer by copying each tile's
 * 32x32 sprite image into a bitmap of width x height tiles. The picture is emptied first, so every
 * failure leaves it empty; the checks then let every tile's spriteIndex land inside block.sprites.
 * Images come from the caller's callback per sprite ID.
 */
#include "objects/objectPicture.h"

namespace tess::objects {

namespace {

constexpr int kTile = 32;

bool inside(const TBlockShape& shape, const TSpritePlace& at) noexcept {
  return at.frame < shape.frames && at.x < shape.patternX && at.y < shape.patternY &&
         at.z < shape.patternZ && at.layer < shape.layers;
}

}  // namespace

bool composeBlock(const TSpriteBlock& block, const TSpritePlace& at,
                  const TSpriteImage& spriteImage, TBitmap32& picture) {
  picture = TBitmap32();
  const TBlockShape& shape = block.shape;
  // Because the place is inside the shape and the list matches spriteCount, each spriteIndex below
  // is smaller than block.sprites.size().
  if (shape.spriteCount() == 0 || block.sprites.size() != shape.spriteCount() ||
      !inside(shape, at) || shape.width > kMaxComposedTiles || shape.height > kMaxComposedTiles) {
    return false;
  }
  picture.SetSizeAndFill(shape.width * kTile, shape.height * kTile, clTransparentWhite32);
  TColor32* const pixels = picture.FBits();
  const int stride = picture.Width();
  for (std::uint8_t h = 0; h < shape.height; ++h) {
    for (std::uint8_t w = 0; w < shape.width; ++w) {
      TSpritePlace tile = at;
      tile.w = w;
      tile.h = h;
      const std::uint32_t sprite = block.sprites[spriteIndex(shape, tile)];
      // Sprite ID 0 leaves its tile transparent without asking the callback.
      if (sprite == 0) continue;
      const TBitmap32* const image = spriteImage(sprite);
      if (!image || image->Width() != kTile || image->Height() != kTile) continue;
      // Tiles are laid from the bottom-right: with width 3, w = 0 gives left 64 and w = 2 gives
      // left 0.
      const int left = (shape.width - 1 - w) * kTile;
      const int top = (shape.height - 1 - h) * kTile;
      const TColor32* source = image->FBits();
      for (int y = 0; y < kTile; ++y) {
        TColor32* row = pixels + (top + y) * stride + left;
        for (int x = 0; x < kTile; ++x, ++source) {
          // Source pixels with zero alpha keep what is already there; any other alpha replaces the
          // pixel whole, with no blending.
          if (AlphaOf(*source) != 0) row[x] = *source;
        }
      }
    }
  }
  return true;
}

}  // namespace tess::objects
