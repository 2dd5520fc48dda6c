// Import of PNG files written by the tests themselves, checked pixel by pixel against the import
// rules computed here independently of the decoder.

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <sstream>

#include "image/PNG.h"
#include "image/PngDecoder.h"
#include "image/PngPixels.h"
#include "pngReference.h"
#include "pngTestSupport.h"

namespace tess {
namespace {

using testing::Bytes;
using testing::encodePng;
using testing::PngFixture;
using testing::referenceGamma;
using testing::referencePixel;

// Loads with the default alpha mode. It uses EXPECT rather than ASSERT because gtest's ASSERT
// works only in functions returning void.
TBitmap32 importBytes(const Bytes& png) {
  TBitmap32 bitmap;
  EXPECT_TRUE(loadPngStream(bitmap, png));
  return bitmap;
}

// Pixels are compared as hex text so that a failure prints the colour in hex.
std::string hex(TColor32 c) {
  std::ostringstream out;
  out << "0x" << std::hex << std::uppercase << c;
  return out.str();
}

// The size check comes first so every expected index lies inside the bitmap. The ASSERT stops at
// the first wrong pixel rather than printing all of them.
void expectPixels(const TBitmap32& bitmap, const std::vector<TColor32>& expected) {
  ASSERT_EQ(static_cast<std::size_t>(bitmap.Width()) * bitmap.Height(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    ASSERT_EQ(hex(bitmap.FBits()[i]), hex(expected[i])) << "pixel " << i;
  }
}

// ---- Every colour type and bit depth, with and without tRNS and gAMA, interlaced or not ----

enum class Trns { none, key, several };

// A gamma of 0 means the file gets no gAMA chunk.
struct FormatCase {
  int colorType;
  int bitDepth;
  bool interlaced;
  Trns trns;
  std::uint32_t gamma;
};

// Builds a unique name from every field, for example Type3Depth4Adam7SeveralGamma20000. trns is
// indexed in the enum's order.
std::string caseName(const ::testing::TestParamInfo<FormatCase>& info) {
  const auto& c = info.param;
  const char* trns[] = {"Plain", "Key", "Several"};
  return "Type" + std::to_string(c.colorType) + "Depth" + std::to_string(c.bitDepth) +
         (c.interlaced ? "Adam7" : "Flat") + trns[static_cast<int>(c.trns)] + "Gamma" +
         std::to_string(c.gamma);
}

// Covers every bit depth PNG allows for each colour type, both interlace modes, each tRNS kind the
// type can carry and four gAMA settings. Grey and truecolour get a key, palettes get all three
// kinds and the alpha types get none, for 80 + 32 + 96 + 16 + 16 = 240 cases.
std::vector<FormatCase> allFormats() {
  const std::vector<std::pair<int, std::vector<int>>> depths = {
      {0, {1, 2, 4, 8, 16}}, {2, {8, 16}}, {3, {1, 2, 4, 8}}, {4, {8, 16}}, {6, {8, 16}}};
  std::vector<FormatCase> cases;
  for (const auto& [type, list] : depths) {
    for (int depth : list) {
      for (bool interlaced : {false, true}) {
        std::vector<Trns> trnsKinds{Trns::none};
        if (type == 0 || type == 2) trnsKinds.push_back(Trns::key);
        if (type == 3) trnsKinds = {Trns::none, Trns::key, Trns::several};
        for (Trns trns : trnsKinds) {
          for (std::uint32_t gamma : {0u, 45455u, 100000u, 20000u}) {
            cases.push_back({type, depth, interlaced, trns, gamma});
          }
        }
      }
    }
  }
  return cases;
}

PngFixture makeFixture(const FormatCase& c) {
  PngFixture f;
  // Odd sizes put pixels in every Adam7 pass and leave partial bytes at row ends.
  f.width = 13;
  f.height = 11;
  f.colorType = c.colorType;
  f.bitDepth = c.bitDepth;
  f.interlaced = c.interlaced;
  if (c.gamma != 0) f.gamma = c.gamma;

  // The seed leaves out trns and gamma, so the variants of one format share the same pixels and
  // differ only in those chunks.
  std::mt19937 random(static_cast<unsigned>(c.colorType * 1000 + c.bitDepth * 10 + c.interlaced));
  const int channels = testing::channelsOf(c.colorType);
  // For example, 3 at depth 2 and 65535 at depth 16.
  const std::uint32_t maxSample = (1u << c.bitDepth) - 1;
  int paletteSize = 0;
  if (c.colorType == 3) {
    // At most 40 entries: depth 1 gets 2, and depth 8 gets 40 rather than 256.
    paletteSize = std::min(1 << c.bitDepth, 40);
    for (int i = 0; i < paletteSize; ++i) {
      f.palette.push_back({static_cast<std::uint8_t>(random()), static_cast<std::uint8_t>(random()),
                           static_cast<std::uint8_t>(random())});
    }
    // A second entry of the first entry's colour: a keyed colour covers both.
    f.palette[paletteSize - 1] = f.palette[0];
  }
  // Palette samples are indices, drawn only up to the last entry so that every index is valid.
  const std::uint32_t maxValue = c.colorType == 3 ? paletteSize - 1 : maxSample;
  for (int i = 0; i < f.width * f.height * channels; ++i) {
    f.samples.push_back(static_cast<std::uint16_t>(random() % (maxValue + 1)));
  }
  // Alpha samples at both ends of the range, whatever the random draw.
  if (c.colorType == 4 || c.colorType == 6) {
    // The first pixel's alpha is 0 and the second's is the top of the range.
    f.samples[channels - 1] = 0;
    f.samples[2 * channels - 1] = static_cast<std::uint16_t>(maxSample);
  }

  if (c.trns == Trns::key && c.colorType != 3) {
    // Key the first pixel's colour and repeat it in the last row.
    f.transparency = std::vector<std::uint16_t>(f.samples.begin(), f.samples.begin() + channels);
    // The last pixel gets the keyed colour too, so the key is seen to match more than once.
    std::copy_n(f.samples.begin(), channels, f.samples.end() - channels);
    if (c.bitDepth == 16) {
      // Same high bytes, other low bytes: compared at 16 bits, this one is not the key.
      for (int k = 0; k < channels; ++k) {
        // For example, 0x1234 becomes 0x1235. An 8-bit comparison of the high bytes would wrongly
        // key this second pixel.
        f.samples[static_cast<std::size_t>(channels + k)] = f.samples[k] ^ 0x0001;
      }
    }
  } else if (c.trns == Trns::key) {
    // Palette key: entry 0 alone has alpha 0 among up to three tRNS values, and the first pixel
    // points at it. The last entry shares entry 0's colour.
    std::vector<std::uint16_t> alphas(static_cast<std::size_t>(std::min(paletteSize, 3)), 255);
    alphas[0] = 0;
    f.transparency = alphas;
    f.samples[0] = 0;
  } else if (c.trns == Trns::several) {
    // Uses max(2, paletteSize − 1) values, so a 40-entry palette leaves its last entry without
    // tRNS, opaque. i × 97 mod 256 spreads the rest (i = 2 gives 194), and entries 0 and 1 are
    // forced to 0 and 128.
    std::vector<std::uint16_t> alphas;
    for (int i = 0; i < std::max(2, paletteSize - 1); ++i)
      alphas.push_back(static_cast<std::uint16_t>(i * 97 % 256));
    alphas[0] = 0;
    alphas[1] = 128;
    f.transparency = alphas;
  }
  return f;
}

class EveryFormat : public ::testing::TestWithParam<FormatCase> {};

// The expected pixels come from referencePixel, worked out from the fixture rather than from the
// decoder.
TEST_P(EveryFormat, PixelsFollowTheImportRules) {
  const PngFixture f = makeFixture(GetParam());
  const Bytes png = encodePng(f);
  ASSERT_FALSE(png.empty());
  const TBitmap32 bitmap = importBytes(png);
  ASSERT_EQ(bitmap.Width(), f.width);
  ASSERT_EQ(bitmap.Height(), f.height);
  std::vector<TColor32> expected;
  for (int y = 0; y < f.height; ++y)
    for (int x = 0; x < f.width; ++x) expected.push_back(referencePixel(f, x, y));
  expectPixels(bitmap, expected);
}

INSTANTIATE_TEST_SUITE_P(PngImport, EveryFormat, ::testing::ValuesIn(allFormats()), caseName);

// ---- The worked values of the import rules ----

TEST(PngImport, AlphaChannelWorkedValues) {
  // Mixed over white by (255 × (255 − a) + c × a + 127) div 255, so red 16 at a = 128 gives (32385
  // + 2048 + 127) div 255 = 135, or 0x87. Alpha 0 gives white whatever the colour, alpha 255 keeps
  // 1, 2, 3, and white stays white at alpha 1.
  PngFixture f;
  f.width = 4;
  f.colorType = 6;
  f.samples = {16, 32, 48, 128, 200, 10, 99, 0, 1, 2, 3, 255, 255, 255, 255, 1};
  expectPixels(importBytes(encodePng(f)), {0x80878F97, 0x00FFFFFF, 0xFF010203, 0x01FFFFFF});
}

TEST(PngImport, GreyAlphaSixteenBitsKeepsHighBytes) {
  PngFixture f;
  f.width = 2;
  f.colorType = 4;
  f.bitDepth = 16;
  // Only the high byte counts: rounding 0x10FF to 8 bits would give 0x11, yet 0x10 is expected.
  f.samples = {0x10FF, 0x80FF, 0xABCD, 0xFF00};
  // Grey 0x10 at alpha 0x80 over white; then grey 0xAB at alpha 0xFF exactly.
  expectPixels(importBytes(encodePng(f)), {0x80878787, 0xFFABABAB});
}

// For files with an alpha channel the image comes in as it is: no colour lightened towards
// white, every palette entry with its own tRNS alpha.
struct KeepCase {
  const char* name;
  PngFixture png;
  std::vector<TColor32> expected;
};

// In Keep mode an alpha-0 pixel keeps its colour (0x00C80A63, where the default gives 0x00FFFFFF).
// 16-bit samples keep their high bytes, so alpha 0x0400 becomes 0x04, and a palette entry past the
// tRNS values comes in at 0xFF.
std::vector<KeepCase> keepCases() {
  std::vector<KeepCase> cases;
  PngFixture rgba;
  rgba.width = 3;
  rgba.colorType = 6;
  rgba.samples = {16, 32, 48, 128, 200, 10, 99, 0, 1, 2, 3, 255};
  cases.push_back({"truecolour alpha", rgba, {0x80102030, 0x00C80A63, 0xFF010203}});
  PngFixture rgba16 = rgba;
  rgba16.bitDepth = 16;
  rgba16.samples = {0x10AA, 0x2055, 0x3001, 0x80FF, 0xFFFF, 0, 0x0100, 0x0400, 0, 0, 0, 0xFFFF};
  cases.push_back({"truecolour alpha 16", rgba16, {0x80102030, 0x04FF0001, 0xFF000000}});
  PngFixture grey;
  grey.width = 2;
  grey.colorType = 4;
  grey.bitDepth = 16;
  grey.samples = {0x10FF, 0x80FF, 0xABCD, 0xFF00};
  cases.push_back({"grey alpha 16", grey, {0x80101010, 0xFFABABAB}});
  PngFixture palette;
  palette.width = 4;
  palette.colorType = 3;
  palette.palette = {{1, 2, 3}, {0, 100, 200}, {7, 8, 9}, {9, 9, 9}};
  palette.samples = {0, 1, 2, 3};
  palette.transparency = std::vector<std::uint16_t>{0, 128, 255};
  cases.push_back(
      {"palette, several entries", palette, {0x00010203, 0x800064C8, 0xFF070809, 0xFF090909}});
  // The single half entry that the default mode leaves opaque, while keying black instead, keeps
  // alpha 0x80 here.
  PngFixture halfEntry;
  halfEntry.width = 2;
  halfEntry.colorType = 3;
  halfEntry.palette = {{200, 100, 50}, {0, 0, 0}};
  halfEntry.samples = {0, 1};
  halfEntry.transparency = std::vector<std::uint16_t>{128};
  cases.push_back({"palette, one half entry", halfEntry, {0x80C86432, 0xFF000000}});
  PngFixture key;
  key.width = 2;
  key.colorType = 2;
  key.samples = {255, 0, 255, 1, 2, 3};
  key.transparency = std::vector<std::uint16_t>{255, 0, 255};
  cases.push_back({"truecolour key", key, {0x00FF00FF, 0xFF010203}});
  return cases;
}

TEST(PngImport, KeepModeTakesTheImagesOwnAlphaAndColours) {
  for (const KeepCase& c : keepCases()) {
    // Names the failing case in the messages.
    SCOPED_TRACE(c.name);
    TBitmap32 bitmap;
    ASSERT_TRUE(loadPngStream(bitmap, encodePng(c.png), ImportAlpha::Keep));
    expectPixels(bitmap, c.expected);
  }
}

TEST(PngImport, KeepsItsOwnSize) {
  PngFixture f;
  f.width = 10;
  f.height = 20;
  f.colorType = 2;
  f.samples.assign(10 * 20 * 3, 7);
  const TBitmap32 bitmap = importBytes(encodePng(f));
  EXPECT_EQ(bitmap.Width(), 10);
  EXPECT_EQ(bitmap.Height(), 20);
}

// Only exact matches of 255, 0, 255 turn transparent, and they keep their magenta rather than
// turning white. 255, 1, 255 is one off in green and stays opaque.
TEST(PngImport, TruecolourKeyMakesEveryMagentaPixelTransparent) {
  PngFixture f;
  f.width = 2;
  f.height = 3;
  f.colorType = 2;
  f.samples = {255, 0, 255, 1, 2, 3, 9, 9, 9, 255, 0, 255, 255, 1, 255, 255, 0, 255};
  f.transparency = std::vector<std::uint16_t>{255, 0, 255};
  expectPixels(importBytes(encodePng(f)),
               {0x00FF00FF, 0xFF010203, 0xFF090909, 0x00FF00FF, 0xFFFF01FF, 0x00FF00FF});
}

// tRNS makes entry 0 transparent. Entry 2 has the same colour and a tRNS value of 255, yet comes
// in transparent too, while entry 3, past the tRNS values, stays opaque.
TEST(PngImport, PaletteKeyCoversEveryEntryOfThatColour) {
  PngFixture f;
  f.width = 4;
  f.colorType = 3;
  f.palette = {{10, 20, 30}, {40, 50, 60}, {10, 20, 30}, {70, 80, 90}};
  f.samples = {0, 1, 2, 3};
  f.transparency = std::vector<std::uint16_t>{0, 255, 255};
  expectPixels(importBytes(encodePng(f)), {0x000A141E, 0xFF28323C, 0x000A141E, 0xFF46505A});
}

TEST(PngImport, PaletteWithOneHalfEntryKeysBlack) {
  // One entry below 255 that is not 0: the key is black, and the half entry stays opaque.
  PngFixture f;
  f.width = 3;
  f.colorType = 3;
  f.palette = {{200, 100, 50}, {0, 0, 0}, {5, 5, 5}};
  f.samples = {0, 1, 2};
  f.transparency = std::vector<std::uint16_t>{128};
  expectPixels(importBytes(encodePng(f)), {0xFFC86432, 0x00000000, 0xFF050505});
}

// With entries at 0 and 128 there is no single key: each entry is mixed towards white by its own
// alpha and comes in opaque. Entry 0 turns pure white, and green 100 gives (12800 + 32385 + 255)
// div 256 = 177, or 0xB1.
TEST(PngImport, PaletteAlphaMixesTowardsWhite) {
  PngFixture f;
  f.width = 2;
  f.colorType = 3;
  f.palette = {{1, 2, 3}, {0, 100, 200}};
  f.samples = {0, 1};
  f.transparency = std::vector<std::uint16_t>{0, 128};
  // Entry 0 white; entry 1 halfway to white: (128c + 127 * 255 + 255) div 256.
  expectPixels(importBytes(encodePng(f)), {0xFFFFFFFF, 0xFF7FB1E3});
}

// tRNS values that are all 255 make nothing transparent, magenta included.
TEST(PngImport, PaletteWithOnlyOpaqueEntriesKeepsExactColours) {
  PngFixture f;
  f.width = 3;
  f.colorType = 3;
  f.palette = {{0, 128, 255}, {1, 254, 77}, {255, 0, 255}};
  f.samples = {0, 1, 2};
  f.transparency = std::vector<std::uint16_t>{255, 255, 255};
  expectPixels(importBytes(encodePng(f)), {0xFF0080FF, 0xFF01FE4D, 0xFFFF00FF});
}

// 0x1299 shares the key's high byte 0x12 but not its low byte, so it stays opaque. Every pixel
// shows 0x12 as its colour.
TEST(PngImport, SixteenBitKeyIsComparedAtSixteenBits) {
  PngFixture f;
  f.width = 3;
  f.colorType = 0;
  f.bitDepth = 16;
  f.samples = {0x1234, 0x1299, 0x1234};
  f.transparency = std::vector<std::uint16_t>{0x1234};
  expectPixels(importBytes(encodePng(f)), {0x00121212, 0xFF121212, 0x00121212});
}

// Each 2-bit level is scaled by 255 / 3 = 85, so 1 gives 0x55 and 2 gives 0xAA.
TEST(PngImport, LowBitGreyScalesToFullRange) {
  PngFixture f;
  f.width = 4;
  f.colorType = 0;
  f.bitDepth = 2;
  f.samples = {0, 1, 2, 3};
  expectPixels(importBytes(encodePng(f)), {0xFF000000, 0xFF555555, 0xFFAAAAAA, 0xFFFFFFFF});
}

// Gamma is applied before mixing towards white. 0 and 255 stay put, and alpha 128 stays 0x80.
TEST(PngImport, GammaAdjustsColoursButNeverAlpha) {
  PngFixture f;
  f.width = 2;
  f.colorType = 6;
  f.gamma = 100000;  // e = 1 / 2.2: 128 becomes 186
  f.samples = {128, 0, 255, 255, 128, 128, 128, 128};
  // 186 composited at alpha 128: (255 * 127 + 186 * 128 + 127) div 255 = 220.
  expectPixels(importBytes(encodePng(f)), {0xFFBA00FF, 0x80DCDCDC});
}

// The key is compared with the file's own value, before gamma. The keyed 128 comes in as 186
// (0xBA) with alpha 0.
TEST(PngImport, GammaKeepsTheTransparentColourMatching) {
  PngFixture f;
  f.width = 2;
  f.colorType = 2;
  f.gamma = 100000;
  f.samples = {128, 128, 128, 1, 1, 1};
  f.transparency = std::vector<std::uint16_t>{128, 128, 128};
  // 1 becomes 255 x (1 / 255)^(1 / 2.2) = 20.54, so 21.
  expectPixels(importBytes(encodePng(f)), {0x00BABABA, 0xFF151515});
}

// 45455 gives e = 100000 / (2.2 × 45455) ≈ 0.99999, close enough to 1 that every value rounds back
// to itself.
TEST(PngImport, CommonGammaChangesNoValue) {
  const GammaTable table = makeGammaTable(45455);
  for (int v = 0; v < 256; ++v) EXPECT_EQ(table[static_cast<std::size_t>(v)], v);
}

TEST(PngImport, GammaTableGivesTheValuesWorkedOutByHand) {
  // 255 x (v / 255)^e with e = 100000 / (2.2 g), worked out to a few decimals, then rounded.
  const struct {
    std::uint32_t gamma;
    int value;
    int expected;
  } cases[] = {
      {100000, 1, 21},     // 20.54
      {100000, 64, 136},   // 136.03
      {100000, 128, 186},  // 186.42
      {100000, 254, 255},  // 254.54
      {20000, 1, 0},       // 0.0009
      {20000, 64, 11},     // 11.02
      {20000, 128, 53},    // 53.24
      {20000, 200, 147},   // 146.81
      {20000, 254, 253},   // 252.73
      {250000, 1, 93},     // 93.11
      {250000, 2, 106},    // 105.61
      {250000, 64, 198},   // 198.33
      {250000, 128, 225},  // 224.97
      {10000, 128, 11},    // 11.12
      {10000, 200, 85},    // 84.52
      {10000, 254, 250},   // 250.49
      {1, 254, 0},         // e = 45454.5: far below 1
      {1, 255, 255},
      {0x7FFFFFFF, 0, 0},
      {0x7FFFFFFF, 1, 255},  // e = 0.0000212: 254.97
      {0x7FFFFFFF, 128, 255},
  };
  // 1 and 0x7FFFFFFF bound the values above 0 that a gAMA chunk can carry, so both ends of the
  // exponent range are checked.
  for (const auto& c : cases) {
    EXPECT_EQ(makeGammaTable(c.gamma)[static_cast<std::size_t>(c.value)], c.expected)
        << "gamma " << c.gamma << " value " << c.value;
  }
}

// Every value of the table, against levels counted backwards from the output (pngReference).
TEST(PngImport, GammaTableFollowsTheExponent) {
  // 22727 gives e ≈ 2.0, and the list reaches both 1 and 0x7FFFFFFF.
  for (std::uint32_t g : {1u, 10000u, 22727u, 100000u, 250000u, 0x7FFFFFFFu}) {
    const GammaTable table = makeGammaTable(g);
    for (int v = 0; v < 256; ++v) {
      ASSERT_EQ(table[static_cast<std::size_t>(v)], referenceGamma(static_cast<std::uint8_t>(v), g))
          << "gamma " << g << " value " << v;
    }
  }
}

// The earlier 32 by 32 content is replaced, size included, while DrawMode is left as it was set.
TEST(PngImport, ReplacesEarlierContentButKeepsTheDrawMode) {
  TBitmap32 bitmap;
  bitmap.SetSize(32, 32);
  bitmap.DrawMode = dmBlend;
  PngFixture f;
  f.width = 2;
  f.colorType = 6;
  f.samples = {1, 2, 3, 255, 4, 5, 6, 0};
  ASSERT_TRUE(loadPngStream(bitmap, encodePng(f)));
  EXPECT_EQ(bitmap.Width(), 2);
  EXPECT_EQ(bitmap.Height(), 1);
  EXPECT_EQ(bitmap.DrawMode, dmBlend);
  expectPixels(bitmap, {0xFF010203, 0x00FFFFFF});
}

TEST(PngImport, GammaChunkAfterPaletteIsNotApplied) {
  // The format allows gAMA only before PLTE; a late one is ignored like any misplaced chunk.
  PngFixture f;
  f.width = 1;
  f.colorType = 3;
  f.palette = {{128, 128, 128}};
  f.samples = {0};
  // The fixture sets no gamma, so PLTE follows IHDR directly.
  auto chunks = testing::parseChunks(encodePng(f));
  ASSERT_GE(chunks.size(), 3u);
  ASSERT_EQ(chunks[1].type, "PLTE");
  chunks.insert(chunks.begin() + 2, {"gAMA", {0, 1, 0x86, 0xA0}});  // 100000
  // After PLTE the chunk is ignored, and 128 stays 0x80.
  expectPixels(importBytes(testing::assemblePng(chunks)), {0xFF808080});
  chunks.erase(chunks.begin() + 2);
  // Moved before PLTE, the chunk applies, and 128 becomes 186 (0xBA).
  chunks.insert(chunks.begin() + 1, {"gAMA", {0, 1, 0x86, 0xA0}});
  expectPixels(importBytes(testing::assemblePng(chunks)), {0xFFBABABA});
}

struct GammaCase {
  std::string name;
  std::vector<testing::Chunk> chunks;
  std::uint32_t expected;
};

// An expected 0 means no usable gAMA. A chunk after PLTE or IDAT, a value of 0, or one above 2^31
// − 1 (here 0x80000001) does not count. Of two chunks the first wins, and one of the wrong length
// is skipped so the next is used.
std::vector<GammaCase> gammaCases() {
  const testing::Chunk ihdr{"IHDR", testing::ihdrData(1, 1, 8, 3)};
  const testing::Chunk plte{"PLTE", {1, 2, 3}};
  const testing::Chunk idat{"IDAT", {0}};
  const testing::Chunk iend{"IEND", {}};
  const auto gama = [](std::vector<std::uint8_t> data) { return testing::Chunk{"gAMA", data}; };
  return {
      {"BeforePalette", {ihdr, gama({0, 1, 0x86, 0xA0}), plte, idat, iend}, 100000},
      {"AfterPalette", {ihdr, plte, gama({0, 1, 0x86, 0xA0}), idat, iend}, 0},
      {"AfterData", {ihdr, idat, gama({0, 1, 0x86, 0xA0}), iend}, 0},
      {"FirstOfTwo", {ihdr, gama({0, 0, 0, 7}), gama({0, 0, 0, 9}), idat, iend}, 7},
      {"WrongLengthSkipped", {ihdr, gama({0, 0, 0, 0, 7}), gama({0, 0, 0, 9}), idat, iend}, 9},
      {"Zero", {ihdr, gama({0, 0, 0, 0}), idat, iend}, 0},
      {"BeyondTheFormatsRange", {ihdr, gama({0x80, 0, 0, 1}), idat, iend}, 0},
      {"None", {ihdr, idat, iend}, 0},
  };
}

class GammaChunk : public ::testing::TestWithParam<GammaCase> {};

TEST_P(GammaChunk, IsFoundWhereTheFormatLetsItCount) {
  EXPECT_EQ(findGamma(testing::assemblePng(GetParam().chunks)), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(PngImport, GammaChunk, ::testing::ValuesIn(gammaCases()),
                         [](const auto& info) { return info.param.name; });

// Every cut of the file, from empty to whole, must give 0, or 5 only when nothing is missing. No
// cut may lead the search past the end.
TEST(PngImport, GammaSearchStaysInsideBrokenFiles) {
  Bytes png =
      testing::assemblePng({{"IHDR", testing::ihdrData(1, 1, 8, 2)}, {"gAMA", {0, 0, 0, 5}}});
  for (std::size_t size = 0; size <= png.size(); ++size) {
    const std::uint32_t found = findGamma(std::span(png.data(), size));
    EXPECT_TRUE(found == 0 || (found == 5 && size == png.size())) << size;
  }
  // 8 signature bytes plus IHDR's 4 + 4 + 13 + 4 = 25 bytes give offset 33.
  png[33] = 0xFF;  // the gAMA length: far past the end
  EXPECT_EQ(findGamma(png), 0u);
}

}  // namespace
}  // namespace tess
