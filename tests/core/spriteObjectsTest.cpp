// The object file beside a sprite file, and what the editor says of an opening and of an edit
// that objects see.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/spriteObjects.h"
#include "objects/ObjectFixtures.h"
#include "platform/platform.h"

namespace tess {
namespace {

using objects::TBlockShape;
using objects::TObjectCategory;

// Layout of every sample object, with all three options on, as the layout name set in sample()
// spells out.
const objects::TObjectLayout k1098{objects::TObjectFamily::V1000, true, true, true};

// Items 100 and 101 draw sprite 1; item 102 draws sprites 2-3; outfit 1 draws sprites 20-23 and
// (moving) 1020-1031.
TOpenObjects sample(TObjectOpening opening = {}) {
  using testing::object;
  const std::vector<objects::TObject> all = {
      object(k1098, TObjectCategory::Item, 100, {}, TBlockShape{}, 1),
      object(k1098, TObjectCategory::Item, 101, {}, TBlockShape{}, 1),
      object(k1098, TObjectCategory::Item, 102, {}, TBlockShape{.frames = 2}, 2),
      object(k1098, TObjectCategory::Outfit, 1, {}, TBlockShape{.patternX = 4}, 20),
  };
  std::string reason;
  // build writes the object file into opening.file; a failure prints its reason beside the
  // expectation.
  EXPECT_TRUE(objects::TObjectFile::build(0x4A10, k1098, all, opening.file, reason)) << reason;
  opening.layoutName = "10.98 with extended IDs, frame durations and frame groups";
  // Only the file name of this path shows in the opened text, "Opened Tibia.dat ...".
  return TOpenObjects("/clients/Tibia.dat", std::move(opening));
}

class ObjectFileBesideTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A folder per process, so test runs in separate processes don't share files; TearDown removes
    // it and ignores any error.
    FDir = std::filesystem::temp_directory_path() /
           ("tess-beside-" + std::to_string(platform::processId()));
    std::filesystem::create_directories(FDir);
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(FDir, ignored);
  }
  // Creates a one-byte file and returns its path as UTF-8, the form objectFileBeside takes and
  // returns.
  std::string touch(const std::string& name) const {
    const std::filesystem::path path = FDir / name;
    std::ofstream(path) << "x";
    return platform::utf8FromPath(path);
  }
  std::string at(const std::string& name) const { return platform::utf8FromPath(FDir / name); }

  std::filesystem::path FDir;
};

TEST_F(ObjectFileBesideTest, FindsTheDatOfTheSameNameAndNothingElse) {
  const std::string sprites = touch("Tibia.spr");
  // Before the .dat exists the lookup gives an empty string; it finds the file only once it has
  // been created.
  EXPECT_EQ(objectFileBeside(sprites), "");
  const std::string objects = touch("Tibia.dat");
  EXPECT_EQ(objectFileBeside(sprites), objects);
  // Another name, a folder of the name, no name at all.
  EXPECT_EQ(objectFileBeside(touch("Other.spr")), "");
  // A directory named like the .dat doesn't count as the object file.
  std::filesystem::create_directories(FDir / "Folder.dat");
  EXPECT_EQ(objectFileBeside(touch("Folder.spr")), "");
  EXPECT_EQ(objectFileBeside(""), "");
  // A client's names in capitals.
  const std::string upper = touch("TIBIA2.SPR");
  const std::string upperObjects = touch("TIBIA2.DAT");
  // Compared with equivalent rather than as strings, so the returned path need only name the same
  // file, whatever its spelling.
  EXPECT_EQ(std::filesystem::equivalent(platform::pathFromUtf8(objectFileBeside(upper)),
                                        platform::pathFromUtf8(upperObjects)),
            true);
  // A .dat never goes with itself.
  EXPECT_EQ(objectFileBeside(at("Tibia.dat")), "");
}

TEST(SpriteObjectsTest, AnOpeningIsNamedWithItsLayoutAndContents) {
  TObjectOpening opening;
  opening.firstFailure = "7.55-7.72 stops at item 100 at offset 12: too short";
  opening.alsoRead = {"10.00-10.98"};
  const TOpenObjects objects = sample(std::move(opening));
  EXPECT_EQ(objectsOpenedText(objects),
            "Opened Tibia.dat as 10.98 with extended IDs, frame durations and frame groups: "
            "3 items and 1 outfit");
  // The second argument is the sprite count of the sprite file: with 2000 nothing drawn lies
  // beyond it, while with 30 the highest ID drawn, 1031, does, and a third note says so.
  EXPECT_EQ(objectsOpenedNotes(objects, 2000),
            (std::vector<std::string>{
                "The layout tried first did not read it: 7.55-7.72 stops at item 100 at offset 12: "
                "too short",
                "It reads as 10.00-10.98 too"}));
  EXPECT_EQ(objectsOpenedNotes(objects, 30),
            (std::vector<std::string>{
                "The layout tried first did not read it: 7.55-7.72 stops at item 100 at offset 12: "
                "too short",
                "It reads as 10.00-10.98 too",
                "Its objects draw sprites up to ID 1031; the sprite file has 30 sprites"}));
}

TEST(SpriteObjectsTest, AnEditNamesTheObjectsItReachesEachOnce) {
  const TOpenObjects objects = sample();
  // Each case lists edited sprite IDs; reached counts distinct objects drawing any of them. When
  // only some are drawn, as 1 of {1, 7, 8} by items 100 and 101, the note says "1 of them"; {2, 3}
  // both go to item 102, counted once.
  const struct {
    std::vector<std::uint32_t> sprites;
    std::size_t reached;
    std::string note;
  } cases[] = {
      {{1}, 2, "Drawn by 2 objects"},
      {{3}, 1, "Drawn by 1 object"},
      {{2, 3}, 1, "Drawn by 1 object"},
      {{1, 2, 20, 1031}, 4, "Drawn by 4 objects"},
      {{1, 7, 8}, 2, "1 of them drawn by 2 objects"},
      {{1, 2, 7}, 3, "2 of them drawn by 3 objects"},
      {{7}, 0, ""},
      {{5000, 0}, 0, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(objectsDrawingAny(objects, c.sprites), c.reached) << c.note;
    EXPECT_EQ(objectsReachedNote(objects, c.sprites), c.note);
  }
}

}  // namespace
}  // namespace tess
