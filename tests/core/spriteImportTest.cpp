/*
 * Tests the sprite-import helpers. offersTiles decides when a picture can be cut into 32x32 tiles.
 * importTiles appends one sprite per tile in reading order after whatever the list already holds.
 * importWhole and fittedImage fit a single picture to 32x32 and collect notes for the user.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "bitmap/TBitmap32.h"
#include "core/spriteImport.h"
#include "sprite/TSprite.h"

namespace tess {
namespace {

TEST(SpriteImport, AddOffersTilesOnlyForPicturesLargerThanOneSpriteMadeOfWholeTiles) {
  struct Case {
    int width, height;
    bool offered;
  };
  // Only whole multiples of 32 in both directions and larger than one tile are offered. 64x48
  // fails on its height, 32x32 is a single sprite, and 0x0 has nothing.
  const Case cases[] = {{32, 32, false}, {64, 32, true},  {32, 64, true},  {96, 64, true},
                        {16, 16, false}, {33, 32, false}, {64, 48, false}, {0, 0, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(offersTiles(c.width, c.height), c.offered) << c.width << "x" << c.height;
  }
}

// A 64x64 sheet whose tiles are, left to right and top to bottom: red, transparent, green, blue.
TBitmap32 fourTileSheet() {
  TBitmap32 sheet;
  sheet.SetSizeAndFill(64, 64, 0x00000000u);
  const TColor32 fills[] = {0xFFFF0000u, 0x00000000u, 0xFF00FF00u, 0xFF0000FFu};
  for (int y = 0; y < 64; ++y) {
    // Tile index is (y / 32) * 2 + x / 32, so pixel (40, 10) lies in row 0, column 1 and gets
    // fills[1], the transparent tile.
    for (int x = 0; x < 64; ++x) sheet.FBits()[y * 64 + x] = fills[(y / 32) * 2 + x / 32];
  }
  return sheet;
}

TEST(SpriteImport, TilesComeInReadingOrderAndTransparentOnesAreCountedWhenLeftOut) {
  const TBitmap32 sheet = fourTileSheet();
  std::vector<std::unique_ptr<TSprite>> sprites;
  sprites.push_back(std::make_unique<TSprite>());  // already there: kept in front
  // With true, the transparent tile is left out and the returned count of tiles left out is 1; the
  // three kept tiles follow the sprite already in the list.
  EXPECT_EQ(importTiles(sheet, true, sprites), 1u);
  ASSERT_EQ(sprites.size(), 4u);
  const TColor32 kept[] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu};
  for (int k = 0; k < 3; ++k) {
    const TSprite& sprite = *sprites[k + 1];
    ASSERT_TRUE(sprite.image());
    EXPECT_FALSE(sprite.isDUmmy);
    EXPECT_EQ(sprite.image()->Width(), 32);
    EXPECT_EQ(sprite.image()->FBits()[0], kept[k]);
    EXPECT_EQ(sprite.image()->FBits()[1023], kept[k]);
  }

  std::vector<std::unique_ptr<TSprite>> all;
  int rowsReported = 0;
  // With false, all four tiles are appended, none left out, and the callback's second argument
  // reports 2 tile rows for a 64-high sheet.
  EXPECT_EQ(importTiles(sheet, false, all, [&](int, int rows) { rowsReported = rows; }), 0u);
  ASSERT_EQ(all.size(), 4u);
  EXPECT_EQ(all[1]->image()->FBits()[0], 0x00000000u);
  EXPECT_EQ(rowsReported, 2);
}

TEST(SpriteImport, AWholePictureIsFittedWithWhatTheUserShouldKnow) {
  TBitmap32 picture;
  picture.SetSizeAndFill(40, 30, 0xFF123456u);
  std::vector<std::unique_ptr<TSprite>> sprites;
  std::vector<std::string> notes;
  importWhole(picture, "icon.png", sprites, notes);
  ASSERT_EQ(sprites.size(), 1u);
  const TBitmap32& image = *sprites[0]->image();
  // The 40x30 picture keeps 32 columns: index 29 * 32 + 31 is its last kept pixel, 30 * 32 the
  // first padded one.
  EXPECT_EQ(image.FBits()[29 * 32 + 31], 0xFF123456u);  // inside the picture
  EXPECT_EQ(image.FBits()[30 * 32], 0xFF000000u);       // padded with opaque black
  EXPECT_EQ(notes,
            std::vector<std::string>{"icon.png is 40x30: cut and padded to 32x32 with black"});

  TBitmap32 clear;
  clear.SetSizeAndFill(32, 32, 0x00FFFFFFu);
  notes.clear();
  // fittedImage leaves an all-transparent image as it is and only adds a note that the sprite will
  // be empty.
  const auto image2 = fittedImage(clear, "clear.png", notes);
  EXPECT_EQ(image2->FBits()[0], 0x00FFFFFFu);
  EXPECT_EQ(notes,
            std::vector<std::string>{"clear.png: every pixel is transparent; the sprite is empty"});
}

}  // namespace
}  // namespace tess
