// An object's picture put together from its tiles: tile (0, 0) bottom right, the others left of
// and above it.

#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "ObjectFixtures.h"
#include "objects/objectPicture.h"

namespace tess::testing {
namespace {

using namespace objects;

constexpr TObjectLayout kPlain{TObjectFamily::V860, false, false, false};

// Sprite s is filled with colour 0xFF0000s0, except its top-left pixel, which is transparent.
class Sprites {
 public:
  const TBitmap32* operator()(std::uint32_t sprite) {
    auto& image = FImages[sprite];
    if (!image) {
      image = std::make_unique<TBitmap32>();
      image->SetSizeAndFill(32, 32, colour(sprite));
      image->FBits()[0] = clTransparentWhite32;
    }
    return image.get();
  }
  static TColor32 colour(std::uint32_t sprite) { return 0xFF000000u | sprite << 4; }

 private:
  std::map<std::uint32_t, std::unique_ptr<TBitmap32>> FImages;
};

TEST(ObjectPicture, TilesFromTheBottomRight) {
  // Two tiles wide, two high, two layers: layer 1 of the first frame is sprites 5 to 8.
  TSpriteBlock twoByTwo = block(kPlain, {2, 2, 64, 2, 1, 1, 1, 1}, 1);
  Sprites sprites;
  TBitmap32 picture;
  ASSERT_TRUE(composeBlock(twoByTwo, {0, 0, 0, 0, 1, 0, 0}, std::ref(sprites), picture));
  ASSERT_EQ(picture.Width(), 64);
  ASSERT_EQ(picture.Height(), 64);
  // Index = (layer * height + h) * width + w, plus 1 for the first sprite ID.
  EXPECT_EQ(picture.GetPixel(40, 40), Sprites::colour(5));  // tile (0, 0)
  EXPECT_EQ(picture.GetPixel(8, 40), Sprites::colour(6));   // tile (1, 0): left of it
  EXPECT_EQ(picture.GetPixel(40, 8), Sprites::colour(7));   // tile (0, 1): above it
  EXPECT_EQ(picture.GetPixel(8, 8), Sprites::colour(8));
  // Each tile's transparent pixel stays transparent.
  EXPECT_EQ(picture.GetPixel(32, 32), clTransparentWhite32);
  EXPECT_EQ(picture.GetPixel(0, 0), clTransparentWhite32);
}

TEST(ObjectPicture, TransparentTilesAndRefusals) {
  TSpriteBlock twoWide = block(kPlain, {2, 1, 64, 1, 1, 1, 1, 1}, 1);
  twoWide.sprites = {0, 3};
  Sprites sprites;
  TBitmap32 picture;
  ASSERT_TRUE(composeBlock(twoWide, {}, std::ref(sprites), picture));
  EXPECT_EQ(picture.GetPixel(40, 10), clTransparentWhite32);
  EXPECT_EQ(picture.GetPixel(10, 10), Sprites::colour(3));
  // A sprite without an image leaves its tile transparent too.
  ASSERT_TRUE(composeBlock(
      twoWide, {}, [](std::uint32_t) { return nullptr; }, picture));
  EXPECT_EQ(picture.GetPixel(10, 10), clTransparentWhite32);

  EXPECT_FALSE(composeBlock(twoWide, {0, 0, 0, 0, 1, 0, 0}, std::ref(sprites), picture));
  EXPECT_TRUE(picture.empty());
  EXPECT_FALSE(
      composeBlock(block(kPlain, {0, 0, 0, 0, 0, 0, 0, 0}, 1), {}, std::ref(sprites), picture));
  TSpriteBlock wide = block(kPlain, {kMaxComposedTiles + 1, 1, 255, 1, 1, 1, 1, 1}, 1);
  EXPECT_FALSE(composeBlock(wide, {}, std::ref(sprites), picture));
  EXPECT_TRUE(picture.empty());
}

}  // namespace
}  // namespace tess::testing
