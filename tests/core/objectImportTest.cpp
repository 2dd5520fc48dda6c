// Objects brought from another pair: new IDs after the last of each category, their sprites
// appended or found among the target's by their pixels, properties carried by name, and every
// imported object drawing what it drew in its own pair.

#include "core/objectImport.h"

#include "core/objectExport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "objects/ObjectFixtures.h"
#include "objects/objectPicture.h"
#include "sprite/SprBytes.h"
#include "support/FakeHost.h"
#include "support/TempDir.h"

namespace tess {
namespace {

using objects::TBlockShape;
using objects::TObjectCategory;
using objects::TProperty;
using testing::FakeHost;

const objects::TObjectLayout k1098{objects::TObjectFamily::V1000, true, true, true};
const objects::TObjectLayout k860{objects::TObjectFamily::V860, false, false, false};

// A sprite whose pixels are `look`'s own; 0 leaves it empty.
std::unique_ptr<TSprite> spriteLooking(int id, int look) {
  auto sprite = std::make_unique<TSprite>();
  sprite->setID(id);
  if (look == 0) return sprite;
  auto image = std::make_shared<TBitmap32>();
  image->SetSizeAndFill(32, 32, clTransparentWhite32);
  for (int p = look % 7; p < 32 * 32; p += look + 2)
    image->FBits()[p] = 0xFF000000u | static_cast<TColor32>(look * 2654435761u);
  sprite->isDUmmy = false;
  sprite->setImage(std::move(image));
  return sprite;
}

void fill(TSpriteFile& file, const std::vector<int>& looks) {
  for (const int look : looks)
    file.Sprites.push_back(spriteLooking(static_cast<int>(file.Sprites.size()) + 1, look));
}

// Every picture of `object`, drawn from `sprites`.
std::vector<std::vector<TColor32>> picturesOf(const objects::TObject& object,
                                              const TSpriteFile& sprites) {
  std::vector<std::shared_ptr<const TBitmap32>> held;
  const objects::TSpriteImage image = [&](std::uint32_t id) -> const TBitmap32* {
    const TSprite* sprite = sprites.GetSpriteByID(static_cast<std::int32_t>(id));
    if (sprite == nullptr || sprite->isDUmmy) return nullptr;
    held.push_back(sprite->image());
    return held.back().get();
  };
  std::vector<std::vector<TColor32>> pictures;
  for (const objects::TFrameGroup& group : object.groups) {
    const TBlockShape& shape = group.block.shape;
    for (int f = 0; f < shape.frames; ++f)
      for (int x = 0; x < shape.patternX; ++x)
        for (int layer = 0; layer < shape.layers; ++layer) {
          TBitmap32 picture;
          EXPECT_TRUE(composeBlock(group.block,
                                   {static_cast<std::uint8_t>(f), static_cast<std::uint8_t>(x), 0,
                                    0, static_cast<std::uint8_t>(layer)},
                                   image, picture));
          pictures.emplace_back(picture.FBits(), picture.FBits() + picture.pixelCount());
        }
  }
  return pictures;
}

class ObjectImportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    using testing::object;
    using testing::with;
    // The source (10.98): item 100 on sprites 1-4 (2x2), item 101 on 5-6 with frames, outfit 1
    // on 7-8 idle and 9-14 moving, effect 1 on 15. Sprite 3 looks like the target's sprite 2.
    fill(fromSprites, {11, 12, 22, 14, 15, 16, 17, 18, 19, 20, 21, 23, 24, 25, 26});
    std::vector<objects::TObject> source = {
        object(k1098, TObjectCategory::Item, 100,
               {with(TProperty::Ground, 120), testing::flag(TProperty::Wrappable)},
               TBlockShape{.width = 2, .height = 2}, 1),
        object(k1098, TObjectCategory::Item, 101, {}, TBlockShape{.frames = 2}, 5),
        object(k1098, TObjectCategory::Outfit, 1, {}, TBlockShape{.patternX = 2}, 7),
        object(k1098, TObjectCategory::Effect, 1, {}, TBlockShape{}, 15),
    };
    source[2].groups[1].block.sprites = {9, 10, 11, 12, 13, 14};
    std::string reason;
    ASSERT_TRUE(objects::TObjectFile::build(1, k1098, source, from, reason)) << reason;
    // The target (10.98 too): items 100-101 and an outfit, on sprites 1-3.
    fill(targetSprites, {1, 22, 3});
    ASSERT_TRUE(objects::TObjectFile::build(
        2, k1098,
        {object(k1098, TObjectCategory::Item, 100, {}, TBlockShape{}, 1),
         object(k1098, TObjectCategory::Item, 101, {}, TBlockShape{}, 2),
         object(k1098, TObjectCategory::Outfit, 1, {}, TBlockShape{}, 3)},
        target, reason))
        << reason;
  }

  FakeHost host;
  TSpriteFile fromSprites{host};
  TSpriteFile targetSprites{host};
  objects::TObjectFile from;
  objects::TObjectFile target;
};

TEST_F(ObjectImportTest, ChosenObjectsComeAfterTheLastOfTheirKindAndDrawTheSame) {
  TObjectChoice chosen;
  chosen[0] = {100, 101};
  chosen[1] = {1};
  TObjectImport plan;
  std::string reason;
  ASSERT_TRUE(planObjectImport(targetSprites, target, fromSprites, from, chosen, plan, reason))
      << reason;
  ASSERT_EQ(plan.objects.size(), 3u);
  EXPECT_EQ(plan.objects[0].id, 102u);
  EXPECT_EQ(plan.objects[1].id, 103u);
  EXPECT_EQ(plan.objects[2].id, 2u);
  // Sprite 3 is the target's sprite 2; the other 13 drawn are appended.
  EXPECT_EQ(plan.reused, 1u);
  EXPECT_EQ(plan.appended.size(), 13u);

  objects::TObjectFile merged;
  ASSERT_TRUE(withImportedObjects(target, plan, merged, reason)) << reason;
  EXPECT_EQ(merged.header().highestItemId, 103);
  EXPECT_EQ(merged.header().outfits, 2);
  EXPECT_EQ(merged.header().effects, 0);
  for (auto& sprite : importedSprites(fromSprites, plan, 4)) {
    targetSprites.Sprites.push_back(std::move(sprite));
  }
  ASSERT_EQ(targetSprites.Sprites.size(), 16u);

  // The untouched objects keep their bytes; the new ones draw what they drew.
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_TRUE(std::ranges::equal(merged.bytesOf(i), target.bytesOf(i)));
  }
  const struct {
    TObjectCategory category;
    std::uint32_t was;
    std::uint32_t is;
  } moved[] = {{TObjectCategory::Item, 100, 102},
               {TObjectCategory::Item, 101, 103},
               {TObjectCategory::Outfit, 1, 2}};
  for (const auto& m : moved) {
    objects::TObject before;
    objects::TObject after;
    ASSERT_TRUE(from.decode(*from.indexOf(m.category, m.was), before, reason));
    ASSERT_TRUE(merged.decode(*merged.indexOf(m.category, m.is), after, reason));
    EXPECT_EQ(picturesOf(after, targetSprites), picturesOf(before, fromSprites)) << m.is;
    EXPECT_EQ(after.properties, before.properties);
  }
}

TEST_F(ObjectImportTest, IntoAnEmptyPairOfAnotherVersionAsAnExportDoes) {
  // An export: the chosen objects with just their sprites, as a new 8.60 pair.
  TSpriteFile none(host);
  objects::TObjectFile empty;
  std::string reason;
  ASSERT_TRUE(objects::TObjectFile::build(3, k860, {}, empty, reason)) << reason;
  TObjectChoice chosen;
  chosen[0] = {100};
  chosen[2] = {1};
  TObjectImport plan;
  ASSERT_TRUE(planObjectImport(none, empty, fromSprites, from, chosen, plan, reason)) << reason;
  EXPECT_EQ(plan.reused, 0u);
  EXPECT_EQ(plan.appended, (std::vector<std::uint32_t>{1, 2, 3, 4, 15}));
  // 8.60-9.86 has no wrappable.
  EXPECT_EQ(plan.report.droppedProperties, (std::map<std::string, std::size_t>{{"wrappable", 1}}));
  objects::TObjectFile made;
  ASSERT_TRUE(withImportedObjects(empty, plan, made, reason)) << reason;
  for (auto& sprite : importedSprites(fromSprites, plan, 1))
    none.Sprites.push_back(std::move(sprite));
  objects::TObject before;
  objects::TObject after;
  ASSERT_TRUE(from.decode(0, before, reason));
  ASSERT_TRUE(made.decode(0, after, reason));
  EXPECT_EQ(after.id, 100u);
  EXPECT_EQ(picturesOf(after, none), picturesOf(before, fromSprites));
}

TEST_F(ObjectImportTest, AChoiceTheSourceLacksIsRefused) {
  TObjectChoice chosen;
  chosen[1] = {5};
  TObjectImport plan;
  std::string reason;
  EXPECT_FALSE(planObjectImport(targetSprites, target, fromSprites, from, chosen, plan, reason));
  EXPECT_EQ(reason, "the source has no outfit 5");
}

// Choosing by ID lists: each list within what the source has, a bad list or a missing object named.
TEST_F(ObjectImportTest, ObjectsChosenByIdLists) {
  const struct {
    TChoiceLists lists;
    bool chooses;
    std::size_t category;
    bool badList;
    std::string text;
  } cases[] = {
      {{std::string("100-101"), std::nullopt, std::string("1"), std::nullopt}, true, 0, false, ""},
      {{std::string("100,x"), std::nullopt, std::nullopt, std::nullopt}, false, 0, true, ""},
      {{std::nullopt, std::string("2"), std::nullopt, std::nullopt},
       false,
       1,
       false,
       "has no outfit 2"},
      {{std::string("99-100"), std::nullopt, std::nullopt, std::nullopt},
       false,
       0,
       false,
       "item 99 does not exist: they start at 100"},
  };
  for (const auto& c : cases) {
    TObjectChoice chosen;
    TChoiceProblem problem;
    EXPECT_EQ(chooseObjects(c.lists, from, chosen, problem), c.chooses) << problem.text;
    if (c.chooses) {
      EXPECT_EQ(chosen[0], (std::vector<std::uint32_t>{100, 101}));
      EXPECT_EQ(chosen[2], (std::vector<std::uint32_t>{1}));
      continue;
    }
    EXPECT_EQ(problem.category, c.category);
    EXPECT_EQ(problem.badList, c.badList);
    if (!c.text.empty()) {
      EXPECT_EQ(problem.text, c.text);
    }
  }
}

// An export writes the chosen objects with just their sprites as a pair of the version asked
// for, which reads back and draws what the objects drew; a choice that draws nothing writes
// nothing.
TEST_F(ObjectImportTest, AnExportWritesASmallPairOfTheVersion) {
  testing::TempDir dir;
  TVersionInfo v860{0x4C220594, "8.60", false, false, k860, {0x4C2C7993u}};
  TObjectChoice chosen;
  chosen[0] = {100, 101};
  TExport exported;
  std::string reason;
  ASSERT_TRUE(saveExportedPair(fromSprites, from, chosen, v860, dir.file("Out.spr"),
                               dir.file("Out.dat"), {}, exported, reason))
      << reason;
  EXPECT_EQ(exported.stage, TExportStage::Done);
  EXPECT_EQ(exported.plan.appended, (std::vector<std::uint32_t>{1, 2, 3, 4, 5, 6}));

  TSpriteFile written(host);
  ASSERT_TRUE(written.load(dir.file("Out.spr"), TSprLayout{false, false}));
  EXPECT_EQ(written.signature, 0x4C220594);
  std::vector<std::uint8_t> bytes;
  ASSERT_TRUE(objects::readFileBytes(dir.file("Out.dat"), bytes, reason)) << reason;
  objects::TObjectFile made;
  objects::TObjectReadError error;
  ASSERT_TRUE(objects::readObjectBytes(std::move(bytes), k860, made, error));
  EXPECT_EQ(made.header().signature, 0x4C2C7993u);
  ASSERT_EQ(made.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    objects::TObject before;
    objects::TObject after;
    ASSERT_TRUE(from.decode(i, before, reason));
    ASSERT_TRUE(made.decode(i, after, reason));
    EXPECT_EQ(after.id, before.id);
    EXPECT_EQ(picturesOf(after, written), picturesOf(before, fromSprites));
  }

  // No object chosen draws no sprite: no pair is written.
  chosen = {};
  EXPECT_FALSE(saveExportedPair(fromSprites, from, chosen, v860, dir.file("None.spr"),
                                dir.file("None.dat"), {}, exported, reason));
  EXPECT_EQ(exported.stage, TExportStage::NoSprites);
  EXPECT_EQ(testing::TempDir::entriesOf(dir.path()),
            (std::vector<std::string>{"Out.dat", "Out.spr"}));
}

// Sprites as other programs store them, in files of either pixel size: the pictures a source
// draws and what its records look like, against the records a target has.
class RecordsImportTest : public ::testing::Test {
 protected:
  static constexpr TSprLayout kAlpha{true, true};
  static constexpr TSprLayout kOpaque{true, false};
  static constexpr TColor32 kColours[] = {0xFF102030u, 0xFF405060u, 0xFF708090u,
                                          0xFFA0B0C0u, 0xFFD0E0F0u, 0xFF0F1E2Du};

  void load(TSpriteFile& sprites, TSprLayout layout,
            const std::vector<std::vector<unsigned char>>& records, const std::string& name) {
    testing::writeBytes(dir / name, testing::fileOf(layout, records));
    ASSERT_TRUE(sprites.load(dir.file(name), layout)) << sprites.errorString();
  }
  // Objects each drawing one sprite: item 100 draws sprite 1, item 101 sprite 2, ...
  static objects::TObjectFile itemsDrawing(std::uint32_t sprites) {
    std::vector<objects::TObject> items;
    for (std::uint32_t k = 0; k < sprites; ++k) {
      items.push_back(
          testing::object(k1098, TObjectCategory::Item, 100 + k, {}, TBlockShape{}, k + 1));
    }
    objects::TObjectFile file;
    std::string reason;
    EXPECT_TRUE(objects::TObjectFile::build(1, k1098, items, file, reason)) << reason;
    return file;
  }

  void SetUp() override {
    using testing::recordOf;
    using testing::RunPixel;
    // Six pixels from index 40 on (P), three at the end (Q), and two with a gap between (R).
    std::vector<RunPixel> p;
    for (const TColor32 colour : kColours) p.push_back({colour});
    const std::vector<RunPixel> q = {{kColours[0]}, {kColours[1]}, {kColours[2]}};
    std::vector<RunPixel> changedLast = p;
    changedLast.back().colour ^= 0x010101u;
    std::vector<RunPixel> partialLast = p;
    partialLast.back().alpha = 0x80;
    // The source, with alpha: its encoder's plain runs.
    load(fromSprites, kAlpha,
         {recordOf(kAlpha, {{40, p}}), recordOf(kAlpha, {{1000, q}}),
          // P with its last pixel another colour: the same runs and the same first pixel.
          recordOf(kAlpha, {{40, changedLast}}),
          // P with its last pixel half transparent.
          recordOf(kAlpha, {{40, partialLast}}),
          // R as one run with a pixel of alpha 0 inside it.
          recordOf(kAlpha, {{10, {{kColours[3]}, {0x777777u, 0}, {kColours[4]}}}})},
         "from.spr");
    // The target, without alpha: a sprite none of them is, then P with its runs split apart, Q,
    // and R as two runs.
    load(targetSprites, kOpaque,
         {recordOf(kOpaque, {{0, {{kColours[5]}}}}),
          recordOf(kOpaque, {{20, {}}, {20, {p[0], p[1]}}, {0, {}}, {0, {p[2], p[3], p[4], p[5]}}}),
          recordOf(kOpaque, {{1000, q}}),
          recordOf(kOpaque, {{10, {{kColours[3]}}}, {1, {{kColours[4]}}}})},
         "target.spr");
    from = itemsDrawing(5);
    target = itemsDrawing(1);
  }

  testing::TempDir dir;
  FakeHost host;
  TSpriteFile fromSprites{host};
  TSpriteFile targetSprites{host};
  objects::TObjectFile from;
  objects::TObjectFile target;
};

TEST_F(RecordsImportTest, EqualPixelsAreFoundHoweverTheirRecordsLookAndOnlyThey) {
  TObjectChoice chosen;
  chosen[0] = {100, 101, 102, 103, 104};
  TObjectImport plan;
  std::string reason;
  ASSERT_TRUE(planObjectImport(targetSprites, target, fromSprites, from, chosen, plan, reason))
      << reason;
  // P, Q and R are the target's 2, 3 and 4; P changed in its last pixel's colour or alpha is
  // new, though its runs and first pixel are P's.
  std::vector<std::uint32_t> drawn;
  for (const objects::TObject& object : plan.objects)
    drawn.push_back(object.groups[0].block.sprites[0]);
  EXPECT_EQ(drawn, (std::vector<std::uint32_t>{2, 3, 5, 6, 4}));
  EXPECT_EQ(plan.reused, 3u);
  EXPECT_EQ(plan.appended, (std::vector<std::uint32_t>{3, 4}));
}

TEST_F(RecordsImportTest, TheTargetsSpritesAreDecodedOnlyToConfirmAMatch) {
  // Sprites like P in their runs and first pixel, but in no other target sprite's pixels: the
  // target is looked through without decoding a sprite.
  TObjectChoice chosen;
  chosen[0] = {102, 103};
  TObjectImport plan;
  std::string reason;
  ASSERT_TRUE(planObjectImport(targetSprites, target, fromSprites, from, chosen, plan, reason))
      << reason;
  EXPECT_EQ(plan.reused, 0u);
  EXPECT_EQ(plan.appended, (std::vector<std::uint32_t>{3, 4}));
  ASSERT_NE(targetSprites.records(), nullptr);
  EXPECT_EQ(targetSprites.records()->cachedBytes(), 0u);
}

}  // namespace
}  // namespace tess
