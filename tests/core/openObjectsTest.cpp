// Which objects draw a sprite, in the words the window shows, and the sprites nothing draws.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/openObjects.h"
#include "objects/ObjectFixtures.h"

namespace tess {
namespace {

using objects::TBlockShape;
using objects::TObjectCategory;

const objects::TObjectLayout k1098{objects::TObjectFamily::V1000, true, true, true};

// Item 100 draws sprite 1; item 101 three frames of sprites 2-4; item 102 draws sprite 2 again;
// outfit 1 faces four ways, idle (sprites 20-27, two frames) and moving (sprites 1020-1031).
TOpenObjects sample() {
  using testing::object;
  std::vector<objects::TObject> all = {
      object(k1098, TObjectCategory::Item, 100, {}, TBlockShape{}, 1),
      object(k1098, TObjectCategory::Item, 101, {}, TBlockShape{.frames = 3}, 2),
      object(k1098, TObjectCategory::Item, 102, {}, TBlockShape{}, 2),
      object(k1098, TObjectCategory::Outfit, 1, {}, TBlockShape{.patternX = 4, .frames = 2}, 20),
  };
  TObjectOpening opening;
  std::string reason;
  EXPECT_TRUE(objects::TObjectFile::build(0x4A10, k1098, all, opening.file, reason)) << reason;
  return TOpenObjects("/clients/1098/Tibia.dat", std::move(opening));
}

TEST(OpenObjectsTest, UsedByNamesEachObjectOnceWithItsPlace) {
  const TOpenObjects objects = sample();
  EXPECT_EQ(objects.fileName(), "Tibia.dat");
  const struct {
    std::uint32_t sprite;
    std::string text;
    std::size_t objects;
  } cases[] = {
      {1, "Sprite 1: item 100", 1},
      {2, "Sprite 2: item 101 (frame 1), item 102", 2},
      {4, "Sprite 4: item 101 (frame 3)", 1},
      // Directions run north, east, south, west within each frame.
      {22, "Sprite 22: outfit 1 (south, idle, frame 1)", 1},
      {24, "Sprite 24: outfit 1 (north, idle, frame 2)", 1},
      {1031, "Sprite 1031: outfit 1 (west, moving, frame 3)", 1},
      {5, "Sprite 5: no object draws it", 0},
      {999999, "Sprite 999999: no object draws it", 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(usedByText(objects, c.sprite), c.text) << c.sprite;
    EXPECT_EQ(objects.objectsDrawing(c.sprite), c.objects) << c.sprite;
  }
}

TEST(OpenObjectsTest, ManyUsersAreCutShortAndRepeatsCounted) {
  using testing::object;
  std::vector<objects::TObject> all;
  for (std::uint32_t id = 100; id < 112; ++id) {
    all.push_back(object(k1098, TObjectCategory::Item, id, {}, TBlockShape{}, 7));
  }
  // Item 112 draws sprite 7 in both of its frames.
  objects::TObject twice =
      object(k1098, TObjectCategory::Item, 112, {}, TBlockShape{.frames = 2}, 7);
  twice.groups[0].block.sprites = {7, 7};
  all.push_back(twice);
  TObjectOpening opening;
  std::string reason;
  ASSERT_TRUE(objects::TObjectFile::build(1, k1098, all, opening.file, reason)) << reason;
  const TOpenObjects objects("Tibia.dat", std::move(opening));
  EXPECT_EQ(usedByText(objects, 7, 2), "Sprite 7: item 100, item 101 and 11 more objects");
  const std::vector<TSpriteUser> users = spriteUsers(objects, 7);
  ASSERT_EQ(users.size(), 13u);
  EXPECT_EQ(userText(users.back()), "item 112 (frame 1; 1 more place)");
}

TEST(OpenObjectsTest, UnusedFollowsTheSpriteCount) {
  const TOpenObjects objects = sample();
  // Fewer sprites than the file names, then more: the ones beyond every ID are unused too.
  EXPECT_EQ(objects.unused(6), (std::vector<std::uint32_t>{5, 6}));
  const std::vector<std::uint32_t> many = objects.unused(1040);
  EXPECT_EQ(many.front(), 5u);
  EXPECT_EQ(many.back(), 1040u);
  EXPECT_TRUE(std::find(many.begin(), many.end(), 1031u) == many.end());
  EXPECT_TRUE(std::find(many.begin(), many.end(), 1032u) != many.end());
  EXPECT_TRUE(objects.unused(0).empty());
}

TEST(OpenObjectsTest, AFileThatDoesNotReadSaysWhyAndKeepsNothing) {
  std::unique_ptr<TOpenObjects> result;
  std::string reason;
  EXPECT_FALSE(TOpenObjects::open("/no/such/folder/Tibia.dat", std::nullopt, {}, result, reason));
  EXPECT_FALSE(reason.empty());
  EXPECT_EQ(result, nullptr);
}

}  // namespace
}  // namespace tess
