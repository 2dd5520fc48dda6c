#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <vector>

#include "bitmap/TBitmap32.h"
#include "core/spriteAnalysis.h"
#include "sprite/SprBytes.h"
#include "sprite/TSprite.h"
#include "sprite/TSpriteFile.h"
#include "support/FakeHost.h"
#include "support/TempDir.h"

namespace tess {
namespace {

std::unique_ptr<TSprite> spriteOf(TColor32 fill, bool empty = false) {
  auto sprite = std::make_unique<TSprite>();
  sprite->isDUmmy = empty;
  sprite->setImage(std::make_unique<TBitmap32>());
  sprite->editImage()->SetSizeAndFill(32, 32, fill);
  return sprite;
}

std::vector<std::unique_ptr<TSprite>> numbered(std::vector<std::unique_ptr<TSprite>> sprites) {
  for (std::size_t k = 0; k < sprites.size(); ++k) sprites[k]->setID(static_cast<int>(k + 1));
  return sprites;
}

TEST(FindDuplicates, GroupsEqualImagesInIdOrderAndLeavesEmptySpritesOut) {
  std::vector<std::unique_ptr<TSprite>> list;
  list.push_back(spriteOf(0xFF102030u));        // 1
  list.push_back(spriteOf(0xFF405060u));        // 2
  list.push_back(spriteOf(0xFF102030u));        // 3: same as 1
  list.push_back(spriteOf(0xFF102030u, true));  // 4: cleared, its hidden image the same
  list.push_back(std::make_unique<TSprite>());  // 5: empty, no image
  list.push_back(std::make_unique<TSprite>());  // 6: empty, no image
  list.push_back(spriteOf(0xFF405060u));        // 7: same as 2
  list.push_back(spriteOf(0xFF102030u));        // 8: same as 1
  list.push_back(spriteOf(0xFF999999u));        // 9: alone
  const auto sprites = numbered(std::move(list));
  const TDuplicateGroups groups = findDuplicates(sprites);
  const TDuplicateGroups expected = {{1, 3, 8}, {2, 7}};
  EXPECT_EQ(groups, expected);

  // Among some sprites only: those left out are nobody's duplicates, nor is one left alone.
  const struct {
    std::vector<bool> among;
    TDuplicateGroups expected;
  } cases[] = {
      {{true, true, true, true, true, true, true, true, true}, expected},
      {{false, true, true, true, true, true, true, true, true}, {{2, 7}, {3, 8}}},
      {{true, false, true, true, true, true, false, true, true}, {{1, 3, 8}}},
      {{true, true, false, true, true, true, false, false, true}, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(findDuplicates(sprites, c.among), c.expected);
  EXPECT_THROW((void)findDuplicates(sprites, std::vector<bool>(3, true)), std::invalid_argument);
}

TEST(FindDuplicates, TransparentPixelsAreEqualWhateverTheirColourAndOnePixelMatters) {
  std::vector<std::unique_ptr<TSprite>> list;
  list.push_back(spriteOf(0x00FFFFFFu));
  list.back()->editImage()->FBits()[40] = 0xFF102030u;
  list.push_back(
      spriteOf(0x00123456u));  // the same picture on transparent pixels of another colour
  list.back()->editImage()->FBits()[40] = 0xFF102030u;
  list.push_back(spriteOf(0xFF000000u));
  list.push_back(spriteOf(0xFF000000u));
  list.back()->editImage()->FBits()[1023] = 0xFF000001u;  // differs in its last pixel only
  list.push_back(spriteOf(0x80000000u));                  // differs from 3 in alpha only
  const auto sprites = numbered(std::move(list));
  const TDuplicateGroups expected = {{1, 2}};
  EXPECT_EQ(findDuplicates(sprites), expected);
}

// A picture of transparent pixels only is saved as an empty sprite, so, like an empty one, it is
// nobody's duplicate.
TEST(FindDuplicates, PicturesOfOnlyTransparentPixelsCountAsEmpty) {
  std::vector<std::unique_ptr<TSprite>> list;
  list.push_back(spriteOf(0x00FFFFFFu));
  list.push_back(spriteOf(0x00123456u));
  list.push_back(spriteOf(0x00000000u));
  list.push_back(spriteOf(0x01000000u));  // barely visible, but visible
  list.push_back(spriteOf(0x01FFFFFFu));  // equal to 4 where it shows
  const auto sprites = numbered(std::move(list));
  EXPECT_EQ(findDuplicates(sprites), TDuplicateGroups{});
  list.clear();
  list.push_back(spriteOf(0x01000000u));
  list.push_back(spriteOf(0x01000000u));
  list.push_back(spriteOf(0x00000000u));
  const auto visible = numbered(std::move(list));
  const TDuplicateGroups expected = {{1, 2}};
  EXPECT_EQ(findDuplicates(visible), expected);
}

// A file's sprites, as they keep their records: hashed from them, and decoded only to compare
// two of the same hash whose records differ.
TEST(FindDuplicates, RecordsAreLookedAtWithoutDecodingAndEqualPixelsFoundHoweverStored) {
  using testing::recordOf;
  using testing::RunPixel;
  constexpr TSprLayout kLayout{true, false};
  const std::vector<RunPixel> p = {{0xFF102030u}, {0xFF405060u}, {0xFF708090u}, {0xFFA0B0C0u}};
  const std::vector<RunPixel> q = {{0xFF0A0B0Cu}, {0xFF0D0E0Fu}};
  std::vector<RunPixel> changedLast = p;
  changedLast.back().colour ^= 1u;
  testing::TempDir dir;
  testing::writeBytes(
      dir / "in.spr",
      testing::fileOf(
          kLayout,
          {recordOf(kLayout, {{40, p}}),
           recordOf(kLayout, {{7, q}}),
           recordOf(kLayout, {{7, q}}),  // the same bytes
           recordOf(kLayout, {{900, q}}),
           recordOf(kLayout, {{40, changedLast}}),
           {},
           // P, its runs split
           recordOf(kLayout, {{20, {}}, {20, {p[0]}}, {0, {p[1], p[2]}}, {0, {}}, {0, {p[3]}}})}));
  testing::FakeHost host;
  TSpriteFile file(host);
  ASSERT_TRUE(file.load(dir.file("in.spr"), kLayout));
  const std::span<const std::unique_ptr<TSprite>> sprites = file.Sprites;
  // Records of the same bytes are equal as they are; no other has an equal hash.
  EXPECT_EQ(findDuplicates(sprites.first(6)), (TDuplicateGroups{{2, 3}}));
  EXPECT_EQ(file.records()->cachedBytes(), 0u);
  EXPECT_EQ(findDuplicates(sprites), (TDuplicateGroups{{1, 7}, {2, 3}}));
}

// A list long enough to be hashed on several threads at once: the groups are the same as one
// thread finds, members far apart in the list included.
TEST(FindDuplicates, ALongListGivesEveryGroupWhateverPartOfItHoldsTheMembers) {
  constexpr std::size_t kSprites = 20000;
  constexpr std::size_t kPictures = 50;
  std::vector<std::shared_ptr<TBitmap32>> pictures;
  for (std::size_t j = 0; j < kPictures; ++j) {
    auto picture = std::make_shared<TBitmap32>();
    picture->SetSizeAndFill(32, 32, 0x00FFFFFFu);
    // Pictures that differ in one pixel each, or in where it lies.
    picture->FBits()[j % 32 * 32 + j / 32] = 0xFF000000u | static_cast<TColor32>(j * 97);
    pictures.push_back(std::move(picture));
  }
  std::vector<std::unique_ptr<TSprite>> list;
  TDuplicateGroups expected(kPictures);
  for (std::size_t k = 0; k < kSprites; ++k) {
    auto sprite = std::make_unique<TSprite>();
    // Every 7th sprite is empty; the others show picture k % 50.
    if (k % 7 != 0) {
      sprite->isDUmmy = false;
      sprite->setImage(pictures[k % kPictures]);
      expected[k % kPictures].push_back(static_cast<std::int32_t>(k + 1));
    }
    list.push_back(std::move(sprite));
  }
  // The groups in the order of their first member.
  std::sort(expected.begin(), expected.end());
  const auto sprites = numbered(std::move(list));
  EXPECT_EQ(findDuplicates(sprites), expected);
}

TEST(ShowsNothing, EmptyOrAllTransparentSprites) {
  EXPECT_TRUE(showsNothing(TSprite()));
  EXPECT_TRUE(showsNothing(*spriteOf(0xFF102030u, true)));
  EXPECT_TRUE(showsNothing(*spriteOf(0x00102030u)));
  auto one = spriteOf(0x00FFFFFFu);
  one->editImage()->FBits()[517] = 0x01000000u;
  EXPECT_FALSE(showsNothing(*one));
}

}  // namespace
}  // namespace tess
