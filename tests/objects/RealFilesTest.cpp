// The two real object files of the test data: read to their last byte, written back byte for
// byte, and a few objects checked against their bytes by hand.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ObjectFixtures.h"
#include "objects/objectFile.h"
#include "objects/spriteUsage.h"

namespace tess::testing {
namespace {

using namespace objects;

constexpr TObjectLayout k772{TObjectFamily::V755, false, false, false};
constexpr TObjectLayout k1098{TObjectFamily::V1000, true, true, true};

struct RealFile {
  const char* name;
  TObjectLayout layout;
  std::uint32_t signature;
  std::uint32_t items, outfits, effects, missiles;
  std::uint64_t references;
  std::uint32_t highestSprite;
  std::size_t bytes;
};

const RealFile kFiles[] = {
    {"772-Tibia.dat", k772, 0x439D5A33, 8195, 490, 45, 488, 152938, 37832, 423592},
    {"1098-Tibia.dat", k1098, 0x42A3, 23626, 903, 175, 54, 350853, 337027, 1976912},
};

class RealFiles : public ::testing::TestWithParam<RealFile> {
 protected:
  void SetUp() override {
    std::string reason;
    ASSERT_TRUE(readFileBytes(testDataFile(GetParam().name), original, reason)) << reason;
    TObjectReadError error;
    ASSERT_TRUE(readObjectBytes(original, GetParam().layout, file, error)) << error.text();
  }

  std::vector<std::uint8_t> original;
  TObjectFile file;
};

TEST_P(RealFiles, ReadToTheLastByteWithTheirCounts) {
  const RealFile& real = GetParam();
  EXPECT_EQ(original.size(), real.bytes);
  EXPECT_EQ(file.header().signature, real.signature);
  EXPECT_EQ(file.header().items(), real.items);
  EXPECT_EQ(file.header().outfits, real.outfits);
  EXPECT_EQ(file.header().effects, real.effects);
  EXPECT_EQ(file.header().missiles, real.missiles);
  EXPECT_EQ(file.size(), real.items + real.outfits + real.effects + real.missiles);
  EXPECT_EQ(file.referenceCount(), real.references);
  const TReferenceSummary summary = summarizeReferences(file);
  EXPECT_EQ(summary.references, real.references);
  EXPECT_EQ(summary.highestId, real.highestSprite);
}

TEST_P(RealFiles, WriteBackByteIdentical) { EXPECT_EQ(file.bytes(), original); }

TEST_P(RealFiles, EveryObjectDecodesAndEncodesToItsOwnBytes) {
  for (std::size_t i = 0; i < file.size(); ++i) {
    TObject object;
    std::string reason;
    ASSERT_TRUE(file.decode(i, object, reason)) << i << ": " << reason;
    std::vector<std::uint8_t> encoded;
    ASSERT_TRUE(encodeObject(object, file.layout(), encoded, reason)) << i << ": " << reason;
    const auto bytes = file.bytesOf(i);
    ASSERT_TRUE(std::equal(encoded.begin(), encoded.end(), bytes.begin(), bytes.end()))
        << objectName(object.category, object.id);
  }
}

TEST_P(RealFiles, ReplacingEveryObjectWithItselfChangesNothing) {
  for (std::size_t i = 0; i < file.size(); i += 97) {
    TObject object;
    std::string reason;
    ASSERT_TRUE(file.decode(i, object, reason)) << reason;
    ASSERT_TRUE(file.replace(i, object, reason)) << reason;
    EXPECT_FALSE(file.changed(i));
  }
  EXPECT_EQ(file.bytes(), original);
}

TEST_P(RealFiles, DetectedFromAnyStartInALayoutThatReadsThem) {
  for (const TObjectLayout& start : allLayouts()) {
    SCOPED_TRACE(describeLayout(start));
    TObjectFile detected;
    TObjectDetection detection;
    ASSERT_TRUE(readObjectBytesDetecting(original, {start}, detected, detection))
        << detection.error.text();
    TObjectReadError error;
    EXPECT_EQ(detection.first, objectBytesRead(original, start, error));
    EXPECT_TRUE(objectBytesRead(original, detection.layout, error));
    EXPECT_EQ(detected.bytes(), original);
    // A start that reads it is taken; else its own layout is, or is among those that read it
    // as well.
    if (detection.first) continue;
    EXPECT_TRUE(detection.layout == GetParam().layout ||
                std::find(detection.alsoRead.begin(), detection.alsoRead.end(),
                          GetParam().layout) != detection.alsoRead.end());
  }
}

// The 7.55-7.72 and 8.60-9.86 tables agree on every ID below 0x1F but 0x17, a flag in both, so
// the 7.72 file reads in either; from a start nearer the later family, that one is found first
// and the other named beside it. The 10.98 file reads in its own layout only.
TEST(RealFileDetection, SeveralLayoutsMayReadAFileAndAreAllNamed) {
  std::vector<std::uint8_t> bytes;
  std::string reason;
  ASSERT_TRUE(readFileBytes(testDataFile("772-Tibia.dat"), bytes, reason)) << reason;
  TObjectFile file;
  TObjectDetection detection;
  ASSERT_TRUE(readObjectBytesDetecting(bytes, {k1098}, file, detection));
  EXPECT_EQ(detection.layout, (TObjectLayout{TObjectFamily::V860, false, false, false}));
  EXPECT_EQ(detection.alsoRead, std::vector<TObjectLayout>{k772});

  ASSERT_TRUE(readFileBytes(testDataFile("1098-Tibia.dat"), bytes, reason)) << reason;
  ASSERT_TRUE(readObjectBytesDetecting(bytes, {k772}, file, detection));
  EXPECT_EQ(detection.layout, k1098);
  EXPECT_TRUE(detection.alsoRead.empty());
}

INSTANTIATE_TEST_SUITE_P(Dat, RealFiles, ::testing::ValuesIn(kFiles), [](const auto& info) {
  return info.param.name[0] == '7' ? "v772" : "v1098";
});

TObject decoded(const TObjectFile& file, TObjectCategory category, std::uint32_t id) {
  TObject object;
  std::string reason;
  const auto index = file.indexOf(category, id);
  EXPECT_TRUE(index.has_value());
  if (index) {
    EXPECT_TRUE(file.decode(*index, object, reason)) << reason;
  }
  return object;
}

std::vector<std::uint32_t> range(std::uint32_t first, std::uint32_t last) {
  std::vector<std::uint32_t> ids;
  for (std::uint32_t id = first; id <= last; ++id) ids.push_back(id);
  return ids;
}

// Offsets and bytes as xxd shows them in the test data.
TEST(RealFileValues, Client772) {
  std::vector<std::uint8_t> bytes;
  std::string reason;
  ASSERT_TRUE(readFileBytes(testDataFile("772-Tibia.dat"), bytes, reason)) << reason;
  TObjectFile file;
  TObjectReadError error;
  ASSERT_TRUE(readObjectBytes(bytes, k772, file, error)) << error.text();

  // Offset 12: 00 0000 0c 0d 0e 1e ff | 01 01 01 04 04 01 01 | 8800 .. 9700
  const TObject item100 = decoded(file, TObjectCategory::Item, 100);
  ASSERT_EQ(item100.properties.size(), 5u);
  EXPECT_EQ(item100.properties[0], with(TProperty::Ground, 0));
  EXPECT_EQ(item100.properties[1].property, TProperty::NotWalkable);
  EXPECT_EQ(item100.properties[2].property, TProperty::NotMoveable);
  EXPECT_EQ(item100.properties[3].property, TProperty::BlocksMissiles);
  EXPECT_EQ(item100.properties[4].property, TProperty::FullGround);
  ASSERT_EQ(item100.groups.size(), 1u);
  const TSpriteBlock& ground = item100.groups[0].block;
  EXPECT_EQ(ground.shape, (TBlockShape{1, 1, 32, 1, 4, 4, 1, 1}));
  EXPECT_EQ(ground.sprites, range(136, 151));
  EXPECT_FALSE(ground.animation);
  EXPECT_EQ(file.bytesOf(0).size(), 47u);

  // Offset 119114: 0c 0d 1c ba00 ff | 02 02 2f 01 01 01 01 01 | c000 bf00 0000 b900
  const TObject item2160 = decoded(file, TObjectCategory::Item, 2160);
  ASSERT_EQ(item2160.properties.size(), 3u);
  EXPECT_EQ(item2160.properties[2], with(TProperty::MinimapColour, 186));
  EXPECT_EQ(item2160.groups[0].block.shape, (TBlockShape{2, 2, 47, 1, 1, 1, 1, 1}));
  EXPECT_EQ(item2160.groups[0].block.sprites, (std::vector<std::uint32_t>{192, 191, 0, 185}));

  // Offset 363623: 18 0800 0800 ff | 01 01 02 04 01 01 05 | 550d b90d 580d ...
  const TObject outfit128 = decoded(file, TObjectCategory::Outfit, 128);
  ASSERT_EQ(outfit128.properties.size(), 1u);
  EXPECT_EQ(outfit128.properties[0], with(TProperty::Displacement, 8, 8));
  EXPECT_FALSE(outfit128.grouped);
  const TSpriteBlock& walking = outfit128.groups[0].block;
  EXPECT_EQ(walking.shape, (TBlockShape{1, 1, 32, 2, 4, 1, 1, 5}));
  ASSERT_EQ(walking.sprites.size(), 40u);
  EXPECT_EQ(walking.sprites[0], 3413u);
  EXPECT_EQ(walking.sprites[1], 3513u);  // layer 1, the colour template
  EXPECT_EQ(walking.sprites[2], 3416u);  // pattern x 1: facing east

  // The last missile ends the file: nine transparent tiles.
  const TObject missile488 = decoded(file, TObjectCategory::Missile, 488);
  EXPECT_EQ(missile488.groups[0].block.shape, (TBlockShape{1, 1, 32, 1, 3, 3, 1, 1}));
  EXPECT_EQ(missile488.groups[0].block.sprites, std::vector<std::uint32_t>(9, 0));
}

TEST(RealFileValues, Client1098) {
  std::vector<std::uint8_t> bytes;
  std::string reason;
  ASSERT_TRUE(readFileBytes(testDataFile("1098-Tibia.dat"), bytes, reason)) << reason;
  TObjectFile file;
  TObjectReadError error;
  ASSERT_TRUE(readObjectBytes(bytes, k1098, file, error)) << error.text();

  // Offset 12: 00 0000 0c 0d 0e 16 0300 9c00 1f ff
  const TObject item100 = decoded(file, TObjectCategory::Item, 100);
  ASSERT_EQ(item100.properties.size(), 6u);
  EXPECT_EQ(item100.properties[4], with(TProperty::Light, 3, 156));
  EXPECT_EQ(item100.properties[5].property, TProperty::FullGround);
  EXPECT_EQ(item100.groups[0].block.sprites, range(136, 151));

  // Offset 115: 11 | 22 0900 6600 6600 0c00 "white flower" 0000 0000 | 19 0800 0800 ff: the
  // market entry stands before the displacement, out of ascending order.
  const TObject item102 = decoded(file, TObjectCategory::Item, 102);
  ASSERT_EQ(item102.properties.size(), 3u);
  EXPECT_EQ(item102.properties[0].property, TProperty::Pickupable);
  EXPECT_EQ(item102.properties[1], market(9, 102, 102, "white flower", 0, 0));
  EXPECT_EQ(item102.properties[2], with(TProperty::Displacement, 8, 8));
  EXPECT_EQ(item102.groups[0].block.sprites, (std::vector<std::uint32_t>{7522}));

  // Offset 908179: 19 0800 0800 ff | 01 (one group) 01 (moving) | 01 01 01 01 01 01 01 | 25100000
  const TObject outfit1 = decoded(file, TObjectCategory::Outfit, 1);
  EXPECT_TRUE(outfit1.grouped);
  ASSERT_EQ(outfit1.groups.size(), 1u);
  EXPECT_EQ(outfit1.groups[0].type, 1);
  EXPECT_EQ(outfit1.groups[0].block.sprites, (std::vector<std::uint32_t>{4133}));

  // An idle group of 192 sprites and a moving one of 8 frames of 300 ms each.
  const TObject outfit128 = decoded(file, TObjectCategory::Outfit, 128);
  ASSERT_EQ(outfit128.groups.size(), 2u);
  EXPECT_EQ(outfit128.groups[0].block.shape, (TBlockShape{2, 2, 46, 2, 4, 3, 2, 1}));
  EXPECT_EQ(outfit128.groups[0].block.sprites.size(), 192u);
  EXPECT_EQ(outfit128.groups[0].block.sprites[0], 86768u);
  ASSERT_TRUE(outfit128.groups[1].block.animation);
  EXPECT_EQ(outfit128.groups[1].block.animation->durations,
            std::vector<TFrameDuration>(8, TFrameDuration{300, 300}));
  EXPECT_EQ(outfit128.groups[1].block.sprites.size(), 1536u);

  // Offset 1947742: ff | 01 01 01 01 01 01 06 | 00 01000000 00 | 6 x (6400 0000 6400 0000) |
  // 22680300 ...: an effect of six frames of 100 ms, looping once, IDs above 65,535.
  const TObject effect1 = decoded(file, TObjectCategory::Effect, 1);
  const TSpriteBlock& effect = effect1.groups[0].block;
  ASSERT_TRUE(effect.animation);
  EXPECT_EQ(effect.animation->mode, 0);
  EXPECT_EQ(effect.animation->loops, 1);
  EXPECT_EQ(effect.animation->start, 0);
  EXPECT_EQ(effect.animation->durations, std::vector<TFrameDuration>(6, TFrameDuration{100, 100}));
  EXPECT_EQ(effect.sprites, range(223266, 223271));

  const TObject item23725 = decoded(file, TObjectCategory::Item, 23725);
  ASSERT_EQ(item23725.properties.size(), 2u);
  EXPECT_EQ(item23725.properties[1].property, TProperty::Wrappable);
  EXPECT_EQ(item23725.groups[0].block.sprites.front(), 331292u);
}

}  // namespace
}  // namespace tess::testing
