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
using testing::makeSprite;
using testing::pixelsOf;
using testing::SprBytes;
using testing::TempDir;
using testing::writeBytes;

// The coloured pixels of the picture most cases show, from index 3 on.
constexpr TColor32 kColours[] = {0xFF102030u, 0xFF405060u, 0xFF708090u, 0xFFA0B0C0u, 0xFFD0E0F0u};

// Writes one pixel as `layout` stores it; `alpha` only where the layout has it.
void putPixel(SprBytes& bytes, TSprLayout layout, TColor32 colour, int alpha = 0xFF) {
  bytes.rgb(static_cast<int>(colour >> 16 & 0xFF), static_cast<int>(colour >> 8 & 0xFF),
            static_cast<int>(colour & 0xFF));
  if (layout.alpha) bytes.u8({alpha});
}

struct RecordCase {
  std::string name;
  // Writes the run data (after the header) for `layout`.
  std::function<void(SprBytes&, TSprLayout)> runs;
  // What the record decodes to, or whichever picture it must hash like.
  std::function<TColor32(int index)> pixels;
  bool alphaOnly = false;
  // The record's data size, when it says less than the runs take (-1: what they take).
  int dataSize = -1;
};

TColor32 theFive(int i) { return i >= 3 && i < 8 ? kColours[i - 3] : 0u; }

std::vector<RecordCase> recordCases() {
  return {
      {"one run",
       [](SprBytes& r, TSprLayout l) {
         r.run(3, 5);
         for (const TColor32 c : kColours) putPixel(r, l, c);
       },
       theFive},
      {"the run split, with a pair of nothing between",
       [](SprBytes& r, TSprLayout l) {
         r.run(3, 2);
         putPixel(r, l, kColours[0]);
         putPixel(r, l, kColours[1]);
         r.run(0, 0).run(0, 3);
         for (int k = 2; k < 5; ++k) putPixel(r, l, kColours[k]);
       },
       theFive},
      {"the skip split over a skip-only pair, and a trailing pair of nothing",
       [](SprBytes& r, TSprLayout l) {
         r.run(1, 0).run(2, 5);
         for (const TColor32 c : kColours) putPixel(r, l, c);
         r.run(200, 0);
       },
       theFive},
      {"a last pair that crosses the data size, read whole",
       [](SprBytes& r, TSprLayout l) {
         r.run(3, 5);
         for (const TColor32 c : kColours) putPixel(r, l, c);
       },
       theFive, false, 2},
      {"two pixels swapped",
       [](SprBytes& r, TSprLayout l) {
         r.run(3, 5);
         putPixel(r, l, kColours[1]);
         putPixel(r, l, kColours[0]);
         for (int k = 2; k < 5; ++k) putPixel(r, l, kColours[k]);
       },
       [](int i) { return i == 3   ? kColours[1]
                          : i == 4 ? kColours[0]
                                   : theFive(i); }},
      {"the same pixels one place along",
       [](SprBytes& r, TSprLayout l) {
         r.run(4, 5);
         for (const TColor32 c : kColours) putPixel(r, l, c);
       },
       [](int i) { return theFive(i - 1); }},
      {"pixels of alpha 0 inside the run, with colours of their own",
       [](SprBytes& r, TSprLayout l) {
         r.run(2, 7);
         putPixel(r, l, 0x123456u, 0);
         for (const TColor32 c : kColours) putPixel(r, l, c);
         putPixel(r, l, 0xFFFFFFu, 0);
       },
       theFive, true},
      {"partial alpha",
       [](SprBytes& r, TSprLayout l) {
         r.run(3, 5);
         putPixel(r, l, kColours[0], 0x80);
         for (int k = 1; k < 5; ++k) putPixel(r, l, kColours[k]);
       },
       [](int i) { return i == 3 ? (kColours[0] & 0x00FFFFFFu) | 0x80000000u : theFive(i); }, true},
      {"every pixel of alpha 0",
       [](SprBytes& r, TSprLayout l) {
         r.run(0, 2);
         putPixel(r, l, 0x010203u, 0);
         putPixel(r, l, 0x040506u, 0);
       },
       [](int) { return 0u; }, true},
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
  for (const RecordCase& c : cases) {
    SprBytes runs;
    c.runs(runs, layout);
    SprBytes record;
    const std::size_t dataSize =
        c.dataSize < 0 ? runs.size() : static_cast<std::size_t>(c.dataSize);
    record.record(static_cast<std::uint16_t>(dataSize)).append(runs);
    records.push_back(record.bytes());
  }
  SprBytes file;
  file.header(0x57BBD603u, count, layout.sprite32);
  std::size_t at = layout.tableStart() + 4 * count;
  for (const auto& record : records) {
    file.u32(static_cast<std::uint32_t>(at));
    at += record.size();
  }
  file.u32(0);
  std::vector<unsigned char> bytes = file.bytes();
  for (const auto& record : records) bytes.insert(bytes.end(), record.begin(), record.end());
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
