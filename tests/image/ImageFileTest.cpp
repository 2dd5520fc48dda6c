// Choosing the decoder by the file's first bytes, and by its whole, lower-cased path when
// they say nothing.

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

#include "bmpTestSupport.h"
#include "image/imageFile.h"
#include "pngTestSupport.h"

namespace tess {
namespace {

using testing::Bytes;

// One opaque pixel in colour type 6 (RGBA). Samples 1, 2, 3, 255 should come in as kPngPixel, with
// the alpha in the top byte.
Bytes onePixelPng() {
  testing::PngFixture f;
  f.colorType = 6;
  f.samples = {1, 2, 3, 255};
  return testing::encodePng(f);
}

// A one-pixel 24-bit BMP holding 0x040506. It has no alpha of its own, and the tests expect it
// back as kBmpPixel with alpha 0xFF.
Bytes onePixelBmp() { return testing::encodeBmp({1, 1, 24, {0x040506}, {}}); }

constexpr TColor32 kPngPixel = 0xFF010203;
constexpr TColor32 kBmpPixel = 0xFF040506;
// A pattern that no fixture here decodes to. Finding it after a refused load shows the loader
// wrote nothing into the bitmap.
constexpr TColor32 kUntouched = 0x5A5A5A5A;

// A 1 by 1 bitmap pre-filled with kUntouched, so a failed load that cleared or half-filled it
// would show in its first pixel.
TBitmap32 untouched() {
  TBitmap32 bitmap;
  bitmap.SetSize(1, 1);
  bitmap.FBits()[0] = kUntouched;
  return bitmap;
}

// A tiny GIF whose bytes match neither the PNG nor the BMP signature, so only the file name can
// route it.
Bytes gif() { return {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0, ';'}; }

// 300 bytes from a fixed-seed linear congruential generator, taking the state's top byte at each
// step. The same bytes come on every run, so the case stays a file with no signature.
Bytes randomBytes() {
  Bytes bytes(300);
  std::uint32_t state = 12345;
  for (auto& b : bytes) {
    state = state * 1103515245u + 12345u;
    b = static_cast<std::uint8_t>(state >> 24);
  }
  return bytes;
}

// A PNG with its second signature byte lower-cased. The bytes no longer sniff as PNG, so even a
// .png name must not send it to the PNG decoder.
Bytes damagedPngSignature() {
  Bytes png = onePixelPng();
  png[1] = 'p';
  return png;
}

// A refusal always says why; one of a file taken for a BMP says so too.
enum class Outcome { png, bmp, falseUntouched, brokenBmp };

// One parameterised case: a file placed under a temporary folder, and the outcome its bytes and
// name should give.
struct NameCase {
  std::string testName;
  std::string path;  // relative to a fresh folder; folders are created
  Bytes content;
  Outcome outcome;
};

// Files with a signature go by their bytes whatever the name says (BmpNamedPng, PngNamedBmp). Only
// files without one fall back to the name, where "bmp" in either case picks the BMP reader, which
// then fails.
std::vector<NameCase> nameCases() {
  return {
      {"LowerPng", "a.png", onePixelPng(), Outcome::png},
      {"UpperPng", "SPRITE.PNG", onePixelPng(), Outcome::png},
      {"PngInsideTheName", "my_png_sprite.dat", onePixelPng(), Outcome::png},
      {"BmpInPngFolder", "png/a.bmp", onePixelBmp(), Outcome::bmp},
      {"PngWinsOverBmp", "a.bmp.png", onePixelPng(), Outcome::png},
      {"BmpNamedPng", "picture.png", onePixelBmp(), Outcome::bmp},
      {"LowerBmp", "a.bmp", onePixelBmp(), Outcome::bmp},
      {"UpperBmp", "A.BMP", onePixelBmp(), Outcome::bmp},
      {"BmpFolder", "BMPs/sprite.dat", onePixelBmp(), Outcome::bmp},
      {"PngNamedBmp", "a.bmp", onePixelPng(), Outcome::png},
      {"PngWithoutExtension", "sprite", onePixelPng(), Outcome::png},
      {"BmpWithoutExtension", "sprite", onePixelBmp(), Outcome::bmp},
      // Neither signature: the name decides, and nothing is read either way.
      {"Gif", "a.gif", gif(), Outcome::falseUntouched},
      {"GifNamedPng", "a.png", gif(), Outcome::falseUntouched},
      {"GifNamedBmp", "a.bmp", gif(), Outcome::brokenBmp},
      {"RandomBytes", "noise", randomBytes(), Outcome::falseUntouched},
      {"EmptyFile", "empty.gif", {}, Outcome::falseUntouched},
      {"OneByte", "b.dat", Bytes{'B'}, Outcome::falseUntouched},
      {"DamagedPngSignature", "a.png", damagedPngSignature(), Outcome::falseUntouched},
  };
}

class DecoderChoice : public ::testing::TestWithParam<NameCase> {};

TEST_P(DecoderChoice, FollowsTheWholePath) {
  const testing::TempDir dir;
  const auto path = dir / GetParam().path;
  // Cases such as png/a.bmp and BMPs/sprite.dat need their folder before the file can be written.
  std::filesystem::create_directories(path.parent_path());
  testing::writeFile(path, GetParam().content);

  // Pre-filled, so that each refusal can be checked for leaving the pixel alone.
  TBitmap32 bitmap = untouched();
  switch (GetParam().outcome) {
    case Outcome::png:
      EXPECT_TRUE(loadImageFile(path.string(), bitmap));
      EXPECT_EQ(bitmap.FBits()[0], kPngPixel);
      break;
    case Outcome::bmp:
      EXPECT_TRUE(loadImageFile(path.string(), bitmap));
      EXPECT_EQ(bitmap.FBits()[0], kBmpPixel);
      break;
    case Outcome::falseUntouched:
    // Both refusals share every check and differ only in the brokenBmp flag, which is set when the
    // BMP reader was tried and failed.
    case Outcome::brokenBmp: {
      ImageReadError error;
      // The alpha mode is passed only because the error out-parameter comes after it.
      EXPECT_FALSE(loadImageFile(path.string(), bitmap, ImportAlpha::OverWhite, &error));
      EXPECT_EQ(bitmap.FBits()[0], kUntouched);
      EXPECT_EQ(error.brokenBmp, GetParam().outcome == Outcome::brokenBmp);
      EXPECT_FALSE(error.reason.empty());
      break;
    }
  }
}

// The reasons name what went wrong, in the reader's words.
TEST(ImageFile, RefusalsSayWhy) {
  const testing::TempDir dir;
  struct Case {
    const char* name;
    Bytes content;
    const char* reasonStart;
  };
  // Cut to 20 bytes, the file keeps its 8-byte signature, so the PNG decoder is chosen and must
  // fail on the missing rest.
  Bytes truncatedPng = onePixelPng();
  truncatedPng.resize(20);
  Bytes truncatedBmp = onePixelBmp();
  // Likewise, a BMP cut to 30 bytes still sniffs as BMP and fails inside its reader.
  truncatedBmp.resize(30);
  const Case cases[] = {
      {"a.gif", gif(), "not a PNG or BMP image"},
      {"a.png", truncatedPng, ""},
      {"a.bmp", truncatedBmp, "Invalid BMP: "},
      {"gif.bmp", gif(), "Invalid BMP: "},
  };
  for (const Case& c : cases) {
    testing::writeFile(dir / c.name, c.content);
    TBitmap32 bitmap = untouched();
    ImageReadError error;
    EXPECT_FALSE(loadImageFile((dir / c.name).string(), bitmap, ImportAlpha::OverWhite, &error))
        << c.name;
    // rfind with position 0 can only match at the start, so this is a starts-with test. The PNG
    // case's empty start matches any reason, which leaves only the non-empty check below.
    EXPECT_EQ(error.reason.rfind(c.reasonStart, 0), 0u) << c.name << ": " << error.reason;
    EXPECT_FALSE(error.reason.empty()) << c.name;
    EXPECT_EQ(bitmap.FBits()[0], kUntouched) << c.name;
  }
  // A missing file named .bmp is still blamed on the BMP reader, and its reason names the file.
  ImageReadError missing;
  TBitmap32 bitmap = untouched();
  EXPECT_FALSE(
      loadImageFile((dir / "none.bmp").string(), bitmap, ImportAlpha::OverWhite, &missing));
  EXPECT_TRUE(missing.brokenBmp);
  EXPECT_NE(missing.reason.find("none.bmp"), std::string::npos) << missing.reason;
}

// Each case's testName becomes the test's name, so names must stay unique and made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(ImageFile, DecoderChoice, ::testing::ValuesIn(nameCases()),
                         [](const auto& info) { return info.param.testName; });

// Uses the short overload. Missing files of any name, and a folder given as the file, are all
// refused, and the bitmap keeps its pixel.
TEST(ImageFile, MissingFiles) {
  const testing::TempDir dir;
  TBitmap32 bitmap = untouched();
  EXPECT_FALSE(loadImageFile((dir / "none.png").string(), bitmap));
  EXPECT_FALSE(loadImageFile((dir / "none.bmp").string(), bitmap));
  EXPECT_FALSE(loadImageFile((dir / "none.gif").string(), bitmap));
  EXPECT_FALSE(loadImageFile(dir.path().string(), bitmap));
  EXPECT_EQ(bitmap.FBits()[0], kUntouched);
}

TEST(ImageFile, OnlyAsciiLettersAreLoweredForTheName) {
  // A non-ASCII byte next to the letters must not be taken for one of them: "ÉBMP" says BMP,
  // "B\xC3\x8DP" does not.
  const testing::TempDir dir;
  TBitmap32 bitmap = untouched();
  // The literal is split after \x89 because B is a hex digit; written together, the escape would
  // swallow it as \x89B.
  testing::writeFile(dir /
                         "\xC3\x89"
                         "BMP.dat",
                     gif());
  ImageReadError error;
  EXPECT_FALSE(loadImageFile((dir / "\xC3\x89"
                                    "BMP.dat")
                                 .string(),
                             bitmap, ImportAlpha::OverWhite, &error));
  EXPECT_TRUE(error.brokenBmp);
  // Here the two bytes sit between B and P, so the lowered name holds no "bmp". Reusing error also
  // checks that the loader clears brokenBmp rather than leaving the earlier true.
  testing::writeFile(dir / "B\xC3\x8DP.dat", gif());
  EXPECT_FALSE(
      loadImageFile((dir / "B\xC3\x8DP.dat").string(), bitmap, ImportAlpha::OverWhite, &error));
  EXPECT_FALSE(error.brokenBmp);
  EXPECT_EQ(bitmap.FBits()[0], kUntouched);
}

// Sniffing looks at the first bytes only. A single 'B' is too short for the BMP mark, and the
// first 7 bytes of a PNG, one short of its 8-byte signature, are not enough either.
TEST(ImageFile, KindFromFirstBytes) {
  EXPECT_EQ(sniffImageKind(onePixelPng()), ImageKind::png);
  EXPECT_EQ(sniffImageKind(onePixelBmp()), ImageKind::bmp);
  EXPECT_EQ(sniffImageKind(gif()), ImageKind::unknown);
  EXPECT_EQ(sniffImageKind(Bytes{'B'}), ImageKind::unknown);
  const Bytes png = onePixelPng();
  EXPECT_EQ(sniffImageKind(std::span(png.data(), 7)), ImageKind::unknown);
}

// The alpha mode reaches the PNG decoder through the file loader; a 32-bit BMP's fourth byte
// comes in as it is in either mode.
TEST(ImageFile, AlphaModeReachesThePngDecoderOnly) {
  const testing::TempDir dir;
  testing::PngFixture half;
  half.colorType = 6;
  half.samples = {16, 32, 48, 128};
  testing::writeFile(dir / "half.png", testing::encodePng(half));
  // A 32-bit BMP pixel with 0x80 in its top byte.
  testing::writeFile(dir / "half.bmp", testing::encodeBmp({1, 1, 32, {0x80102030}, {}}));
  // With OverWhite, the half-transparent PNG pixel is mixed towards white by (255 × (255 − a) + c
  // × a + 127) div 255 with a = 128. Red 16 gives 135 (0x87), green 32 gives 143 and blue 48 gives
  // 151. Keep and both BMP rows leave 0x80102030 as stored.
  const struct {
    const char* file;
    ImportAlpha mode;
    TColor32 expected;
  } table[] = {
      {"half.png", ImportAlpha::OverWhite, 0x80878F97},
      {"half.png", ImportAlpha::Keep, 0x80102030},
      {"half.bmp", ImportAlpha::OverWhite, 0x80102030},
      {"half.bmp", ImportAlpha::Keep, 0x80102030},
  };
  for (const auto& row : table) {
    SCOPED_TRACE(row.file);
    TBitmap32 bitmap;
    ASSERT_TRUE(loadImageFile((dir / row.file).string(), bitmap, row.mode));
    EXPECT_EQ(bitmap.FBits()[0], row.expected);
  }
}

}  // namespace
}  // namespace tess
