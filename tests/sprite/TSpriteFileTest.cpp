/*
 * Tests TSpriteFile's load, save, New and clear against small .spr files written into a temporary
 * directory, with a FakeHost standing in for the host. Code is run in the middle of an operation
 * in two ways: listeners on onLoadSprite run during loads and saves, and host.onPendingEvents runs
 * while a save pumps events. The tests check the order of onListChange notifications, and that
 * sprites are still alive when they are released. They check that a listener may add itself twice
 * or remove itself mid-call, and that a list changed under a load or save makes it fail without
 * touching what the change left or writing the file. The busy flags must hold for the whole
 * operation and be cleared afterwards.
 */
#include "sprite/TSpriteFile.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "SprBytes.h"
#include "SpriteFixtures.h"
#include "support/FakeHost.h"
#include "support/TempDir.h"

namespace tess {
namespace {

using testing::append;
using testing::FakeHost;
using testing::makeEmptySprite;
using testing::makeSprite;
using testing::ProgressLog;
using testing::SprBytes;
using testing::TempDir;

// A PixelRule that ignores the index and gives every pixel the same colour.
TColor32 opaqueRed(int) { return 0xFFFF0000u; }

// Three sprites: opaque, empty, opaque; written as a 16-bit file.
std::string writeSmallFile(const TempDir& dir, const std::string& name = "small.spr") {
  FakeHost host;
  TSpriteFile file(host);
  append(file, makeSprite(opaqueRed));
  append(file, makeEmptySprite());
  // Odd indices get one colour and even ones 0, so this sprite mixes zero and non-zero pixels.
  append(file, makeSprite([](int i) { return i % 2 ? 0xFF00FF00u : 0u; }));
  const std::string path = dir.file(name);
  // EXPECT, not ASSERT: gtest's ASSERT macros can only be used in functions returning void. A load
  // of this file is later expected to set signature to 0x1234.
  EXPECT_TRUE(file.save(path, 0x1234, false));
  return path;
}

TEST(TSpriteTest, ANewSpriteIsEmptyWithIdZeroAndNoBitmap) {
  const TSprite sprite;
  EXPECT_EQ(sprite.ID(), 0);
  EXPECT_TRUE(sprite.isDUmmy);
  EXPECT_EQ(sprite.image(), nullptr);
}

TEST(TSpriteFileTest, ANewSpriteFileIsClosedAndEmpty) {
  FakeHost host;
  const TSpriteFile file(host);
  EXPECT_FALSE(file.loaded);
  EXPECT_FALSE(file.isLoading);
  EXPECT_FALSE(file.isBusy());
  EXPECT_EQ(file.signature, 0);
  EXPECT_TRUE(file.Sprites.empty());
  EXPECT_TRUE(file.onLoadSprite.empty());
}

TEST(TSpriteFileTest, GetSpriteByIDReturnsNoneOutsideTheList) {
  FakeHost host;
  TSpriteFile file(host);
  EXPECT_EQ(file.GetSpriteByID(1), nullptr);
  for (int i = 0; i < 3; ++i) append(file, makeEmptySprite());
  EXPECT_EQ(file.GetSpriteByID(1), file.Sprites[0].get());
  EXPECT_EQ(file.GetSpriteByID(3), file.Sprites[2].get());
  // Zero, negatives, one past the count and both int extremes must all miss; INT_MIN is where
  // subtracting one from an ID would overflow.
  for (const int id : {0, -1, 4, INT_MAX, INT_MIN})
    EXPECT_EQ(file.GetSpriteByID(id), nullptr) << id;
}

TEST(TSpriteFileTest, NewEmptiesTheListOpensTheFileAndKeepsTheSignature) {
  const TempDir dir;
  const std::string path = writeSmallFile(dir);
  FakeHost host;
  TSpriteFile file(host);
  EXPECT_TRUE(file.New());
  EXPECT_TRUE(file.loaded);
  // A fresh file has no signature to keep, so it stays 0.
  EXPECT_EQ(file.signature, 0);

  ASSERT_TRUE(file.load(path, false));
  ASSERT_EQ(file.Sprites.size(), 3u);
  EXPECT_TRUE(file.New());
  EXPECT_TRUE(file.loaded);
  EXPECT_TRUE(file.Sprites.empty());
  // New empties the list but leaves the signature the load read.
  EXPECT_EQ(file.signature, 0x1234);
}

TEST(TSpriteFileTest, ClearFreesTheSpritesAndKeepsFlagsAndSignature) {
  FakeHost host;
  TSpriteFile file(host);
  file.clear();
  EXPECT_TRUE(file.Sprites.empty());
  // The flags are set by hand so the test can see that clear leaves them alone.
  file.loaded = true;
  file.signature = 77;
  append(file, makeSprite(opaqueRed));
  file.clear();
  EXPECT_TRUE(file.Sprites.empty());
  EXPECT_TRUE(file.loaded);
  EXPECT_EQ(file.signature, 77);
}

// Records every TListChange and what the file looked like at that moment. The test fills held with
// raw pointers to the current sprites, and Releasing reads through them.
struct ReleaseWatcher {
  explicit ReleaseWatcher(TSpriteFile* watched) : file(watched) {}
  TSpriteFile* file;
  std::vector<TSprite*> held;
  std::vector<std::int32_t> idsSeen;
  std::vector<std::size_t> listSizes;  // at each release
  std::vector<TListChange> changes;
  std::vector<std::size_t> replacedSizes;
  std::vector<bool> loadingAtEnd;
  void onListChange(TListChange change) {
    changes.push_back(change);
    switch (change) {
      case TListChange::Releasing:
        // The sprites must still be alive here: a view drops its references now.
        for (TSprite* sprite : held) idsSeen.push_back(sprite->ID());
        // Every release in the tests below records 0: by the time Releasing is sent, the file's
        // list is already empty while the sprites it held are still readable through held.
        listSizes.push_back(file->Sprites.size());
        held.clear();
        break;
      case TListChange::Replaced:
        // A view rebuilds from the new list, which is complete and marked loaded by now.
        EXPECT_TRUE(file->loaded);
        replacedSizes.push_back(file->Sprites.size());
        break;
      case TListChange::LoadEnded:
        // Records isLoading as seen at LoadEnded; every entry is expected false, so the flag is
        // cleared before the notice.
        loadingAtEnd.push_back(file->isLoading);
        break;
    }
  }
};

TEST(TSpriteFileTest, ListChangesComeInOrderAndReleaseBeforeTheSpritesAreFreed) {
  using enum TListChange;
  const TempDir dir;
  const std::string path = writeSmallFile(dir);
  FakeHost host;
  TSpriteFile file(host);
  ReleaseWatcher watcher(&file);
  file.onListChange.emplace_back(&watcher, &ReleaseWatcher::onListChange);

  ASSERT_TRUE(file.load(path, false));
  // The first load releases the empty list the file started with.
  EXPECT_EQ(watcher.listSizes.size(), 1u);  // the load released the (empty) old list
  for (const auto& sprite : file.Sprites) watcher.held.push_back(sprite.get());

  ASSERT_TRUE(file.load(path, false));
  // Each ID read through held is a sprite from the first load, read at the moment the second load
  // released it.
  EXPECT_EQ(watcher.idsSeen, (std::vector<std::int32_t>{1, 2, 3}));
  for (const auto& sprite : file.Sprites) watcher.held.push_back(sprite.get());

  // A failed load lets nothing go and replaces nothing, but says that it ended.
  EXPECT_FALSE(file.load(dir.file("missing.spr"), false));

  file.New();
  EXPECT_EQ(watcher.idsSeen.size(), 6u);
  EXPECT_EQ(watcher.listSizes, (std::vector<std::size_t>{0, 0, 0}));
  // Trace: each successful load sends Releasing, Replaced, LoadEnded. The missing file sends only
  // LoadEnded. New sends Releasing and Replaced but no LoadEnded. That gives nine notices, with
  // Replaced seeing 3, 3 and then 0 sprites.
  EXPECT_EQ(watcher.changes,
            (std::vector<TListChange>{Releasing, Replaced, LoadEnded, Releasing, Replaced,
                                      LoadEnded, LoadEnded, Releasing, Replaced}));
  EXPECT_EQ(watcher.replacedSizes, (std::vector<std::size_t>{3, 3, 0}));
  EXPECT_EQ(watcher.loadingAtEnd, (std::vector<bool>{false, false, false}));
  // A newly built entry with the same object and method matches the one added, as the next test
  // checks, so it removes it.
  removeListener(file.onListChange, TonListChange(&watcher, &ReleaseWatcher::onListChange));
  EXPECT_TRUE(file.onListChange.empty());
}

struct Receiver {
  void first(std::int32_t, std::int32_t) {}
  void second(std::int32_t, std::int32_t) {}
};
struct OtherReceiver {
  void first(std::int32_t, std::int32_t) {}
};

TEST(TMethodEventTest, EntriesAreEqualExactlyWhenObjectAndMethodAreTheSame) {
  Receiver a, b;
  OtherReceiver other;
  EXPECT_EQ(TonLoadSprite(&a, &Receiver::first), TonLoadSprite(&a, &Receiver::first));
  EXPECT_FALSE(TonLoadSprite(&a, &Receiver::first) == TonLoadSprite(&b, &Receiver::first));
  EXPECT_FALSE(TonLoadSprite(&a, &Receiver::first) == TonLoadSprite(&a, &Receiver::second));
  // Same address, but another class's method: still unequal, so equality depends on the method as
  // well as the object pointer.
  EXPECT_FALSE(TonLoadSprite(&a, &Receiver::first) ==
               TonLoadSprite(reinterpret_cast<OtherReceiver*>(&a), &OtherReceiver::first));
  EXPECT_FALSE(TonLoadSprite(&other, &OtherReceiver::first) == TonLoadSprite(&a, &Receiver::first));
}

TEST(TSpriteFileTest, AListenerAddedTwiceRunsTwiceAndRemovingItOnceLeavesOne) {
  const TempDir dir;
  const std::string path = writeSmallFile(dir);
  FakeHost host;
  TSpriteFile file(host);
  ProgressLog log;
  const TonLoadSprite handler(&log, &ProgressLog::onProgress);
  file.onLoadSprite.push_back(handler);
  file.onLoadSprite.push_back(handler);

  ASSERT_TRUE(file.load(path, false));
  using Calls = std::vector<std::pair<std::int32_t, std::int32_t>>;
  // With three sprites each call is (id, 3) for id 1 to 3, heard once per registration, so every
  // pair appears twice in a row.
  EXPECT_EQ(log.calls, (Calls{{1, 3}, {1, 3}, {2, 3}, {2, 3}, {3, 3}, {3, 3}}));

  // removeListener takes off one matching entry per call, not every duplicate.
  removeListener(file.onLoadSprite, handler);
  ASSERT_EQ(file.onLoadSprite.size(), 1u);
  log.calls.clear();
  ASSERT_TRUE(file.save(dir.file("copy.spr"), 1, true));
  // The save also reports progress through onLoadSprite, with the same (id, 3) pairs.
  EXPECT_EQ(log.calls, (Calls{{1, 3}, {2, 3}, {3, 3}}));

  removeListener(file.onLoadSprite, handler);
  removeListener(file.onLoadSprite, handler);  // nothing left to remove
  EXPECT_TRUE(file.onLoadSprite.empty());
}

// A listener that takes itself off the list on its first call.
struct OneShot {
  TSpriteFile* file = nullptr;
  int calls = 0;
  void onProgress(std::int32_t, std::int32_t) {
    ++calls;
    // The entry is rebuilt from this and the method; it matches the registered one by equality, so
    // the listener removes itself while the list is being walked.
    removeListener(file->onLoadSprite, TonLoadSprite(this, &OneShot::onProgress));
  }
};

TEST(TSpriteFileTest, AListenerMayRemoveItselfWhileBeingCalled) {
  const TempDir dir;
  const std::string path = writeSmallFile(dir);
  FakeHost host;
  TSpriteFile file(host);
  OneShot once{&file, 0};
  ProgressLog log;
  file.onLoadSprite.emplace_back(&once, &OneShot::onProgress);
  file.onLoadSprite.emplace_back(&log, &ProgressLog::onProgress);
  ASSERT_TRUE(file.load(path, false));
  // once is taken off after sprite 1, so it hears no further calls.
  EXPECT_EQ(once.calls, 1);
  // The other listener hears every sprite, the one during which the first went among them.
  EXPECT_EQ(log.calls,
            (std::vector<std::pair<std::int32_t, std::int32_t>>{{1, 3}, {2, 3}, {3, 3}}));
}

// Whatever a listener or the host does in the middle of a load or save, nothing dangles and a
// list that was changed under the operation makes it fail rather than produce a wrong result.
struct Meddler {
  TSpriteFile* file = nullptr;
  // The 1-based sprite ID on whose progress call the Meddler acts; each method does nothing on any
  // other ID.
  int at = 1;
  void clearAt(std::int32_t id, std::int32_t) {
    if (id == at) file->clear();
  }
  void appendAt(std::int32_t id, std::int32_t) {
    if (id == at) append(*file, makeEmptySprite());
  }
};

// The open sprites stay in place during a load; a command that changes them meanwhile wins, and
// the load gives way without touching what the command left.
TEST(TSpriteFileTest, ALoadWhoseOpenListIsChangedByAListenerFails) {
  const TempDir dir;
  const std::string path = writeSmallFile(dir);
  using Method = void (Meddler::*)(std::int32_t, std::int32_t);
  for (const Method method : {&Meddler::clearAt, &Meddler::appendAt}) {
    FakeHost host;
    TSpriteFile file(host);
    ASSERT_TRUE(file.load(path, false));
    std::vector<const TSprite*> open;
    for (const auto& sprite : file.Sprites) open.push_back(sprite.get());
    // Acting at sprite 2 means the load is part way through when the list changes.
    Meddler meddler{&file, 2};
    file.onLoadSprite.emplace_back(&meddler, method);
    EXPECT_FALSE(file.load(path, false));
    EXPECT_FALSE(file.errorString().empty());
    EXPECT_TRUE(file.loaded);
    EXPECT_FALSE(file.isLoading);
    // clear leaves an empty list; append leaves the three open sprites at the same addresses with
    // the new one after them. Either way the load keeps nothing of its own.
    if (method == &Meddler::clearAt) {
      EXPECT_TRUE(file.Sprites.empty());
    } else {
      ASSERT_EQ(file.Sprites.size(), open.size() + 1);
      for (std::size_t i = 0; i < open.size(); ++i) EXPECT_EQ(file.Sprites[i].get(), open[i]);
    }
  }
}

// Until a load has read the whole file, the open sprites are the ones on view; only the swap
// releases them.
TEST(TSpriteFileTest, TheOpenSpritesStayUntilTheNewOnesAreAllRead) {
  const TempDir dir;
  const std::string path = writeSmallFile(dir);
  FakeHost host;
  TSpriteFile file(host);
  append(file, makeSprite(opaqueRed));
  file.loaded = true;
  const TSprite* const open = file.Sprites[0].get();
  ReleaseWatcher watcher(&file);
  file.onListChange.emplace_back(&watcher, &ReleaseWatcher::onListChange);
  struct Probe {
    TSpriteFile* file;
    const TSprite* open;
    int sawOpen = 0;
    void onProgress(std::int32_t, std::int32_t) {
      // Counts the progress calls at which the single open sprite is still the list's only entry
      // and the file is still marked loaded.
      sawOpen += file->Sprites.size() == 1 && file->Sprites[0].get() == open && file->loaded;
    }
  } probe{&file, open};
  file.onLoadSprite.emplace_back(&probe, &Probe::onProgress);
  ASSERT_TRUE(file.load(path, false));
  // All three calls saw the open sprite, so nothing was swapped in before the whole file was read.
  EXPECT_EQ(probe.sawOpen, 3);
  // Exactly one release, at the swap.
  EXPECT_EQ(watcher.listSizes, std::vector<std::size_t>{0});
  EXPECT_EQ(file.Sprites.size(), 3u);
  EXPECT_TRUE(file.errorString().empty());
}

// A listener that loads another file from inside a load: the inner load replaces the open
// sprites, so the outer one gives way, and the busy state lasts until the outer one ends.
TEST(TSpriteFileTest, ALoadStartedFromInsideAnotherKeepsTheOuterOneLoading) {
  const TempDir dir;
  const std::string path = writeSmallFile(dir);
  FakeHost host;
  TSpriteFile file(host);
  struct Nester {
    TSpriteFile* file;
    std::string path;
    bool nested = false;
    bool stillLoading = false;
    bool innerLoaded = false;
    void onProgress(std::int32_t, std::int32_t) {
      if (nested) return;
      nested = true;
      innerLoaded = file->load(path, false);
      // Read right after the inner load returns: the outer load is still running, so isLoading
      // must still be true.
      stillLoading = file->isLoading;
    }
  } nester{&file, path};
  file.onLoadSprite.emplace_back(&nester, &Nester::onProgress);
  // The outer load fails because the inner one replaced its open list; the three sprites left are
  // the inner load's.
  EXPECT_FALSE(file.load(path, false));
  EXPECT_TRUE(nester.innerLoaded);
  EXPECT_TRUE(nester.stillLoading);
  EXPECT_FALSE(file.isLoading);
  EXPECT_TRUE(file.loaded);
  EXPECT_EQ(file.Sprites.size(), 3u);
}

TEST(TSpriteFileTest, ASaveWhoseListIsChangedMidWayFailsAndWritesNothing) {
  const TempDir dir;
  const std::string path = writeSmallFile(dir);
  const auto before = testing::readBytes(path);
  for (int action = 0; action < 4; ++action) {
    SCOPED_TRACE(action);
    FakeHost host;
    TSpriteFile file(host);
    ASSERT_TRUE(file.load(path, false));
    int pumps = 0;
    // Acts only on the first pump, so the change lands once while the save is under way.
    host.onPendingEvents = [&] {
      if (++pumps != 1) return;
      switch (action) {
        case 0:
          file.clear();
          break;
        case 1:
          file.New();
          break;
        case 2:
          append(file, makeEmptySprite());
          break;
        case 3:
          (void)file.load(path, false);
          break;
      }
    };
    // The save goes to the very file that was loaded, so comparing its bytes with before shows
    // that a failed save wrote nothing.
    EXPECT_FALSE(file.save(path, 99, false));
    EXPECT_FALSE(file.isBusy());
    EXPECT_EQ(testing::readBytes(path), before);
  }
}

TEST(TSpriteFileTest, TheImageBeingSavedMayBeReplacedWhileEventsRun) {
  const TempDir dir;
  FakeHost host;
  TSpriteFile file(host);
  append(file, makeSprite([](int i) { return i % 3 ? 0xFF0000FFu : 0u; }));
  // Replaces the image of the sprite being saved on every pump.
  host.onPendingEvents = [&] { file.Sprites[0]->setImage(testing::makeBitmap(opaqueRed)); };
  EXPECT_TRUE(file.save(dir.file("out.spr"), 5, false));
  // Cleared so that the check load below runs without the hook.
  host.onPendingEvents = nullptr;
  // The file holds the image the save began with, whole: a third of it transparent, which
  // reads back as transparent white, the rest blue.
  TSpriteFile saved(host);
  ASSERT_TRUE(saved.load(dir.file("out.spr"), false));
  ASSERT_EQ(saved.Sprites.size(), 1u);
  std::vector<TColor32> expected(32 * 32);
  // For example, i = 0 was 0 when saved and reads back as 0x00FFFFFF, while i = 1 keeps
  // 0xFF0000FF. No pixel carries the colour swapped in while events ran.
  for (int i = 0; i < 32 * 32; ++i) expected[i] = i % 3 ? 0xFF0000FFu : 0x00FFFFFFu;
  EXPECT_EQ(testing::pixelsOf(*saved.Sprites[0]), expected);
}

TEST(TSpriteFileTest, BusyForTheWholeLoadAndSaveAndNotAfter) {
  const TempDir dir;
  const std::string path = writeSmallFile(dir);
  FakeHost host;
  TSpriteFile file(host);
  std::vector<bool> busyDuringLoad;
  struct Probe {
    TSpriteFile* file;
    std::vector<bool>* seen;
    void onProgress(std::int32_t, std::int32_t) {
      seen->push_back(file->isLoading && file->isBusy() && !file->isSaving());
    }
  } probe{&file, &busyDuringLoad};
  file.onLoadSprite.emplace_back(&probe, &Probe::onProgress);
  ASSERT_TRUE(file.load(path, false));
  // One entry per sprite; each must have seen isLoading and isBusy set, and isSaving clear.
  EXPECT_EQ(busyDuringLoad, std::vector<bool>(3, true));
  EXPECT_FALSE(file.isBusy());
  file.onLoadSprite.clear();

  std::vector<bool> busyDuringSave;
  host.onPendingEvents = [&] { busyDuringSave.push_back(file.isSaving() && file.isBusy()); };
  ASSERT_TRUE(file.save(dir.file("a.spr"), 1, false));
  // At least one pump must have happened, or the all-true check below would pass on nothing.
  EXPECT_FALSE(busyDuringSave.empty());
  EXPECT_EQ(busyDuringSave, std::vector<bool>(busyDuringSave.size(), true));
  EXPECT_FALSE(file.isBusy());

  // A failed save resets it too, and a save started from inside another keeps the outer busy.
  EXPECT_FALSE(file.save(dir.file("missing/b.spr"), 1, false));
  EXPECT_FALSE(file.isBusy());
  bool outerStillBusy = false;
  bool nested = false;
  host.onPendingEvents = [&] {
    if (nested) return;
    nested = true;
    (void)file.save(dir.file("inner.spr"), 2, false);
    // Read after the inner save returns: the outer save is still running and must still count as
    // saving.
    outerStillBusy = file.isSaving();
  };
  ASSERT_TRUE(file.save(dir.file("outer.spr"), 1, false));
  EXPECT_TRUE(outerStillBusy);
  EXPECT_FALSE(file.isBusy());
}

TEST(TSpriteFileTest, SaveChangesNoFieldOfTheModel) {
  const TempDir dir;
  const std::string path = writeSmallFile(dir);
  FakeHost host;
  TSpriteFile file(host);
  ASSERT_TRUE(file.load(path, false));
  std::vector<const TSprite*> before;
  for (const auto& s : file.Sprites) before.push_back(s.get());
  // A save with a different signature must not copy it into the model: signature keeps the 0x1234
  // the load read. No messages reach the host.
  ASSERT_TRUE(file.save(dir.file("x.spr"), 0x7777, true));
  EXPECT_EQ(file.signature, 0x1234);
  EXPECT_TRUE(file.loaded);
  ASSERT_EQ(file.Sprites.size(), before.size());
  for (std::size_t i = 0; i < before.size(); ++i) EXPECT_EQ(file.Sprites[i].get(), before[i]);
  EXPECT_TRUE(host.messages.empty());
}

}  // namespace
}  // namespace tess
