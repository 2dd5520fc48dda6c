// Compacting a pair: sprites no object draws go, the rest are renumbered densely in their old
// order, and every object draws exactly the same pixels before and after.

#include "core/pairCompact.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "objects/ObjectFixtures.h"
#include "objects/objectPicture.h"
#include "support/FakeHost.h"

namespace tess {
namespace {

using objects::TBlockShape;
using objects::TObjectCategory;
using testing::FakeHost;

const objects::TObjectLayout k1098{objects::TObjectFamily::V1000, true, true, true};

// Every picture every object shows, in file order: each group, frame, pattern and layer.
std::vector<std::vector<TColor32>> everyPicture(const objects::TObjectFile& file,
                                                const TSpriteFile& sprites) {
  std::map<std::uint32_t, std::shared_ptr<const TBitmap32>> held;
  const objects::TSpriteImage image = [&](std::uint32_t id) -> const TBitmap32* {
    const TSprite* sprite = sprites.GetSpriteByID(static_cast<std::int32_t>(id));
    if (sprite == nullptr || sprite->isDUmmy) return nullptr;
    return (held[id] = sprite->image()).get();
  };
  std::vector<std::vector<TColor32>> pictures;
  objects::TObject object;
  std::string reason;
  for (std::size_t i = 0; i < file.size(); ++i) {
    EXPECT_TRUE(file.decode(i, object, reason)) << reason;
    for (const objects::TFrameGroup& group : object.groups) {
      const TBlockShape& shape = group.block.shape;
      for (int f = 0; f < shape.frames; ++f)
        for (int x = 0; x < shape.patternX; ++x)
          for (int y = 0; y < shape.patternY; ++y)
            for (int z = 0; z < shape.patternZ; ++z)
              for (int layer = 0; layer < shape.layers; ++layer) {
                const objects::TSpritePlace at{
                    static_cast<std::uint8_t>(f), static_cast<std::uint8_t>(x),
                    static_cast<std::uint8_t>(y), static_cast<std::uint8_t>(z),
                    static_cast<std::uint8_t>(layer)};
                TBitmap32 picture;
                EXPECT_TRUE(composeBlock(group.block, at, image, picture));
                pictures.emplace_back(picture.FBits(),
                                      picture.FBits() + picture.Width() * picture.Height());
              }
    }
  }
  return pictures;
}

class PairCompactTest : public ::testing::Test {
 protected:
  // 20 sprites: 5, 10 and 15 empty; 12 a copy of 2's pixels and 18 of 12's; the objects draw
  // 1-4, 7-9 and 11-14 (through items, an outfit and an effect), and 18 and 5. 6, 10, 15-17,
  // 19 and 20 are drawn by nothing.
  void SetUp() override {
    for (int id = 1; id <= 20; ++id) {
      auto sprite = std::make_unique<TSprite>();
      sprite->setID(id);
      if (id % 5 != 0) {
        const int look = id == 12 || id == 18 ? 2 : id;
        auto image = std::make_shared<TBitmap32>();
        image->SetSizeAndFill(32, 32, clTransparentWhite32);
        for (int p = 0; p < 32 * 32; p += look + 1)
          image->FBits()[p] = 0xFF000000u | static_cast<TColor32>(look * 2654435761u);
        sprite->isDUmmy = false;
        sprite->setImage(image);
      }
      sprites.Sprites.push_back(std::move(sprite));
    }
    using testing::object;
    std::vector<objects::TObject> all = {
        object(k1098, TObjectCategory::Item, 100, {}, TBlockShape{.width = 2, .height = 2}, 1),
        object(k1098, TObjectCategory::Item, 101, {}, TBlockShape{.frames = 2}, 18),
        object(k1098, TObjectCategory::Outfit, 1, {}, TBlockShape{.layers = 2}, 7),
        object(k1098, TObjectCategory::Effect, 1, {}, TBlockShape{.frames = 3}, 11),
    };
    all[1].groups[0].block.sprites = {18, 5};
    // The outfit's moving group (sprites 1007-1012 by the fixture) draws 9, 0, 13, 14, 7, 8.
    all[2].groups[1].block.sprites = {9, 0, 13, 14, 7, 8};
    std::string reason;
    ASSERT_TRUE(objects::TObjectFile::build(1, k1098, all, objects, reason)) << reason;
  }

  FakeHost host;
  TSpriteFile sprites{host};
  objects::TObjectFile objects;
};

TEST_F(PairCompactTest, UnusedSpritesGoAndEveryObjectDrawsTheSame) {
  for (const bool dedupe : {false, true}) {
    SCOPED_TRACE(dedupe);
    // The first round has the fixture's pair; the second makes it again.
    if (dedupe) SetUp();
    const auto before = everyPicture(objects, sprites);
    const TCompactPlan plan = planCompaction(sprites, objects, dedupe);
    EXPECT_EQ(plan.unused, 7u);
    EXPECT_EQ(plan.duplicates, dedupe ? 2u : 0u);
    const std::vector<std::uint32_t> kept =
        dedupe ? std::vector<std::uint32_t>{1, 2, 3, 4, 5, 7, 8, 9, 11, 13, 14}
               : std::vector<std::uint32_t>{1, 2, 3, 4, 5, 7, 8, 9, 11, 12, 13, 14, 18};
    EXPECT_EQ(plan.kept, kept);
    if (dedupe) {
      EXPECT_EQ(plan.newId[12], plan.newId[2]);
      EXPECT_EQ(plan.newId[18], plan.newId[2]);
    }
    objects::TObjectFile moved;
    std::string reason;
    ASSERT_TRUE(renumberObjects(objects, plan, moved, reason)) << reason;
    keepPlanned(sprites, plan);
    ASSERT_EQ(sprites.Sprites.size(), kept.size());
    for (std::size_t i = 0; i < sprites.Sprites.size(); ++i)
      EXPECT_EQ(sprites.Sprites[i]->ID(), static_cast<std::int32_t>(i + 1));
    EXPECT_EQ(everyPicture(moved, sprites), before);
    sprites.Sprites.clear();
  }
}

}  // namespace
}  // namespace tess
