// "Used by": for each sprite, the objects that draw it and where; the sprites nothing draws; and
// the references beyond the sprite file's count.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "ObjectFixtures.h"
#include "objects/objectFile.h"
#include "objects/spriteUsage.h"

namespace tess::testing {
namespace {

using namespace objects;
using Ids = std::vector<std::uint32_t>;

// The layout every object in this file is built in, and the one the real file further down is read
// with; its sprite IDs are written in four bytes.
constexpr TObjectLayout k1098{TObjectFamily::V1000, true, true, true};

// The index is a mixed-radix number: the width tile varies fastest, then the height tile, layer,
// pattern x, y and z, and the frame slowest. Reading the comment below inside out, the width tile
// 1 is added last and the frame 3 is the outermost term.
TEST(SpritePlace, IndexRunsTileFirstAndFrameLast) {
  const TBlockShape shape{2, 3, 64, 2, 4, 3, 2, 5};
  const TSpritePlace place{3, 1, 2, 1, 1, 1, 2};
  // ((((((3 * 2 + 1) * 3 + 2) * 4 + 1) * 2 + 1) * 3 + 2) * 2 + 1
  EXPECT_EQ(spriteIndex(shape, place), 1127u);
  // The round trip is checked for all of the block's sprites, so spritePlace is the exact inverse
  // of spriteIndex, not just for the one place above.
  EXPECT_EQ(spritePlace(shape, 1127), place);
  for (std::uint64_t i = 0; i < shape.spriteCount(); ++i) {
    ASSERT_EQ(spriteIndex(shape, spritePlace(shape, i)), i);
  }
}

// Item 100: two tiles wide, two frames: 3, 0, 3, 12. Item 101: no sprites. Outfit 1: idle, two
// layers facing four ways (1-8); moving, two frames (5, 3). Effect 1: 9. Missile 1: 0.
TObjectFile sampleFile() {
  // The last argument to object() is the first sprite ID, counted up through the block; 0 fills it
  // with transparent references. Blocks that need other IDs are overwritten afterwards.
  std::vector<TObject> objects;
  objects.push_back(object(k1098, TObjectCategory::Item, 100, {}, {2, 1, 64, 1, 1, 1, 1, 2}, 0));
  objects.back().groups[0].block.sprites = {3, 0, 3, 12};
  // An all-zero shape gives an object that references no sprites, so usage and renumbering must
  // skip it without counting anything.
  objects.push_back(object(k1098, TObjectCategory::Item, 101, {}, {0, 0, 0, 0, 0, 0, 0, 0}, 0));
  objects.push_back(object(k1098, TObjectCategory::Outfit, 1, {}, {1, 1, 32, 2, 4, 1, 1, 1}, 1));
  // The outfit's second group is replaced with a one-tile, two-frame block of type 1, whose
  // sprites are set to {5, 3} just below.
  objects.back().groups[1] = {1, block(k1098, {1, 1, 32, 1, 1, 1, 1, 2}, 0)};
  objects.back().groups[1].block.sprites = {5, 3};
  objects.push_back(object(k1098, TObjectCategory::Effect, 1, {}, {1, 1, 32, 1, 1, 1, 1, 1}, 9));
  objects.push_back(object(k1098, TObjectCategory::Missile, 1, {}, {1, 1, 32, 1, 1, 1, 1, 1}, 0));
  TObjectFile file;
  std::string reason;
  // EXPECT rather than ASSERT, because gtest's ASSERT macros only work in functions returning
  // void.
  EXPECT_TRUE(TObjectFile::build(1, k1098, objects, file, reason)) << reason;
  return file;
}

// The sprites each object draws, block by block, in file order.
std::vector<Ids> spritesOfEveryObject(const TObjectFile& file) {
  std::vector<Ids> drawn;
  for (std::size_t i = 0; i < file.size(); ++i) {
    TObject object;
    std::string reason;
    EXPECT_TRUE(file.decode(i, object, reason)) << reason;
    // One list per group, so the outfit contributes two lists, idle then moving.
    for (const TFrameGroup& group : object.groups) drawn.push_back(group.block.sprites);
  }
  return drawn;
}

TEST(RenumberSprites, EveryIdMovesAndEveryOtherByteStays) {
  // Sprite s becomes 20 - s; 12 lies beyond the table and becomes 0.
  const Ids newId = {0, 19, 18, 17, 16, 15, 14, 13, 12, 11, 10, 9};
  const TObjectFile file = sampleFile();
  TObjectFile out;
  std::string reason;
  ASSERT_TRUE(renumberSprites(file, newId, out, reason)) << reason;
  std::vector<Ids> expected = spritesOfEveryObject(file);
  for (Ids& sprites : expected) {
    for (std::uint32_t& sprite : sprites) {
      // Zero is the transparent reference and is never looked up. Sprite 12 is at index 12, past
      // the twelve-entry table, so it maps to 0.
      if (sprite != 0) sprite = sprite < newId.size() ? newId[sprite] : 0;
    }
  }
  EXPECT_EQ(spritesOfEveryObject(out), expected);
  // Put the IDs back and the file is the one it was.
  Ids back(20, 0);
  // This inverts the table: back[20 - s] = s for s from 1 to 11. The table needs 20 entries
  // because the new IDs reach 19.
  for (std::uint32_t s = 1; s < newId.size(); ++s) back[newId[s]] = s;
  TObjectFile again;
  ASSERT_TRUE(renumberSprites(out, back, again, reason)) << reason;
  std::vector<std::uint8_t> original = file.bytes();
  std::vector<std::uint8_t> restored = again.bytes();
  // Renumbering keeps the ID width, so the file's length does not change.
  ASSERT_EQ(restored.size(), original.size());
  // Only the reference to sprite 12, now 0, differs.
  std::size_t differing = 0;
  for (std::size_t i = 0; i < original.size(); ++i) differing += original[i] != restored[i];
  // Sprite 12 is written as 0c 00 00 00 and comes back as four zero bytes, so exactly one byte
  // differs.
  EXPECT_EQ(differing, 1u);
}

TEST(RenumberSprites, AnIdTooWideForSixteenBitsIsRefusedAndNothingChanges) {
  constexpr TObjectLayout k860{TObjectFamily::V860, false, false, false};
  std::vector<TObject> objects;
  objects.push_back(object(k860, TObjectCategory::Item, 100, {}, {1, 1, 32, 1, 1, 1, 1, 2}, 0));
  objects.back().groups[0].block.sprites = {1, 2};
  TObjectFile file;
  std::string reason;
  ASSERT_TRUE(TObjectFile::build(1, k860, objects, file, reason)) << reason;
  // The output starts out holding another file, to show that a refused renumbering leaves it as it
  // was.
  TObjectFile out = sampleFile();
  const std::vector<std::uint8_t> before = out.bytes();
  // Sprite 2 would become 70000, which is above 65535.
  EXPECT_FALSE(renumberSprites(file, Ids{0, 7, 70000}, out, reason));
  EXPECT_EQ(reason, "sprite 70000 does not fit the file's 16-bit sprite IDs");
  EXPECT_EQ(out.bytes(), before);
}

TEST(SpriteUsage, EveryPlaceThatDrawsASprite) {
  const TObjectFile file = sampleFile();
  // A sprite count of 10: IDs 1 to 10 belong to the sprite file.
  const TSpriteUsage usage(file, 10);
  const std::vector<TSpriteUse> three = usage.usesOf(file, 3);
  // Uses come in file order, then by group, then by index within the block. Sprite 3 is at indices
  // 0 and 2 of item 100, index 2 of the idle group, and index 1 of the moving group.
  ASSERT_EQ(three.size(), 4u);
  EXPECT_EQ(three[0], (TSpriteUse{TObjectCategory::Item, 100, 0, 0, {0, 0, 0, 0, 0, 0, 0}}));
  EXPECT_EQ(three[1], (TSpriteUse{TObjectCategory::Item, 100, 0, 0, {1, 0, 0, 0, 0, 0, 0}}));
  // Index 2 of the idle group: layer 0, pattern x 1.
  EXPECT_EQ(three[2], (TSpriteUse{TObjectCategory::Outfit, 1, 0, 0, {0, 1, 0, 0, 0, 0, 0}}));
  // Index 1 of the two-frame moving block is its frame 1.
  EXPECT_EQ(three[3], (TSpriteUse{TObjectCategory::Outfit, 1, 1, 1, {1, 0, 0, 0, 0, 0, 0}}));

  const std::vector<TSpriteUse> five = usage.usesOf(file, 5);
  ASSERT_EQ(five.size(), 2u);
  // Index 4 of the idle group: layer 0, pattern x 2.
  EXPECT_EQ(five[0], (TSpriteUse{TObjectCategory::Outfit, 1, 0, 0, {0, 2, 0, 0, 0, 0, 0}}));
  EXPECT_EQ(five[1], (TSpriteUse{TObjectCategory::Outfit, 1, 1, 1, {0, 0, 0, 0, 0, 0, 0}}));
  // Index 3: the colour template layer of pattern x 1.
  EXPECT_EQ(usage.usesOf(file, 4),
            (std::vector<TSpriteUse>{{TObjectCategory::Outfit, 1, 0, 0, {0, 1, 0, 0, 1, 0, 0}}}));
  EXPECT_EQ(usage.usesOf(file, 9),
            (std::vector<TSpriteUse>{{TObjectCategory::Effect, 1, 0, 0, {}}}));
  // Sprite 10 is inside the count but nothing draws it; 0 is never reported; 11 lies past the
  // count.
  EXPECT_TRUE(usage.usesOf(file, 10).empty());
  EXPECT_TRUE(usage.usesOf(file, 0).empty());
  EXPECT_TRUE(usage.usesOf(file, 11).empty());
}

TEST(SpriteUsage, UnusedSpritesAndReferencesBeyondTheCount) {
  const TObjectFile file = sampleFile();
  const TSpriteUsage usage(file, 11);
  // Sprites 1 to 9 are all drawn, so only 10 and 11 of the eleven are left unused.
  EXPECT_EQ(usage.unused(), (Ids{10, 11}));
  EXPECT_EQ(usage.unusedCount(), 2u);
  ASSERT_EQ(usage.referencesBeyond().size(), 1u);
  const TReferenceAt beyond = referenceAt(file, usage.referencesBeyond()[0]);
  EXPECT_EQ(beyond.sprite, 12u);
  // Sprite 12 is index 3 of item 100, that is, width tile 1 of frame 1.
  EXPECT_EQ(beyond.use, (TSpriteUse{TObjectCategory::Item, 100, 0, 0, {1, 0, 0, 0, 0, 1, 0}}));

  const TReferenceSummary& summary = usage.summary();
  // Counted per object: 4 for item 100, 8 for the idle group, 2 for the moving group, 1 for the
  // effect, 1 for the missile. Item 101 adds none.
  EXPECT_EQ(summary.references, 4u + 8u + 2u + 1u + 1u);
  // The two zeros are item 100's second sprite and the missile's only one.
  EXPECT_EQ(summary.transparent, 2u);
  EXPECT_EQ(summary.highestId, 12u);
  const TReferenceSummary alone = summarizeReferences(file);
  EXPECT_EQ(alone.references, summary.references);
  EXPECT_EQ(alone.transparent, summary.transparent);
  EXPECT_EQ(alone.highestId, summary.highestId);

  // A sprite file of no sprites: every reference but the transparent ones lies beyond it.
  const TSpriteUsage none(file, 0);
  EXPECT_TRUE(none.unused().empty());
  // 16 references minus the 2 transparent ones.
  EXPECT_EQ(none.referencesBeyond().size(), 14u);

  // Found alone, the references beyond are the same.
  for (const std::uint32_t count : {0u, 3u, 11u, 12u}) {
    SCOPED_TRACE(count);
    const TSpriteUsage counted(file, count);
    const std::span<const std::uint32_t> expected = counted.referencesBeyond();
    EXPECT_EQ(referencesBeyond(file, count), Ids(expected.begin(), expected.end()));
  }
}

TEST(SpriteUsage, FollowsAReplacedObject) {
  TObjectFile file = sampleFile();
  TObject effect;
  std::string reason;
  ASSERT_TRUE(file.decode(3, effect, reason)) << reason;
  effect.groups[0].block.sprites = {10};
  ASSERT_TRUE(file.replace(3, effect, reason)) << reason;
  // The usage is built after the replacement, so it reads the effect's new sprite 10, and sprite 9
  // becomes unused.
  const TSpriteUsage usage(file, 10);
  EXPECT_EQ(usage.unused(), (Ids{9}));
  EXPECT_EQ(usage.usesOf(file, 10),
            (std::vector<TSpriteUse>{{TObjectCategory::Effect, 1, 0, 0, {}}}));
}

TEST(SpriteUsage, RealFileEveryReferenceIsFoundWhereItLies) {
  std::vector<std::uint8_t> bytes;
  std::string reason;
  ASSERT_TRUE(readFileBytes(testDataFile("1098-Tibia.dat"), bytes, reason)) << reason;
  TObjectFile file;
  TObjectReadError error;
  ASSERT_TRUE(readObjectBytes(bytes, k1098, file, error)) << error.text();
  // 337027 is the file's highest sprite ID, so no reference can lie beyond it.
  const TSpriteUsage usage(file, 337027);
  EXPECT_TRUE(usage.referencesBeyond().empty());
  std::set<std::uint32_t> used;
  std::uint64_t placed = 0;
  for (std::uint32_t sprite = 1; sprite <= 337027; ++sprite) {
    for (const std::uint32_t reference : usage.referencesTo(sprite)) {
      ASSERT_EQ(referenceAt(file, reference).sprite, sprite);
      used.insert(sprite);
      ++placed;
    }
  }
  // Every reference is either placed on a sprite from 1 to 337027 or transparent, so together they
  // give the file's total.
  EXPECT_EQ(placed + usage.summary().transparent, 350853u);
  // Each sprite in the range is either drawn or listed as unused, never both.
  EXPECT_EQ(used.size() + usage.unusedCount(), 337027u);

  // The first effect: six frames of sprites 223266 to 223271.
  EXPECT_EQ(usage.usesOf(file, 223268),
            (std::vector<TSpriteUse>{{TObjectCategory::Effect, 1, 0, 0, {2, 0, 0, 0, 0, 0, 0}}}));
}

}  // namespace
}  // namespace tess::testing
