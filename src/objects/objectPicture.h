#pragma once

#include <cstdint>
#include <functional>

#include "bitmap/TBitmap32.h"
#include "objects/objectTypes.h"

namespace tess::objects {

// The largest picture composed, in tiles each way: far above any real object, far below what a
// hostile block of 255 x 255 tiles would cost.
inline constexpr int kMaxComposedTiles = 64;

// A sprite's 32x32 image, or nullptr to leave its tile transparent.
using TSpriteImage = std::function<const TBitmap32*(std::uint32_t sprite)>;

// The picture `block` shows at `at`'s frame, pattern and layer (its tile is ignored):
// width x 32 by height x 32 pixels, tile (0, 0) in the bottom-right corner and tile (w, h)
// w x 32 pixels left of it and h x 32 pixels above. Transparent pixels of a sprite leave what is
// below them; what no sprite covers is transparent (clTransparentWhite32). False, with `picture`
// empty, for a block of no sprites, a place outside the block, or a picture of more than
// kMaxComposedTiles tiles either way.
[[nodiscard]] bool composeBlock(const TSpriteBlock& block, const TSpritePlace& at,
                                const TSpriteImage& spriteImage, TBitmap32& picture);

}  // namespace tess::objects
