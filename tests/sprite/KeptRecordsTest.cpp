#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "SaveFixture.h"
#include "SprBytes.h"
#include "SpriteFixtures.h"
#include "sprite/TSpriteFile.h"
#include "sprite/TSpriteRecords.h"
#include "support/FakeHost.h"
#include "support/TempDir.h"

namespace tess {
namespace {

using testing::FakeHost;
using testing::pixelsOf;
using testing::readBytes;
using testing::SprBytes;
using testing::TempDir;
using testing::writeBytes;
using Bytes = std::vector<unsigned char>;

constexpr std::uint32_t kSignature = 0x57BBD603u;

// A pixel of `layout`'s size: red, green, blue, and alpha where the layout stores it.
SprBytes& pixel(SprBytes& bytes, TSprLayout layout, int red, int green, int blue) {
  bytes.rgb(red, green, blue);
  if (layout.alpha) bytes.u8({0xFF});
  return bytes;
}

// Records as other programs write them, each of which a strict reader takes: another colour key,
// pairs that colour nothing, a data size longer than the runs, a record longer than the editor's
// encoder ever writes.
Bytes oddRecord(TSprLayout layout, int which) {
  const int px = static_cast<int>(layout.pixelBytes());
  SprBytes r;
  switch (which) {
    case 0:  // key 1 2 3, a skip-only pair first, a trailing pair of nothing
      r.u8({1, 2, 3}).u16(static_cast<std::uint16_t>(4 + 4 + px + 4)).run(5, 0).run(3, 1);
      pixel(r, layout, 0xAA, 0xBB, 0xCC).run(100, 0);
      break;
    case 1:  // four bytes of nothing-pairs beyond what the runs need
      r.record(static_cast<std::uint16_t>(4 + 2 * px + 4)).run(0, 2);
      pixel(r, layout, 1, 2, 3);
      pixel(r, layout, 4, 5, 6).run(0, 0);
      break;
    default:  // 1,500 pairs of nothing before one pixel: longer than any encoded record
      r.record(static_cast<std::uint16_t>(1500 * 4 + 4 + px));
      for (int pair = 0; pair < 1500; ++pair) r.run(0, 0);
      r.run(7, 1);
      pixel(r, layout, 0x11, 0x22, 0x33);
      break;
  }
  return r.bytes();
}

// A file of `records` in ID order with empty sprites between them, as `layout` lays it out.
Bytes fileInIdOrder(TSprLayout layout, const std::vector<Bytes>& records) {
  const std::size_t count = 2 * records.size();
  SprBytes file;
  file.header(kSignature, static_cast<std::uint32_t>(count), layout.sprite32);
  std::size_t at = layout.tableStart() + 4 * count;
  for (const Bytes& record : records) {
    file.u32(static_cast<std::uint32_t>(at)).u32(0);
    at += record.size();
  }
  Bytes bytes = file.bytes();
  for (const Bytes& record : records) bytes.insert(bytes.end(), record.begin(), record.end());
  return bytes;
}

class KeptRecordsTest : public ::testing::TestWithParam<std::array<bool, 2>> {
 protected:
  TSprLayout layout() const { return TSprLayout{GetParam()[0], GetParam()[1]}; }
  std::string put(const Bytes& bytes) {
    const std::string path = dir.file("in.spr");
    writeBytes(path, bytes);
    return path;
  }
  Bytes saved(TSprLayout as) {
    const std::string path = dir.file("out.spr");
    EXPECT_TRUE(file.save(path, static_cast<std::int32_t>(kSignature), as));
    return readBytes(path);
  }

  TempDir dir;
  FakeHost host;
  TSpriteFile file{host};
};

TEST_P(KeptRecordsTest, AFileInIdOrderComesBackByteForByte) {
  const Bytes original = fileInIdOrder(
      layout(), {oddRecord(layout(), 0), oddRecord(layout(), 1), oddRecord(layout(), 2)});
  ASSERT_GT(oddRecord(layout(), 2).size(), kSpriteRecordRoom);
  ASSERT_TRUE(file.load(put(original), layout()));
  ASSERT_EQ(file.Sprites.size(), 6u);
  // Nothing was decoded to open it.
  ASSERT_NE(file.records(), nullptr);
  EXPECT_EQ(file.records()->cachedBytes(), 0u);
  EXPECT_EQ(pixelsOf(*file.Sprites[0])[8], 0xFFAABBCCu);
  EXPECT_EQ(pixelsOf(*file.Sprites[2])[1], 0xFF040506u);
  EXPECT_EQ(pixelsOf(*file.Sprites[4])[7], 0xFF112233u);
  EXPECT_EQ(saved(layout()), original);
}

TEST_P(KeptRecordsTest, EditedSpritesAreEncodedAfreshAndTheOthersKeepTheirRecords) {
  const std::vector<Bytes> records = {oddRecord(layout(), 0), oddRecord(layout(), 1),
                                      oddRecord(layout(), 2)};
  ASSERT_TRUE(file.load(put(fileInIdOrder(layout(), records)), layout()));
  TSprite& edited = *file.Sprites[2];
  edited.editImage()->FBits()[0] = 0xFF123456u;
  std::vector<TColor32> expected = pixelsOf(edited);

  const Bytes out = saved(layout());
  // The table in ID order: 1, -, 3, -, 5, -; records one after another.
  std::size_t at = layout().tableStart() + 4 * 6;
  const Bytes first(out.begin() + static_cast<std::ptrdiff_t>(at),
                    out.begin() + static_cast<std::ptrdiff_t>(at + records[0].size()));
  EXPECT_EQ(first, records[0]);
  std::array<std::uint8_t, kSpriteRecordRoom> canonical{};
  const std::size_t length = encodeSpriteRecord(edited, layout(), canonical.data());
  at += records[0].size();
  EXPECT_TRUE(std::equal(canonical.begin(), canonical.begin() + static_cast<std::ptrdiff_t>(length),
                         out.begin() + static_cast<std::ptrdiff_t>(at)));
  at += length;
  const Bytes last(out.begin() + static_cast<std::ptrdiff_t>(at), out.end());
  EXPECT_EQ(last, records[2]);

  TSpriteFile back(host);
  const std::string path = dir.file("back.spr");
  writeBytes(path, out);
  ASSERT_TRUE(back.load(path, layout()));
  EXPECT_EQ(pixelsOf(*back.Sprites[2]), expected);
  EXPECT_EQ(pixelsOf(*back.Sprites[0]), pixelsOf(*file.Sprites[0]));
  EXPECT_EQ(pixelsOf(*back.Sprites[4]), pixelsOf(*file.Sprites[4]));
}

TEST_P(KeptRecordsTest, TheOtherPixelSizeEncodesEverySpriteAndKeepsThePixels) {
  ASSERT_TRUE(file.load(put(fileInIdOrder(layout(), {oddRecord(layout(), 0), oddRecord(layout(), 1),
                                                     oddRecord(layout(), 2)})),
                        layout()));
  const TSprLayout other{layout().sprite32, !layout().alpha};
  const Bytes out = saved(other);
  TSpriteFile back(host);
  const std::string path = dir.file("back.spr");
  writeBytes(path, out);
  ASSERT_TRUE(back.load(path, other));
  ASSERT_EQ(back.Sprites.size(), file.Sprites.size());
  for (std::size_t k = 0; k < file.Sprites.size(); ++k) {
    EXPECT_EQ(back.Sprites[k]->isDUmmy, file.Sprites[k]->isDUmmy) << k;
    if (file.Sprites[k]->isDUmmy) continue;
    EXPECT_EQ(pixelsOf(*back.Sprites[k]), pixelsOf(*file.Sprites[k])) << k;
    // Encoded as the editor encodes, not copied.
    std::array<std::uint8_t, kSpriteRecordRoom> canonical{};
    const std::size_t length = encodeSpriteRecord(*file.Sprites[k], other, canonical.data());
    const std::span<const std::uint8_t> written =
        back.Sprites[k]->record().records->record(back.Sprites[k]->record().at);
    EXPECT_TRUE(std::equal(written.begin(), written.end(), canonical.begin(),
                           canonical.begin() + static_cast<std::ptrdiff_t>(length)))
        << k;
  }
}

// Records the load takes leniently and a strict reader refuses: a last pair whose header or
// pixels cross the data size (the pair is read whole), and transparent pixels past the sprite's
// end. Each comes with a pixel it shows.
struct LenientRecord {
  const char* name;
  Bytes bytes;
  std::size_t index;
  TColor32 shows;
};

std::vector<LenientRecord> lenientRecords(TSprLayout layout) {
  const auto px = static_cast<std::uint16_t>(layout.pixelBytes());
  std::vector<LenientRecord> records;
  {
    SprBytes r;  // the data size ends inside the first pair's header
    r.record(2).run(1020, 1);
    pixel(r, layout, 9, 8, 7);
    records.push_back({"header_crosses", r.bytes(), 1020, 0xFF090807u});
  }
  {
    SprBytes r;  // ... inside its pixels
    r.record(static_cast<std::uint16_t>(4 + px - 1)).run(3, 1);
    pixel(r, layout, 1, 2, 3);
    records.push_back({"pixels_cross", r.bytes(), 3, 0xFF010203u});
  }
  {
    SprBytes r;  // a second pair, of nothing, whose header crosses
    r.record(static_cast<std::uint16_t>(4 + 2 * px + 2)).run(0, 2);
    pixel(r, layout, 4, 5, 6);
    pixel(r, layout, 7, 8, 9).run(5, 0);
    records.push_back({"nothing_pair_crosses", r.bytes(), 1, 0xFF070809u});
  }
  {
    SprBytes r;  // a last pair of nothing that skips past the sprite's end
    r.record(static_cast<std::uint16_t>(4 + px + 4)).run(1023, 1);
    pixel(r, layout, 0x40, 0x50, 0x60).run(1024, 0);
    records.push_back({"transparent_past_the_end", r.bytes(), 1023, 0xFF405060u});
  }
  return records;
}

// A save copies a record only when a strict reader takes it; every other record the load took
// is encoded afresh from what it shows. What is written, in this count width or the other one,
// a strict reader takes, and it shows the same pixels.
TEST_P(KeptRecordsTest, RecordsTakenOnlyLenientlyAreEncodedAfresh) {
  const std::vector<LenientRecord> lenient = lenientRecords(layout());
  std::vector<Bytes> records = {oddRecord(layout(), 0)};
  for (const LenientRecord& record : lenient) records.push_back(record.bytes);
  const Bytes original = fileInIdOrder(layout(), records);
  ASSERT_FALSE(sprLayoutReads(original.data(), original.size(), layout()));
  ASSERT_TRUE(file.load(put(original), layout()));
  for (std::size_t k = 0; k < lenient.size(); ++k) {
    SCOPED_TRACE(lenient[k].name);
    const TSprite& sprite = *file.Sprites[2 * (k + 1)];
    ASSERT_EQ(pixelsOf(sprite)[lenient[k].index], lenient[k].shows);
    EXPECT_TRUE(keptRecord(sprite, layout(), TSprSavedAlpha::AsItIs).empty());
  }

  for (const TSprLayout as : {layout(), TSprLayout{!layout().sprite32, layout().alpha}}) {
    SCOPED_TRACE(as.sprite32 ? "32-bit count" : "16-bit count");
    const Bytes out = saved(as);
    EXPECT_TRUE(sprLayoutReads(out.data(), out.size(), as));
    // The record a strict reader takes is still copied byte for byte.
    const std::size_t first = as.tableStart() + 4 * file.Sprites.size();
    EXPECT_TRUE(std::equal(records[0].begin(), records[0].end(),
                           out.begin() + static_cast<std::ptrdiff_t>(first)));
    TSpriteFile back(host);
    const std::string path = dir.file("back.spr");
    writeBytes(path, out);
    ASSERT_TRUE(back.load(path, as));
    ASSERT_EQ(back.Sprites.size(), file.Sprites.size());
    for (std::size_t k = 0; k < file.Sprites.size(); ++k) {
      EXPECT_EQ(back.Sprites[k]->isDUmmy, file.Sprites[k]->isDUmmy) << k;
      if (!file.Sprites[k]->isDUmmy) {
        EXPECT_EQ(pixelsOf(*back.Sprites[k]), pixelsOf(*file.Sprites[k])) << k;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Layouts, KeptRecordsTest,
                         ::testing::Values(std::array<bool, 2>{false, false},
                                           std::array<bool, 2>{true, false},
                                           std::array<bool, 2>{false, true},
                                           std::array<bool, 2>{true, true}),
                         [](const auto& info) {
                           return std::string(info.param[0] ? "Count32" : "Count16") +
                                  (info.param[1] ? "Alpha" : "NoAlpha");
                         });

// Looking through every sprite of a file keeps no more decoded images than the bound, and an
// image in use stays whole after the cache has let it go.
TEST(KeptRecords, TheCacheStaysWithinItsBound) {
  const TempDir dir;
  const std::string path = dir.file("many.spr");
  FakeHost host;
  std::vector<std::vector<TColor32>> expected;
  {
    TSpriteFile made(host);
    testing::fillNewSprites(made, 3000, 7);
    for (const auto& sprite : made.Sprites) {
      expected.push_back(sprite->isDUmmy ? std::vector<TColor32>() : pixelsOf(*sprite));
    }
    ASSERT_TRUE(made.save(path, testing::kNewSignature, true));
  }
  TSpriteFile file(host);
  ASSERT_TRUE(file.load(path, true));
  TSpriteRecords& records = *file.records();
  constexpr std::size_t kLimit = std::size_t{256} << 10;
  records.setCacheLimit(kLimit);
  const std::shared_ptr<const TBitmap32> held = file.Sprites[0]->image();
  std::size_t peak = 0;
  for (std::size_t k = 0; k < file.Sprites.size(); ++k) {
    if (file.Sprites[k]->isDUmmy) continue;
    const std::shared_ptr<const TBitmap32> image = file.Sprites[k]->image();
    ASSERT_TRUE(image);
    ASSERT_TRUE(std::equal(image->FBits(), image->FBits() + 1024, expected[k].begin())) << k;
    peak = std::max(peak, records.cachedBytes());
  }
  EXPECT_LE(peak, kLimit);
  EXPECT_GT(peak, kLimit / 2);
  EXPECT_TRUE(std::equal(held->FBits(), held->FBits() + 1024, expected[0].begin()));
  // Let go of at once when the bound shrinks.
  records.setCacheLimit(0);
  EXPECT_EQ(records.cachedBytes(), 0u);
}

// What may become of an open file on disk while the editor has it open.
struct DiskChange {
  enum class Size { Same, Longer, Shorter, None };
  const char* name;
  Size after;
  // Changes the file at `path`; `scratch` is a free name beside it.
  void (*apply)(const std::string& path, const std::string& scratch);
};

constexpr std::int32_t kChangedCount = 600;
constexpr std::uint32_t kChangedSeed = 7;

// A file of `count` sprites drawn from `seed` as our writer writes it, its opaque colours
// inverted when `inverted`: the same runs, so the same length, and other pixels.
Bytes anotherFile(std::int32_t count, std::uint32_t seed, bool inverted,
                  const std::string& scratch) {
  FakeHost host;
  TSpriteFile made(host);
  testing::fillNewSprites(made, count, seed);
  for (const auto& sprite : made.Sprites) {
    if (!inverted || sprite->isDUmmy) continue;
    TColor32* const pixels = sprite->editImage()->FBits();
    for (int i = 0; i < 1024; ++i) {
      if (pixels[i] >> 24 != 0) pixels[i] ^= 0x00FFFFFFu;
    }
  }
  EXPECT_TRUE(made.save(scratch, testing::kNewSignature, true));
  return readBytes(scratch);
}

const DiskChange kDiskChanges[] = {
    {"RewrittenWithOtherColours", DiskChange::Size::Same,
     [](const std::string& path, const std::string& scratch) {
       writeBytes(path, anotherFile(kChangedCount, kChangedSeed, true, scratch));
     }},
    {"RewrittenLonger", DiskChange::Size::Longer,
     [](const std::string& path, const std::string& scratch) {
       writeBytes(path, anotherFile(2 * kChangedCount, 11, false, scratch));
     }},
    {"RewrittenShorter", DiskChange::Size::Shorter,
     [](const std::string& path, const std::string& scratch) {
       writeBytes(path, anotherFile(kChangedCount / 3, 11, false, scratch));
     }},
    {"Emptied", DiskChange::Size::Shorter,
     [](const std::string& path, const std::string&) { writeBytes(path, {}); }},
    {"ReplacedByAnotherFile", DiskChange::Size::Shorter,
     [](const std::string& path, const std::string& scratch) {
       anotherFile(kChangedCount / 2, 13, false, scratch);
       std::filesystem::rename(scratch, path);
     }},
    {"Deleted", DiskChange::Size::None,
     [](const std::string& path, const std::string&) { std::filesystem::remove(path); }},
};

void PrintTo(const DiskChange& change, std::ostream* out) { *out << change.name; }

class ChangedOnDiskTest : public ::testing::TestWithParam<DiskChange> {};

// The open file is what was read: whatever happens to it on disk afterwards, its sprites, decoded
// only now, show what they showed, and saving writes what was read.
TEST_P(ChangedOnDiskTest, TheOpenFileShowsAndSavesWhatWasRead) {
  const TempDir dir;
  const std::string path = dir.file("open.spr");
  FakeHost host;
  std::vector<std::vector<TColor32>> expected;
  {
    TSpriteFile made(host);
    testing::fillNewSprites(made, kChangedCount, kChangedSeed);
    for (const auto& sprite : made.Sprites) expected.push_back(pixelsOf(*sprite));
    ASSERT_TRUE(made.save(path, testing::kNewSignature, true));
  }
  const Bytes original = readBytes(path);
  TSpriteFile file(host);
  ASSERT_TRUE(file.load(path, true));
  ASSERT_EQ(file.records()->cachedBytes(), 0u);

  GetParam().apply(path, dir.file("scratch.spr"));
  switch (GetParam().after) {
    case DiskChange::Size::Same:
      ASSERT_EQ(readBytes(path).size(), original.size());
      ASSERT_NE(readBytes(path), original);
      break;
    case DiskChange::Size::Longer:
      ASSERT_GT(readBytes(path).size(), original.size());
      break;
    case DiskChange::Size::Shorter:
      ASSERT_LT(readBytes(path).size(), original.size());
      break;
    case DiskChange::Size::None:
      ASSERT_FALSE(std::filesystem::exists(path));
      break;
  }

  ASSERT_EQ(file.Sprites.size(), expected.size());
  for (std::size_t k = 0; k < expected.size(); ++k) {
    ASSERT_EQ(pixelsOf(*file.Sprites[k]), expected[k]) << "sprite " << k + 1;
  }
  const std::string copy = dir.file("copy.spr");
  ASSERT_TRUE(file.save(copy, testing::kNewSignature, true)) << file.errorString();
  EXPECT_EQ(readBytes(copy), original);
  // Saved over whatever now lies at its own name, too.
  ASSERT_TRUE(file.save(path, testing::kNewSignature, true)) << file.errorString();
  EXPECT_EQ(readBytes(path), original);
}

INSTANTIATE_TEST_SUITE_P(Changes, ChangedOnDiskTest, ::testing::ValuesIn(kDiskChanges),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tess

namespace tess {
namespace {

// The file's bytes live as long as anything still shows one of its records: a sprite taken out
// of the list, a record handed to an undo step, a copy of a sprite's record in another sprite.
TEST(KeptRecords, TheBytesLiveAsLongAsARecordInThemIsHeld) {
  const TempDir dir;
  const std::string path = dir.file("held.spr");
  FakeHost host;
  std::vector<TColor32> first;
  std::vector<TColor32> second;
  {
    TSpriteFile made(host);
    testing::fillNewSprites(made, 40, 3);
    ASSERT_FALSE(made.Sprites[0]->isDUmmy);
    ASSERT_FALSE(made.Sprites[1]->isDUmmy);
    first = pixelsOf(*made.Sprites[0]);
    second = pixelsOf(*made.Sprites[1]);
    ASSERT_TRUE(made.save(path, testing::kNewSignature, true));
  }
  std::unique_ptr<TSprite> taken;
  TRecordRef handed;
  TSprite copy;
  {
    TSpriteFile file(host);
    ASSERT_TRUE(file.load(path, true));
    taken = std::move(file.Sprites[0]);
    handed = file.Sprites[1]->record();
    copy.setRecord(taken->record());
    copy.isDUmmy = false;
    file.clear();
    EXPECT_EQ(file.records(), nullptr);
  }
  writeBytes(path, {});
  EXPECT_EQ(pixelsOf(*taken), first);
  EXPECT_EQ(pixelsOf(copy), first);
  TSprite shown;
  shown.isDUmmy = false;
  shown.setRecord(std::move(handed));
  EXPECT_EQ(pixelsOf(shown), second);
  // Changing one sprite leaves the others their record.
  taken->editImage()->FBits()[0] = 0xFF010203u;
  EXPECT_FALSE(taken->record());
  EXPECT_TRUE(copy.record());
  EXPECT_EQ(pixelsOf(copy), first);
  EXPECT_EQ(taken->takeImage()->FBits()[0], 0xFF010203u);
  EXPECT_FALSE(taken->hasImage());
}

}  // namespace
}  // namespace tess

namespace tess {
namespace {

// A file large enough to be read on a second thread while its records are looked up: found
// exactly as in a small one, and refused at the first broken record wherever it lies.
TEST(KeptRecords, ALargeFileIsReadWhileItsRecordsAreLookedUp) {
  const TempDir dir;
  const std::string path = dir.file("large.spr");
  FakeHost host;
  constexpr std::int32_t kCount = 60000;
  {
    TSpriteFile made(host);
    testing::fillNewSprites(made, kCount, 5);
    ASSERT_TRUE(made.save(path, testing::kNewSignature, true));
  }
  const Bytes original = readBytes(path);
  ASSERT_GT(original.size(), std::size_t{9} << 20);

  TSpriteFile file(host);
  ASSERT_TRUE(file.load(path, true)) << file.errorString();
  ASSERT_EQ(file.Sprites.size(), static_cast<std::size_t>(kCount));
  const std::string copy = dir.file("copy.spr");
  ASSERT_TRUE(file.save(copy, testing::kNewSignature, true));
  EXPECT_EQ(readBytes(copy), original);

  const auto entryOf = [](std::int32_t id) { return 8 + 4 * static_cast<std::size_t>(id - 1); };
  const auto recordOf = [&](std::int32_t id) {
    const std::size_t at = entryOf(id);
    return static_cast<std::size_t>(original[at] | original[at + 1] << 8 | original[at + 2] << 16 |
                                    original[at + 3] << 24);
  };
  struct Damage {
    const char* name;
    std::int32_t id;  // a sprite with a record
    void (*apply)(Bytes& bytes, std::size_t entryAt, std::size_t recordAt);
  };
  const Damage damages[] = {
      {"a record past the end", kCount - 2,
       [](Bytes& bytes, std::size_t entryAt, std::size_t) {
         const std::size_t past = bytes.size() + 10;
         for (int i = 0; i < 4; ++i) bytes[entryAt + i] = static_cast<std::uint8_t>(past >> 8 * i);
       }},
      {"runs over 1024 pixels", kCount / 2 + 1,
       [](Bytes& bytes, std::size_t, std::size_t recordAt) {
         bytes[recordAt + 5] = 0xD0;  // the first pair skips 2000 pixels
         bytes[recordAt + 6] = 0x07;
       }},
  };
  for (const Damage& damage : damages) {
    SCOPED_TRACE(damage.name);
    ASSERT_NE(recordOf(damage.id), 0u);
    Bytes broken = original;
    damage.apply(broken, entryOf(damage.id), recordOf(damage.id));
    const std::string brokenPath = dir.file("broken.spr");
    writeBytes(brokenPath, broken);
    EXPECT_FALSE(file.load(brokenPath, true));
    EXPECT_EQ(file.errorString(), "Error Reading sprite: " + std::to_string(damage.id));
    // The open file stays as it was.
    EXPECT_EQ(file.Sprites.size(), static_cast<std::size_t>(kCount));
  }
}

}  // namespace
}  // namespace tess
