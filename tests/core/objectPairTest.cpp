// A sprite file and its object file saved as one pair, read back and checked before they take
// the old pair's place.

#include "core/objectPair.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "objects/ObjectFixtures.h"
#include "support/FakeHost.h"
#include "support/TempDir.h"

namespace tess {
namespace {

using objects::TBlockShape;
using objects::TObjectCategory;
using testing::FakeHost;
using testing::readBytes;
using testing::TempDir;
using testing::writeBytes;

// The objects are built in this layout and verifyPair is handed the same one, so the saved object
// file must read back under exactly these options.
const objects::TObjectLayout k1098{objects::TObjectFamily::V1000, true, true, true};
// One sprite layout serves saving, verifying, loading and checkSpriteFile, so all of them agree on
// how the sprite file is laid out.
const TSprLayout kSprites{true, false};

// Items 100 and 101 drawing sprites 1 and 2 .. 5; an outfit on sprites from `outfitSprite`.
objects::TObjectFile objectsDrawing(std::uint32_t outfitSprite) {
  using testing::object;
  objects::TObjectFile file;
  std::string reason;
  // EXPECT rather than ASSERT, because gtest's ASSERT macros return from the function and can only
  // be used in a void function. On failure the test goes on with whatever file build left.
  EXPECT_TRUE(objects::TObjectFile::build(
      0x4A10, k1098,
      {object(k1098, TObjectCategory::Item, 100, {}, TBlockShape{}, 1),
       object(k1098, TObjectCategory::Item, 101, {}, TBlockShape{.frames = 4}, 2),
       object(k1098, TObjectCategory::Outfit, 1, {}, TBlockShape{}, outfitSprite)},
      file, reason))
      << reason;
  return file;
}

// Eight sprites in memory and old contents already on disk, so a test can tell whether a save
// replaced both files or left them as they were.
class ObjectPairTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Ids 3 and 6 fail the id % 3 test and stay dummies without images. They are still pushed, so
    // the file holds 8 sprites.
    for (int id = 1; id <= 8; ++id) {
      auto sprite = std::make_unique<TSprite>();
      sprite->setID(id);
      if (id % 3 != 0) {
        sprite->isDUmmy = false;
        auto image = std::make_unique<TBitmap32>();
        // id * 4099 stays below 2^24 for ids up to 8 (8 * 4099 = 32792), so the alpha byte is
        // never disturbed and each sprite gets a different fill.
        image->SetSizeAndFill(32, 32, 0xFF000000u | static_cast<TColor32>(id * 4099));
        sprite->setImage(std::move(image));
      }
      file.Sprites.push_back(std::move(sprite));
    }
    // The two old contents differ in length (3 and 4 bytes), so a mix-up between the files would
    // show.
    writeBytes(spr, {'o', 'l', 'd'});
    writeBytes(dat, {'o', 'l', 'd', '!'});
  }

  // Members are built in declaration order. host must come before file, which takes it, and dir
  // before spr and dat, which are built from it.
  FakeHost host;
  TSpriteFile file{host};
  TempDir dir;
  const std::string spr = dir.file("Tibia.spr");
  const std::string dat = dir.file("Tibia.dat");
};

TEST_F(ObjectPairTest, APairIsSavedWholeAndReadsBackInStep) {
  // The outfit's sprites (7, and its moving group's 1007) are beyond 8 sprites: adjust it.
  objects::TObjectFile objects = objectsDrawing(7);
  objects::TObject outfit;
  std::string reason;
  // Index 2 is the outfit, the third object objectsDrawing builds.
  ASSERT_TRUE(objects.decode(2, outfit, reason)) << reason;
  // Every sprite in every group becomes 8, the last of the fixture's 8 sprites, so no object names
  // a sprite the file lacks.
  for (auto& group : outfit.groups) group.block.sprites.assign(group.block.sprites.size(), 8);
  ASSERT_TRUE(objects.replace(2, outfit, reason)) << reason;

  ASSERT_TRUE(savePair(file, spr, 0x1234, kSprites, TSprSavedAlpha::AsItIs, objects, dat, reason))
      << reason;
  // 8 sprites from SetUp and the 3 objects objectsDrawing builds.
  const TPairCounts counts{8, 3};
  EXPECT_TRUE(verifyPair(spr, kSprites, dat, k1098, &counts, reason)) << reason;
  const std::vector<std::uint8_t> written = objects.bytes();
  // The saved object file must equal objects.bytes() byte for byte.
  EXPECT_EQ(readBytes(dat), std::vector<unsigned char>(written.begin(), written.end()));
  TSpriteFile back(host);
  ASSERT_TRUE(back.load(spr, kSprites));
  EXPECT_EQ(back.Sprites.size(), 8u);
  // Only the pair remains in the folder: savePair leaves no other file beside it.
  EXPECT_EQ(TempDir::entriesOf(dir.path()), (std::vector<std::string>{"Tibia.dat", "Tibia.spr"}));
}

TEST_F(ObjectPairTest, ObjectsNamingMissingSpritesAreRefusedAndNothingIsWritten) {
  // The outfit names sprite 1000 and its moving group 2000, beyond 8 sprites.
  const objects::TObjectFile objects = objectsDrawing(1000);
  // Both of the outfit's groups name sprites beyond 8, yet only one entry comes back, so problems
  // are listed per object here.
  const std::vector<std::string> problems = pairProblems(objects, 8);
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problems[0], "outfit 1 names sprite 2002, beyond the 8 sprites");
  std::string reason;
  EXPECT_FALSE(savePair(file, spr, 0x1234, kSprites, TSprSavedAlpha::AsItIs, objects, dat, reason));
  // The same problem comes back from savePair, prefixed with the object file's name and ": ".
  EXPECT_EQ(reason, "Tibia.dat: outfit 1 names sprite 2002, beyond the 8 sprites");
  // Both old files are untouched, so the refusal came before anything was written.
  EXPECT_EQ(readBytes(spr), (std::vector<unsigned char>{'o', 'l', 'd'}));
  EXPECT_EQ(readBytes(dat), (std::vector<unsigned char>{'o', 'l', 'd', '!'}));
  // With 3000 sprites the same objects raise no problem; the check depends only on the count
  // passed in.
  EXPECT_EQ(pairProblems(objects, 3000).size(), 0u);
}

TEST_F(ObjectPairTest, ASpriteFileWhoseTableLeavesItIsNamed) {
  const struct {
    std::vector<unsigned char> bytes;
    std::string reason;
  } cases[] = {
      {{1, 2, 3}, "the file ends inside its header"},
      {{1, 2, 3, 4, 9, 0, 0, 0, 0, 0, 0, 0},
       "the offset table of 9 sprites runs past the end of the file"},
      {{1, 2, 3, 4, 2, 0, 0, 0, 0, 0, 0, 0, 99, 0, 0, 0, 0},
       "sprite 2 starts at offset 99, outside the file's records"},
      {{1, 2, 3, 4, 2, 0, 0, 0, 0, 0, 0, 0, 16, 0, 0, 0, 0}, ""},
  };
  // Each case overwrites the same path, so only its own bytes are checked.
  for (const auto& c : cases) {
    const std::string path = dir.file("check.spr");
    writeBytes(path, c.bytes);
    TSpriteFileCheck check;
    std::string reason;
    // The result must be true exactly when the case expects an empty reason.
    EXPECT_EQ(checkSpriteFile(path, kSprites, check, reason), c.reason.empty()) << c.reason;
    EXPECT_EQ(reason, c.reason);
  }
}

}  // namespace
}  // namespace tess
