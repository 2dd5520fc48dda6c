#include "core/spriteEdits.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "recovery/journalReplay.h"
#include "core/spriteDocument.h"
#include "sprite/TSpriteFile.h"
#include "support/FakeHost.h"
#include "support/TempDir.h"

namespace tess {
namespace {

namespace rec = recovery;
using testing::FakeHost;
using testing::TempDir;
using Bytes = std::vector<std::uint8_t>;

Bytes readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<TColor32> pixelsOf(const TSprite& sprite) {
  const auto image = sprite.image();
  if (!image) return {};
  return {image->FBits(), image->FBits() + image->pixelCount()};
}

std::unique_ptr<TBitmap32> imageOf(TColor32 fill, int width = 32, int height = 32) {
  auto image = std::make_unique<TBitmap32>();
  image->SetSizeAndFill(width, height, fill);
  return image;
}

// A copy takes every pixel of its source exactly, partly and fully transparent ones of any
// colour included.
TEST(CopySpriteTest, ACopyHoldsItsSourcesPixelsExactly) {
  TSprite source;
  source.isDUmmy = false;
  auto image = imageOf(0xFF102030u);
  const TColor32 partial[] = {0x80102030u, 0x01FFFFFFu, 0xFE000000u, 0x00123456u, 0x00FFFFFFu};
  for (std::size_t i = 0; i < std::size(partial); ++i) image->FBits()[i] = partial[i];
  // The bitmap's own draw mode has no say in a copy.
  image->DrawMode = dmBlend;
  source.setImage(std::move(image));

  const auto copy = copySprite(source);
  EXPECT_FALSE(copy->isDUmmy);
  EXPECT_EQ(pixelsOf(*copy), pixelsOf(source));
  EXPECT_NE(copy->image(), source.image());
  // The copy is a sprite of its own: changing it leaves the source as it was.
  copy->editImage()->FBits()[0] = 0xFFFFFFFFu;
  EXPECT_EQ(source.image()->FBits()[0], 0x80102030u);
}

// An image of another size is copied as far as it lies within 32x32, on transparent white.
TEST(CopySpriteTest, AnImageOfAnotherSizeIsCutOrPadded) {
  TSprite small;
  small.isDUmmy = false;
  small.setImage(imageOf(0x80ABCDEFu, 3, 40));
  const auto copy = copySprite(small);
  const auto image = copy->image();
  ASSERT_EQ(image->Width(), 32);
  ASSERT_EQ(image->Height(), 32);
  EXPECT_EQ(image->GetPixel(2, 31), 0x80ABCDEFu);
  EXPECT_EQ(image->GetPixel(3, 0), clTransparentWhite32);
}

TEST(CopySpriteTest, EmptySourcesGiveEmptyCopiesWithoutAnImage) {
  TSprite nothing;
  TSprite cleared;
  cleared.setImage(imageOf(0xFF010203u));
  cleared.isDUmmy = true;
  TSprite flaggedWithoutImage;
  flaggedWithoutImage.isDUmmy = false;
  for (const TSprite* source : {&nothing, &cleared, &flaggedWithoutImage}) {
    const auto copy = copySprite(*source);
    EXPECT_TRUE(copy->isDUmmy);
    EXPECT_FALSE(copy->hasImage());
  }
}

// A loaded file of `count` sprites, each showing a pixel of its own, every fifth one empty.
class UntouchedCopiesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TSpriteFile made(host);
    for (int id = 1; id <= 50; ++id) {
      auto sprite = std::make_unique<TSprite>();
      sprite->setID(id);
      if (id % 5 != 0) {
        sprite->isDUmmy = false;
        auto image = imageOf(clTransparentWhite32);
        image->FBits()[id] = 0xFF000000u | static_cast<TColor32>(id * 40503);
        image->FBits()[id + 1] = 0x80000000u | static_cast<TColor32>(id * 977);
        sprite->setImage(std::move(image));
      }
      made.Sprites.push_back(std::move(sprite));
    }
    ASSERT_TRUE(made.save(path, 7, TSprLayout{true, true}));
    ASSERT_TRUE(file.load(path, TSprLayout{true, true}));
  }

  // Saves the file and returns the record of sprite `id` as the table points at it.
  Bytes savedRecord(std::int32_t id) {
    const std::string out = dir.file("out.spr");
    EXPECT_TRUE(file.save(out, 7, TSprLayout{true, true}));
    saved = readAll(out);
    const std::size_t entry = 8 + 4 * static_cast<std::size_t>(id - 1);
    const std::uint32_t at = saved[entry] | saved[entry + 1] << 8 | saved[entry + 2] << 16 |
                             std::uint32_t{saved[entry + 3]} << 24;
    const std::size_t length = 5 + (saved[at + 3] | saved[at + 4] << 8);
    return {saved.begin() + at, saved.begin() + at + static_cast<std::ptrdiff_t>(length)};
  }

  TempDir dir;
  std::string path = dir.file("in.spr");
  FakeHost host;
  TSpriteFile file{host};
  TSpriteDocument document{file};
  Bytes saved;
};

// A copy of a sprite untouched since the load keeps its source's record, shared with the file's
// records as the source's is: nothing is decoded, and a save writes the same bytes for both.
TEST_F(UntouchedCopiesTest, ACopyOfAnUntouchedSpriteKeepsItsSourcesRecord) {
  const TSprite& source = *file.Sprites[6];
  const auto copy = copySprite(source);
  const TRecordRef kept = copy->record();
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept.records.get(), file.records());
  EXPECT_EQ(kept.at, source.record().at);
  EXPECT_FALSE(copy->isDUmmy);
  EXPECT_EQ(file.records()->cachedBytes(), 0u);
  EXPECT_EQ(pixelsOf(*copy), pixelsOf(source));

  std::vector<std::unique_ptr<TSprite>> copies;
  copies.push_back(copySprite(source));
  copies.push_back(copySprite(*file.Sprites[4]));  // an empty one
  document.appendSprites(copies);
  const Bytes copied = savedRecord(51);
  const Bytes original = savedRecord(7);
  EXPECT_EQ(copied, original);
  // The file as it was, two more table entries and the copied record.
  EXPECT_EQ(saved.size(), readAll(path).size() + 4 * 2 + original.size());
}

// The clone a journal replay makes is the same: a copy of an untouched sprite keeps its record,
// whatever draw mode the journal names beside its source.
TEST_F(UntouchedCopiesTest, AReplayedCloneKeepsItsSourcesRecords) {
  rec::TDocumentReplay replay(document);
  std::string why;
  ASSERT_TRUE(replay.apply(rec::TCloneStep{{{2, 0}, {5, 0}, {9, 1}}}, why)) << why;
  ASSERT_EQ(file.Sprites.size(), 53u);
  EXPECT_EQ(file.records()->cachedBytes(), 0u);
  for (const auto& [copyId, sourceId] : {std::pair{51, 2}, std::pair{53, 9}}) {
    const TSprite& copy = *file.GetSpriteByID(copyId);
    const TSprite& source = *file.GetSpriteByID(sourceId);
    ASSERT_TRUE(copy.record());
    EXPECT_EQ(copy.record().at, source.record().at);
    EXPECT_EQ(pixelsOf(copy), pixelsOf(source));
  }
  EXPECT_TRUE(file.GetSpriteByID(52)->isDUmmy);
  EXPECT_FALSE(file.GetSpriteByID(52)->hasImage());
  EXPECT_EQ(savedRecord(53), savedRecord(9));
}

// Once its source has changed, a copy is of the changed image; the record goes with the change.
TEST_F(UntouchedCopiesTest, ACopyOfAChangedSpriteHoldsItsImage) {
  TSprite& source = *file.Sprites[2];
  source.editImage()->FBits()[0] = 0x80102030u;
  const auto copy = copySprite(source);
  EXPECT_FALSE(copy->record());
  EXPECT_EQ(pixelsOf(*copy), pixelsOf(source));
}

}  // namespace
}  // namespace tess
