/*
 * Tests replaying journal steps onto a sprite document, and the helpers around it. StepReplayTest
 * fills a sprite file with kStart, applies steps through TDocumentReplay and compares snapshots
 * after each do, undo and redo; a refused step must leave both the sprites and the history
 * untouched. The journal tests write steps with TJournalWriter and read them back through
 * playJournal and journalSprites, including torn and unreadable files. JournalBaseTest saves a
 * real base file and checks how baseState tells an untouched base from a changed or missing one.
 * journalVersion picks a catalog entry for a header.
 */
#include "recovery/stepSprites.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/spriteDocument.h"
#include "objects/ObjectFixtures.h"
#include "recovery/TJournalWriter.h"
#include "recovery/journalBase.h"
#include "recovery/journalReplay.h"
#include "sprite/TSpriteFile.h"
#include "support/FakeHost.h"
#include "support/TempDir.h"

namespace tess {
namespace {

namespace rec = recovery;
using namespace tess::recovery;
namespace fs = std::filesystem;
using testing::FakeHost;
using testing::TempDir;

// A 32x32 picture that differs for every seed, with some fully transparent pixels.
std::vector<std::uint32_t> picture(std::uint32_t seed) {
  // Pixels whose (i + seed) is a multiple of 7 are fully transparent; all others are opaque, with
  // a colour taken from seed and index. For seed 1, pixels 6, 13, 20 and so on are transparent.
  std::vector<std::uint32_t> pixels(rec::kStepPixels);
  for (std::uint32_t i = 0; i < pixels.size(); ++i) {
    pixels[i] =
        (i + seed) % 7 == 0 ? 0x00FFFFFFu : 0xFF000000u | ((seed * 2654435761u + i) & 0xFFFFFF);
  }
  return pixels;
}

// shown is a visible sprite with a picture, cleared is marked cleared but keeps its picture, and
// nothing is cleared with no picture.
rec::TStepSprite shown(std::uint32_t seed) { return {false, 0, picture(seed)}; }
rec::TStepSprite cleared(std::uint32_t seed) { return {true, 0, picture(seed)}; }
rec::TStepSprite nothing() { return {true, 0, {}}; }

// Sprites as steps describe them: what a test compares before and after.
using Sprites = std::vector<rec::TStepSprite>;

// Also checks that the IDs run 1, 2, 3 and so on in order, so a step that leaves a gap or reorders
// sprites fails here.
Sprites snapshot(const TSpriteFile& file) {
  Sprites sprites;
  for (std::size_t i = 0; i < file.Sprites.size(); ++i) {
    EXPECT_EQ(file.Sprites[i]->ID(), static_cast<std::int32_t>(i + 1));
    sprites.push_back(stepSpriteOf(*file.Sprites[i]));
  }
  return sprites;
}

// Starts a new file and appends each sprite with the next ID, so the file holds exactly the given
// sprites with IDs 1 to n.
void fill(TSpriteFile& file, const Sprites& sprites) {
  file.New();
  for (const rec::TStepSprite& step : sprites) {
    auto sprite = spriteOfStep(step);
    sprite->setID(static_cast<std::int32_t>(file.Sprites.size() + 1));
    file.Sprites.push_back(std::move(sprite));
  }
}

// A 10.98 object file of one item drawing sprite 1.
std::vector<std::uint8_t> objectBytes() {
  // Builds the file through the object fixture and returns its bytes; a failed build is reported,
  // but the bytes are returned anyway.
  const objects::TObjectLayout layout{objects::TObjectFamily::V1000, true, true, true};
  objects::TObjectFile file;
  std::string reason;
  EXPECT_TRUE(objects::TObjectFile::build(
      0x4A10, layout,
      {testing::object(layout, objects::TObjectCategory::Item, 100, {}, objects::TBlockShape{}, 1)},
      file, reason))
      << reason;
  return file.bytes();
}

// Sprite 1 shows a picture, 2 is empty with nothing, 3 is cleared and keeps its picture, 4 shows
// another.
const Sprites kStart = {shown(1), nothing(), cleared(3), shown(4)};

class StepReplayTest : public ::testing::Test {
 protected:
  // Each test starts from kStart; tests that loop over cases refill the file for each case.
  void SetUp() override { fill(file, kStart); }

  // Declared in this order so that each member is built after the one it refers to: the file uses
  // host, the document wraps the file, and the replay wraps the document.
  FakeHost host;
  TSpriteFile file{host};
  TSpriteDocument document{file};
  TDocumentReplay replay{document};
};

TEST_F(StepReplayTest, EachStepIsDoneUndoneAndRedoneExactly) {
  struct Case {
    const char* name;
    rec::TJournalStep step;
    Sprites after;
  };
  // Worked results. clone appends copies of sprites 4, 3 and 1, giving shown(4), nothing() and
  // shown(1). remove 3 takes off the last three sprites, leaving shown(1). The first number of an
  // objects step is how many sprites it takes off the end, so 2 leaves two sprites before the
  // three it appends.
  const std::vector<Case> cases = {
      {"append",
       rec::TAppendStep{"Add", {shown(7), nothing(), cleared(8)}},
       {shown(1), nothing(), cleared(3), shown(4), shown(7), nothing(), cleared(8)}},
      // A cleared sprite is copied as an empty one, as the editor's Clone copies it.
      {"clone",
       rec::TCloneStep{{{4, 0}, {3, 0}, {1, 0}}},
       {shown(1), nothing(), cleared(3), shown(4), shown(4), nothing(), shown(1)}},
      {"replace",
       rec::TReplaceStep{{{2, shown(9)}, {1, nothing()}, {4, cleared(10)}}},
       {nothing(), shown(9), cleared(3), cleared(10)}},
      // Sprite 2 has no picture to show: it stays empty whatever the step asks.
      {"flags",
       rec::TFlagsStep{{{1, true}, {3, false}, {2, false}}},
       {cleared(1), nothing(), shown(3), shown(4)}},
      {"remove", rec::TRemoveStep{3}, {shown(1)}},
      {"remove nothing", rec::TRemoveStep{0}, kStart},
      {"objects",
       rec::TObjectsStep{2, {shown(7), nothing(), shown(8)}, std::nullopt},
       {shown(1), nothing(), shown(7), nothing(), shown(8)}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    fill(file, kStart);
    // A fresh replay for each case, so each starts with an empty history.
    TDocumentReplay fresh(document);
    std::string why;
    ASSERT_TRUE(fresh.apply(test.step, why)) << why;
    EXPECT_EQ(snapshot(file), test.after);
    // Two rounds check that a redo leaves the history ready for another undo.
    for (int round = 0; round < 2; ++round) {
      ASSERT_TRUE(fresh.apply(rec::TUndoStep{}, why)) << why;
      EXPECT_EQ(snapshot(file), kStart);
      ASSERT_TRUE(fresh.apply(rec::TRedoStep{}, why)) << why;
      EXPECT_EQ(snapshot(file), test.after);
    }
  }
}

TEST_F(StepReplayTest, UndoAndRedoWalkAHistoryOfSeveralSteps) {
  std::string why;
  ASSERT_TRUE(replay.apply(rec::TAppendStep{"Add", {shown(5)}}, why)) << why;
  const Sprites appended = snapshot(file);
  ASSERT_TRUE(replay.apply(rec::TReplaceStep{{{5, shown(6)}}}, why)) << why;
  const Sprites replaced = snapshot(file);
  ASSERT_TRUE(replay.apply(rec::TRemoveStep{2}, why)) << why;

  // Undoes the remove, then the replace, then the append, checking the state after each.
  for (const Sprites* state : {&replaced, &appended, &kStart}) {
    ASSERT_TRUE(replay.apply(rec::TUndoStep{}, why)) << why;
    EXPECT_EQ(snapshot(file), *state);
  }
  ASSERT_TRUE(replay.apply(rec::TRedoStep{}, why)) << why;
  EXPECT_EQ(snapshot(file), appended);
  // A new step after an undo drops what could have been redone.
  ASSERT_TRUE(replay.apply(rec::TFlagsStep{{{5, true}}}, why)) << why;
  // The undone replace and remove were dropped by the flags step, so there is nothing to redo.
  EXPECT_FALSE(replay.apply(rec::TRedoStep{}, why));
  ASSERT_TRUE(replay.apply(rec::TUndoStep{}, why)) << why;
  // Undoing the flags step goes back to the state after the append.
  EXPECT_EQ(snapshot(file), appended);
}

TEST_F(StepReplayTest, RefusesStepsThatDoNotFitAndChangesNothing) {
  struct Case {
    const char* name;
    rec::TJournalStep step;
    const char* why;
  };
  const std::vector<Case> cases = {
      {"clone of an unknown sprite", rec::TCloneStep{{{1, 0}, {5, 0}}}, "sprite 5 does not exist"},
      {"clone in an unknown mode", rec::TCloneStep{{{1, 7}}}, "unknown draw mode"},
      {"replace of sprite 0", rec::TReplaceStep{{{0, shown(1)}}}, "sprite 0 does not exist"},
      {"replace with a shown sprite without a picture", rec::TReplaceStep{{{1, {false, 0, {}}}}},
       "has no image"},
      {"flags of a negative ID", rec::TFlagsStep{{{2, true}, {-1, true}}},
       "sprite -1 does not exist"},
      {"append of a shown sprite without a picture", rec::TAppendStep{"Add", {{false, 0, {}}}},
       "has no image"},
      {"remove of more than there are", rec::TRemoveStep{5}, "more sprites"},
      {"objects taking out more than there are", rec::TObjectsStep{5, {}, std::nullopt},
       "more sprites"},
      {"objects of a layout there is none of",
       rec::TObjectsStep{0, {}, rec::TStepObjects{"Tibia.dat", 9, 0, objectBytes()}},
       "layout there is none of"},
      {"objects that do not read",
       rec::TObjectsStep{0, {}, rec::TStepObjects{"Tibia.dat", 4, 7, {1, 2, 3}}}, "does not read"},
      {"undo with nothing done", rec::TUndoStep{}, "nothing to undo"},
      {"redo with nothing undone", rec::TRedoStep{}, "nothing to redo"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    std::string why;
    EXPECT_FALSE(replay.apply(test.step, why));
    EXPECT_NE(why.find(test.why), std::string::npos) << why;
    // Even a step whose earlier entries fit, such as flags of sprite 2 before -1 or a clone of 1
    // before 5, changes nothing.
    EXPECT_EQ(snapshot(file), kStart);
  }
  // The refusals left the history as it was: one step done is one step to undo.
  std::string why;
  // Removing 4 takes all of kStart. One undo restores it, and a second finds nothing, so none of
  // the refused steps entered the history.
  ASSERT_TRUE(replay.apply(rec::TRemoveStep{4}, why)) << why;
  ASSERT_TRUE(replay.apply(rec::TUndoStep{}, why)) << why;
  EXPECT_EQ(snapshot(file), kStart);
  EXPECT_FALSE(replay.apply(rec::TUndoStep{}, why));
}

// An objects step leaves its object file open, and its undoing the one before; what the steps
// left is what the command-line tool's recovery writes.
TEST_F(StepReplayTest, AnObjectsStepLeavesItsObjectFileAndUndoingItTheOneBefore) {
  const rec::TStepObjects imported{"Tibia.dat", 4, 7, objectBytes()};
  std::string why;
  EXPECT_FALSE(replay.objectsChanged());
  // Takes out nothing, adds one sprite and opens the imported object file.
  ASSERT_TRUE(replay.apply(rec::TObjectsStep{0, {shown(7)}, imported}, why)) << why;
  ASSERT_TRUE(replay.objectsChanged());
  EXPECT_EQ(replay.objects(), imported);
  // Takes that one sprite out again and closes the object file: the sprites are back at kStart,
  // but the objects still count as changed.
  ASSERT_TRUE(replay.apply(rec::TObjectsStep{1, {}, std::nullopt}, why)) << why;
  EXPECT_TRUE(replay.objectsChanged());
  EXPECT_EQ(replay.objects(), std::nullopt);
  EXPECT_EQ(snapshot(file), kStart);
  ASSERT_TRUE(replay.apply(rec::TUndoStep{}, why)) << why;
  EXPECT_EQ(replay.objects(), imported);
  ASSERT_TRUE(replay.apply(rec::TUndoStep{}, why)) << why;
  // After both undos the object file is as it was before the first step, so nothing counts as
  // changed.
  EXPECT_FALSE(replay.objectsChanged());
  EXPECT_EQ(snapshot(file), kStart);

  // The object file reads back as it was.
  objects::TObjectFile read;
  // The step's bytes parse back into a file of the one item.
  ASSERT_TRUE(rec::objectsOfStep(imported, read, why)) << why;
  EXPECT_EQ(read.size(), 1u);
}

// Undone entry by entry, a step that names a sprite twice would put back what its first entry
// brought instead of what the sprite had; the editor never writes one, and a replay refuses it.
TEST_F(StepReplayTest, AStepNamingASpriteTwiceIsRefusedSinceItsUndoWouldMissTheStart) {
  const std::vector<rec::TJournalStep> steps = {
      rec::TReplaceStep{{{1, shown(5)}, {2, shown(7)}, {1, shown(6)}}},
      rec::TFlagsStep{{{3, false}, {3, true}}},
  };
  for (const rec::TJournalStep& step : steps) {
    fill(file, kStart);
    TDocumentReplay fresh(document);
    std::string why;
    // Either way the file must end at kStart, and the reason must name the sprite given twice.
    if (fresh.apply(step, why)) {
      ASSERT_TRUE(fresh.apply(rec::TUndoStep{}, why)) << why;
    }
    EXPECT_EQ(snapshot(file), kStart);
    EXPECT_NE(why.find("is named twice"), std::string::npos) << why;
  }
}

// ----- journals

void writeJournal(const std::string& path, const rec::TJournalHeader& header,
                  const std::vector<rec::TJournalStep>& steps) {
  // Encodes each step and appends it under its step type, then flushes so the file is complete
  // before the writer is destroyed.
  rec::TJournalWriter writer(path, header);
  for (const rec::TJournalStep& step : steps) {
    std::vector<std::uint8_t> payload;
    std::string why;
    ASSERT_TRUE(rec::encodeStep(step, payload, why)) << why;
    writer.append(static_cast<std::uint8_t>(rec::stepType(step)), payload);
  }
  ASSERT_TRUE(writer.flush()) << writer.errorString();
}

// Cuts the last `bytes` bytes off, as a writer killed in the middle of a record leaves it.
void tear(const std::string& path, std::uintmax_t bytes) {
  // Shortens the file by `bytes` from its end, which must not exceed its size.
  fs::resize_file(path, fs::file_size(path) - bytes);
}

TEST_F(StepReplayTest, PlayJournalStopsAtTheFirstStepThatDoesNotFit) {
  const TempDir dir;
  const std::string journal = dir.file("w.journal");
  writeJournal(
      journal, {},
      {rec::TAppendStep{"Add", {shown(5)}}, rec::TFlagsStep{{{9, true}}}, rec::TRemoveStep{1}});
  // Step 2 names sprite 9 while only 5 exist, so the replay stops there with step 1 applied and
  // step 3 never tried. Steps in the reason count from 1.
  const TReplayResult result = playJournal(
      journal,
      [&](const rec::TJournalStep& step, std::string& why) { return replay.apply(step, why); });
  EXPECT_EQ(result.steps, 1u);
  EXPECT_EQ(result.stoppedBecause, "step 2: sprite 9 does not exist");
  Sprites expected = kStart;
  expected.push_back(shown(5));
  EXPECT_EQ(snapshot(file), expected);
}

TEST(JournalSprites, HoldWhatWasAddedAndEveryReplacingPicture) {
  const TempDir dir;
  const std::string journal = dir.file("w.journal");
  writeJournal(journal, {},
               {rec::TAppendStep{"Add", {shown(1), nothing()}}, rec::TCloneStep{{{1, 0}}},
                rec::TReplaceStep{{{1, cleared(2)}, {2, nothing()}, {3, shown(3)}}},
                rec::TFlagsStep{{{1, true}}}, rec::TUndoStep{}, rec::TRedoStep{},
                rec::TRemoveStep{1}, rec::TAppendStep{"Paste", {shown(4)}}});
  const auto sprites = [&](TReplayResult& result) {
    Sprites got;
    // Turns each sprite journalSprites gives into step form, so it can be compared with shown,
    // cleared and nothing.
    for (const auto& sprite : journalSprites(journal, result)) got.push_back(stepSpriteOf(*sprite));
    return got;
  };
  TReplayResult result;
  // A replaced picture comes back shown even when the step left it cleared: it is the work.
  EXPECT_EQ(sprites(result), (Sprites{shown(1), nothing(), shown(2), shown(3), shown(4)}));
  EXPECT_EQ(result.steps, 8u);
  EXPECT_TRUE(result.read.complete());
  EXPECT_EQ(result.stoppedBecause, "");

  // Cutting 3 bytes tears the last record, the Paste, so its picture and its step are lost: 7
  // steps, ending Torn.
  tear(journal, 3);
  EXPECT_EQ(sprites(result), (Sprites{shown(1), nothing(), shown(2), shown(3)}));
  EXPECT_EQ(result.steps, 7u);
  EXPECT_EQ(result.read.end, rec::TJournalEnd::Torn);

  // Four bytes that are no journal: the read is refused, no sprites come back, and a reason is
  // given.
  tess::testing::writeBytes(journal, {'n', 'o', 'p', 'e'});
  EXPECT_EQ(sprites(result), Sprites{});
  EXPECT_TRUE(result.read.refused());
  EXPECT_NE(result.stoppedBecause, "");
}

// ----- the file a journal was made on

// Overwrites bytes of the file at `offset`.
void poke(const std::string& path, std::uintmax_t offset, char byte) {
  // Opens the file for both reading and writing, so the rest of it stays as it was.
  std::fstream stream(path, std::ios::binary | std::ios::in | std::ios::out);
  stream.seekp(static_cast<std::streamoff>(offset));
  stream.put(byte);
  ASSERT_TRUE(stream.good());
}

class JournalBaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    version.name = "10.98";
    version.spriteSignature = 0x57BBD603;
    version.sprite32 = true;
    saveBase();
  }

  // The base file as a fresh save writes it, with no sprite file left holding it.
  void saveBase() {
    // A local file, destroyed on return, so nothing keeps the base open during the test.
    TSpriteFile file(host);
    fill(file, {shown(1), nothing(), shown(2)});
    ASSERT_TRUE(file.save(path, version.spriteSignature, layoutOf(version))) << file.errorString();
  }

  FakeHost host;
  TVersionInfo version;
  TempDir dir;
  const std::string path = dir.file("base.spr");
};

TEST_F(JournalBaseTest, TellsTheSameFileFromAChangedOrMissingOne) {
  struct Case {
    const char* name;
    std::function<void(const std::string&)> change;
    TBaseState state;
  };
  const std::vector<Case> cases = {
      {"untouched", [](const std::string&) {}, TBaseState::Same},
      // Copying a file back gives it a new time and nothing else.
      {"a new time",
       [](const std::string& base) {
         // Moves the modification time back 30 hours. The content is unchanged, so the base still
         // counts as the same.
         fs::last_write_time(base, fs::last_write_time(base) - std::chrono::hours(30));
       },
       TBaseState::Same},
      // The table starts after the 4-byte signature and the 4-byte count.
      {"a changed table entry", [](const std::string& base) { poke(base, 8 + 4, '\x01'); },
       TBaseState::Changed},
      {"a changed signature", [](const std::string& base) { poke(base, 0, '\x04'); },
       TBaseState::Changed},
      {"a changed count", [](const std::string& base) { poke(base, 4, '\x02'); },
       TBaseState::Changed},
      {"a byte more",
       [](const std::string& base) { fs::resize_file(base, fs::file_size(base) + 1); },
       TBaseState::Changed},
      {"deleted", [](const std::string& base) { fs::remove(base); }, TBaseState::Missing},
      {"a folder in its place",
       [](const std::string& base) {
         fs::remove(base);
         fs::create_directory(base);
       },
       TBaseState::Missing},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    // Each case starts from a fresh save; remove_all also clears a folder that an earlier case
    // left in the base's place.
    fs::remove_all(path);
    saveBase();
    // The header is taken before the change, so baseState compares the changed file with what was
    // recorded.
    const rec::TJournalHeader header = journalHeaderFor(workBaseFor(path, version));
    EXPECT_EQ(header.basePath, path);
    EXPECT_EQ(header.baseSize, fs::file_size(path));
    EXPECT_EQ(header.signature, version.spriteSignature);
    EXPECT_TRUE(header.sprite32);
    test.change(path);
    EXPECT_EQ(baseState(header), test.state);
  }
}

TEST_F(JournalBaseTest, ANewFileIsAlwaysItsOwnBaseAndAnUnreadableOneNeverIs) {
  // An empty path stands for a new file: its header has no path and counts as Same.
  const rec::TJournalHeader fresh = journalHeaderFor(workBaseFor({}, version));
  EXPECT_EQ(fresh.basePath, "");
  EXPECT_EQ(baseState(fresh), TBaseState::Same);

  // A file that could not be read when the work began is not the one found there later.
  const std::string later = dir.file("later.spr");
  // The header is made while the file does not exist yet; a file copied there later is therefore
  // Changed.
  const rec::TJournalHeader unread = journalHeaderFor(workBaseFor(later, version));
  fs::copy_file(path, later);
  EXPECT_EQ(baseState(unread), TBaseState::Changed);
}

TEST(JournalVersion, IsTheCatalogEntryOfTheNameAndLayoutElseTheHeadersOwn) {
  const std::vector<TVersionInfo> catalog = {
      {0x57BBD603, "10.98", true, false},
      {0x0BADF00D, "10.98", true, true},
      {0x439852BE, "7.60", false, false},
  };
  rec::TJournalHeader header;
  header.clientVersion = "10.98";
  header.sprite32 = true;
  header.alpha = true;
  header.signature = 0x12345678;
  // The name, sprite32 and alpha match the second entry, so its signature replaces the header's
  // own.
  TVersionInfo found = journalVersion(header, catalog);
  EXPECT_EQ(found.spriteSignature, 0x0BADF00D);
  EXPECT_TRUE(found.alpha);

  header.clientVersion = "10.98 (16-bit)";
  header.sprite32 = false;
  header.alpha = false;
  // No entry has this name, so the result is built from the header itself: its name, signature and
  // flags.
  found = journalVersion(header, catalog);
  EXPECT_EQ(found.name, "10.98 (16-bit)");
  EXPECT_EQ(found.spriteSignature, 0x12345678);
  EXPECT_FALSE(found.sprite32);
  EXPECT_FALSE(found.alpha);
}

}  // namespace
}  // namespace tess
