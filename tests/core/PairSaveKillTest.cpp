// A process saving a sprite file and its object file as a pair, as the editor's Save does, is
// killed at every step of the save and in the middle of the sprites: after the next open looks,
// the pair on disk is the old pair or the new one, byte for byte, every time.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/objectPair.h"
#include "objects/ObjectFixtures.h"
#include "sprite/TSpriteFile.h"
#include "support/FakeHost.h"
#include "support/TempDir.h"
#include "support/posix/KillAtPlace.h"

namespace tess {
namespace {

using testing::FakeHost;
using testing::readBytes;
using testing::TempDir;
using Bytes = std::vector<unsigned char>;

const objects::TObjectLayout k1098{objects::TObjectFamily::V1000, true, true, true};
constexpr TSprLayout kLayout{true, false};
constexpr std::int32_t kSignature = 0x57BBD603;
constexpr int kStepStops = 6;
constexpr int kStops = kStepStops + 1;  // and halfway through the sprites

// `count` sprites of pictures that differ by `seed`.
void fill(TSpriteFile& file, int count, std::uint32_t seed) {
  file.New();
  for (int id = 1; id <= count; ++id) {
    auto image = std::make_shared<TBitmap32>();
    image->SetSizeAndFill(32, 32, 0xFF000000u | (seed * 2654435761u + id * 40503u));
    auto sprite = std::make_unique<TSprite>();
    sprite->setID(id);
    sprite->isDUmmy = false;
    sprite->setImage(std::move(image));
    file.Sprites.push_back(std::move(sprite));
  }
}

// Items 100 .. 100 + count - 1, each drawing the sprite of its place from `first` on.
objects::TObjectFile itemsDrawing(int count, std::uint32_t first) {
  std::vector<objects::TObject> items;
  for (int k = 0; k < count; ++k) {
    items.push_back(testing::object(k1098, objects::TObjectCategory::Item,
                                    100 + static_cast<std::uint32_t>(k), {}, objects::TBlockShape{},
                                    first + static_cast<std::uint32_t>(k)));
  }
  objects::TObjectFile file;
  std::string reason;
  EXPECT_TRUE(objects::TObjectFile::build(0x4A10, k1098, items, file, reason)) << reason;
  return file;
}

// Tells when the save is halfway through the sprites.
struct THalfway {
  const testing::TReached* reached;
  std::int32_t half;
  void onSprite(std::int32_t id, std::int32_t) {
    if (id == half) (*reached)(kStepStops);
  }
};

// Saves `sprites` and `objects` as the pair at `spr` and `dat`, telling each place reached.
void savePairTelling(TSpriteFile& sprites, const objects::TObjectFile& objects,
                     const std::string& spr, const std::string& dat,
                     const testing::TReached& reached) {
  THalfway halfway{&reached, static_cast<std::int32_t>(sprites.Sprites.size() / 2)};
  sprites.onLoadSprite.push_back(TonLoadSprite(&halfway, &THalfway::onSprite));
  std::string reason;
  if (!savePair(sprites, spr, kSignature, kLayout, TSprSavedAlpha::AsItIs, objects, dat, reason,
                [&](TPairStep step) { reached(static_cast<int>(step)); })) {
    throw std::runtime_error(reason);
  }
}

TEST(PairSaveKillTest, AKilledSaveLeavesTheOldPairOrTheNewOne) {
  FakeHost host;
  TempDir dir;
  const std::string spr = dir.file("Tibia.spr");
  const std::string dat = dir.file("Tibia.dat");
  int oldPairs = 0;
  int newPairs = 0;
  constexpr int kRounds = 50;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE(round);
    const auto seed = static_cast<std::uint32_t>(round);
    // The old pair on disk, and the new one as an uninterrupted save writes it elsewhere.
    TSpriteFile oldSprites(host);
    fill(oldSprites, 300 + round, seed);
    std::string reason;
    ASSERT_TRUE(savePair(oldSprites, spr, kSignature, kLayout, TSprSavedAlpha::AsItIs,
                         itemsDrawing(40, 1), dat, reason))
        << reason;
    const Bytes oldSpr = readBytes(spr);
    const Bytes oldDat = readBytes(dat);
    TSpriteFile newSprites(host);
    fill(newSprites, 400 + 3 * round, seed + 1000);
    const objects::TObjectFile newObjects = itemsDrawing(60 + round, 5);
    TempDir elsewhere;
    ASSERT_TRUE(savePair(newSprites, elsewhere.file("Tibia.spr"), kSignature, kLayout,
                         TSprSavedAlpha::AsItIs, newObjects, elsewhere.file("Tibia.dat"), reason))
        << reason;
    const Bytes newSpr = readBytes(elsewhere.file("Tibia.spr"));
    const Bytes newDat = readBytes(elsewhere.file("Tibia.dat"));

    const int stop = round % kStops;
    ASSERT_TRUE(testing::killAtPlace(stop, [&](const testing::TReached& reached) {
      savePairTelling(newSprites, newObjects, spr, dat, reached);
    })) << "the child ended before its stop";

    // Either file may be the one opened first after the kill.
    const bool fromObjects = (round / kStops) % 2 == 1;
    const TPairSettlement first = settleFilePair(fromObjects ? dat : spr);
    const TPairSettlement second = settleFilePair(fromObjects ? spr : dat);
    EXPECT_NE(first.what, TPairSettled::Failed) << first.text;
    EXPECT_NE(second.what, TPairSettled::Failed) << second.text;
    const bool old = readBytes(spr) == oldSpr && readBytes(dat) == oldDat;
    const bool fresh = readBytes(spr) == newSpr && readBytes(dat) == newDat;
    ASSERT_TRUE(old || fresh) << "a mixed pair after a kill at place " << stop;
    EXPECT_EQ(fresh, stop >= static_cast<int>(TPairStep::Recorded) && stop < kStepStops);
    (fresh ? newPairs : oldPairs) += 1;
    EXPECT_EQ(TempDir::entriesOf(dir.path()), (std::vector<std::string>{"Tibia.dat", "Tibia.spr"}));
  }
  EXPECT_GT(oldPairs, 0);
  EXPECT_GT(newPairs, 0);
}

}  // namespace
}  // namespace tess
