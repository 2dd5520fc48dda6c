// The keys that find equal sprites among a file's records without decoding them, the pixel hash
// and the first coloured pixel: equal pixels give equal keys however a record lays them out, and
// the key read from a record is the one of its decoded pixels.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "SprBytes.h"
#include "SpriteFixtures.h"
#include "sprite/TSpriteFile.h"
#include "support/FakeHost.h"
#include "support/TempDir.h"

namespace tess {
namespace {

using testing::FakeHost;
using testing::fileOf;
using testing::makeSprite;
using testing::pixelsOf;
using testing::recordOf;
using testing::Run;
using testing::RunPixel;
using testing::TempDir;
using testing::writeBytes;

// The coloured pixels of the picture most cases show, from index 3 on.
constexpr TColor32 kColours[] = {0xFF102030u, 0xFF405060u, 0xFF708090u, 0xFFA0B0C0u, 0xFFD0E0F0u};

const std::vector<RunPixel> kFive = {
    {kColours[0]}, {kColours[1]}, {kColours[2]}, {kColours[3]}, {kColours[4]}};

struct RecordCase {
  std::string name;
  std::vector<Run> runs;
  // What the record decodes to, or whichever picture it must hash like.
  std::function<TColor32(int index)> pixels;
  bool alphaOnly = false;
  // The record's data size, when it says less than the runs take (-1: what they take).
  int dataSize = -1;
};

TColor32 theFive(int i) { return i >= 3 && i < 8 ? kColours[i - 3] : 0u; }

std::vector<RecordCase> recordCases() {
  return {
      {"one run", {{3, kFive}}, theFive},
      {"the run split, with a pair of nothing between",
       {{3, {kFive[0], kFive[1]}}, {0, {}}, {0, {kFive[2], kFive[3], kFive[4]}}},
       theFive},
      {"the skip split over a skip-only pair, and a trailing pair of nothing",
       {{1, {}}, {2, kFive}, {200, {}}},
       theFive},
      {"a last pair that crosses the data size, read whole", {{3, kFive}}, theFive, false, 2},
      {"two pixels swapped",
       {{3, {kFive[1], kFive[0], kFive[2], kFive[3], kFive[4]}}},
       [](int i) { return i == 3   ? kColours[1]
                          : i == 4 ? kColours[0]
                                   : theFive(i); }},
      {"the same pixels one place along", {{4, kFive}}, [](int i) { return theFive(i - 1); }},
      {"pixels of alpha 0 inside the run, with colours of their own",
       {{2, {{0x123456u, 0}, kFive[0], kFive[1], kFive[2], kFive[3], kFive[4], {0xFFFFFFu, 0}}}},
       theFive,
       true},
      {"partial alpha",
       {{3, {{kColours[0], 0x80}, kFive[1], kFive[2], kFive[3], kFive[4]}}},
       [](int i) { return i == 3 ? (kColours[0] & 0x00FFFFFFu) | 0x80000000u : theFive(i); },
       true},
      {"every pixel of alpha 0",
       {{0, {{0x010203u, 0}, {0x040506u, 0}}}},
       [](int) { return 0u; },
       true},
  };
}

// The pixels a file gives back for `pixels`: a transparent pixel keeps no colour.
std::vector<TColor32> decoded(const std::function<TColor32(int index)>& pixels) {
  std::vector<TColor32> shown(1024);
  for (int i = 0; i < 1024; ++i) {
    shown[static_cast<std::size_t>(i)] = AlphaOf(pixels(i)) == 0 ? clTransparentWhite32 : pixels(i);
  }
  return shown;
}

class PixelHashTest : public ::testing::TestWithParam<TSprLayout> {};

TEST_P(PixelHashTest, ARecordGivesTheKeysOfItsPixelsWhateverItsRunsLookLike) {
  const TSprLayout layout = GetParam();
  std::vector<RecordCase> cases;
  for (RecordCase& c : recordCases()) {
    if (!c.alphaOnly || layout.alpha) cases.push_back(std::move(c));
  }
  // One sprite per case, then an empty one.
  const auto count = static_cast<std::uint32_t>(cases.size() + 1);
  std::vector<std::vector<unsigned char>> records;
  for (const RecordCase& c : cases) records.push_back(recordOf(layout, c.runs, c.dataSize));
  records.emplace_back();
  const std::vector<unsigned char> bytes = fileOf(layout, records);
  TempDir dir;
  writeBytes(dir / "in.spr", bytes);
  FakeHost host;
  TSpriteFile sprites(host);
  ASSERT_TRUE(sprites.load(dir.file("in.spr"), layout));
  ASSERT_EQ(sprites.Sprites.size(), count);

  // Read from the records without decoding them ...
  std::vector<std::uint64_t> fromRecords;
  std::vector<TFirstPixel> firstFromRecords;
  for (const auto& sprite : sprites.Sprites) {
    fromRecords.push_back(pixelHash(*sprite));
    firstFromRecords.push_back(firstColouredPixel(*sprite));
  }
  EXPECT_EQ(sprites.records()->cachedBytes(), 0u);
  // ... each is the hash of the pixels the record decodes to, and of the picture it shows.
  const std::uint64_t five = pixelHash(*makeSprite(theFive));
  for (std::size_t k = 0; k < cases.size(); ++k) {
    SCOPED_TRACE(cases[k].name);
    const std::vector<TColor32> shown = decoded(cases[k].pixels);
    ASSERT_EQ(pixelsOf(*sprites.Sprites[k]), shown);
    EXPECT_EQ(fromRecords[k], pixelHash(shown.data()));
    EXPECT_EQ(fromRecords[k], pixelHash(*makeSprite(cases[k].pixels)));
    EXPECT_EQ(fromRecords[k] == five, shown == decoded(theFive));
    EXPECT_EQ(firstFromRecords[k], firstColouredPixel(shown.data()));
    EXPECT_EQ(firstFromRecords[k], firstColouredPixel(*makeSprite(cases[k].pixels)));
  }
  // Nothing to show hashes to 0, however it is kept.
  EXPECT_EQ(fromRecords.back(), 0u);
  EXPECT_EQ(firstFromRecords.back(), TFirstPixel{});
  EXPECT_EQ(pixelHash(*makeSprite([](int i) { return i % 3 == 0 ? 0x00FF00FFu : 0u; })), 0u);
}

INSTANTIATE_TEST_SUITE_P(Layouts, PixelHashTest, ::testing::ValuesIn(kSprLayouts),
                         [](const ::testing::TestParamInfo<TSprLayout>& info) {
                           return std::string(info.param.sprite32 ? "Count32" : "Count16") +
                                  (info.param.alpha ? "Alpha" : "Opaque");
                         });

}  // namespace
}  // namespace tess
