// Files made by our own writer in every family and layout, read back: every property of the
// family, properties out of ascending order, a market entry, a block of no sprites, sprite IDs
// above 65,535, frame durations and frame groups.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ObjectFixtures.h"
#include "objects/objectFile.h"
#include "objects/objectProperties.h"
#include "support/TempDir.h"

namespace tess::testing {
namespace {

using namespace objects;

// Every property `family` has, in table order, with payload numbers that differ from each other.
std::vector<TObjectProperty> everyProperty(TObjectFamily family) {
  // Numbers count up from 1 across the whole table, so no two payload numbers are equal and a swap
  // between fields or properties shows: a first property of two numbers gets 1 and 2, the next
  // starts at 3.
  std::vector<TObjectProperty> properties;
  std::uint16_t next = 1;
  for (std::size_t p = 0; p < kPropertyCount; ++p) {
    const auto info = propertyIn(family, static_cast<TProperty>(p));
    if (!info) continue;
    TObjectProperty property{info->property, {}, {}};
    for (std::size_t i = 0; i < payloadNumbers(info->payload); ++i) property.values[i] = next++;
    // The market name holds a byte above 127, which must come back unchanged through write and
    // read.
    if (info->payload == TPayload::Market) property.text = "Gr\xFCn ring";  // Latin-1
    properties.push_back(property);
  }
  return properties;
}

// A small file of every category in `layout`.
std::vector<TObject> sampleObjects(const TObjectLayout& layout) {
  // 70000 needs more than 16 bits, so only extended layouts get it; others use 4000, which keeps
  // item 103's whole block below 65,536.
  const std::uint32_t wide = layout.extended ? 70000 : 4000;
  std::vector<TObject> objects;
  // Out of ascending order, as real files have them.
  objects.push_back(object(
      layout, TObjectCategory::Item, 100,
      {with(TProperty::Light, 7, 215), flag(TProperty::Container), with(TProperty::Ground, 150)},
      {1, 1, 32, 1, 4, 4, 1, 1}, 1));
  // Item 101 carries every property of its family on a single sprite, so each property's encoding
  // is checked in every layout.
  objects.push_back(object(layout, TObjectCategory::Item, 101, everyProperty(layout.family),
                           {1, 1, 32, 1, 1, 1, 1, 1}, 17));
  // A block of no sprites at all.
  objects.push_back(object(layout, TObjectCategory::Item, 102, {}, {0, 0, 0, 0, 0, 0, 0, 0}, 0));
  objects.push_back(object(layout, TObjectCategory::Item, 103, {flag(TProperty::Stackable)},
                           {2, 2, 64, 2, 2, 3, 2, 4}, wide));
  // Pattern Z of 2 survives only where the layout stores it, since block() resets it to 1
  // elsewhere; under frame groups this outfit also gets a 3-frame moving group.
  objects.push_back(object(layout, TObjectCategory::Outfit, 1,
                           {with(TProperty::Displacement, 8, 8)}, {1, 1, 32, 2, 4, 1, 2, 1}, 300));
  objects.push_back(object(layout, TObjectCategory::Outfit, 2, {}, {2, 1, 64, 1, 4, 1, 1, 2}, 400));
  // Outfit 2 and this effect have more than one frame, so block() gives them animations where the
  // layout stores durations.
  objects.push_back(object(layout, TObjectCategory::Effect, 1, {}, {1, 1, 32, 1, 1, 1, 1, 3}, 500));
  objects.push_back(
      object(layout, TObjectCategory::Missile, 1, {}, {1, 1, 32, 1, 3, 3, 1, 1}, 600));
  // objects[4] is outfit 1, whose only property is displacement; its numbers are cleared so the
  // expected object carries none in that family.
  if (layout.family == TObjectFamily::V710) {
    // No displacement numbers in this family.
    objects[4].properties[0].values = {};
  }
  return objects;
}

// Parameterised over allLayouts(); each TEST_P below runs once per layout, under the name the
// generator in INSTANTIATE_TEST_SUITE_P makes.
class EveryLayout : public ::testing::TestWithParam<TObjectLayout> {};

TEST_P(EveryLayout, WrittenFilesReadBackObjectForObjectAndByteForByte) {
  const TObjectLayout layout = GetParam();
  const std::vector<TObject> objects = sampleObjects(layout);
  TObjectFile file;
  std::string reason;
  ASSERT_TRUE(TObjectFile::build(0x12345678, layout, objects, file, reason)) << reason;
  EXPECT_EQ(file.header().signature, 0x12345678u);
  // Items run 100 to 103, so the highest item ID is 103; the other counts are the objects of each
  // category.
  EXPECT_EQ(file.header().highestItemId, 103);
  EXPECT_EQ(file.header().outfits, 2);
  EXPECT_EQ(file.header().effects, 1);
  EXPECT_EQ(file.header().missiles, 1);

  const std::vector<std::uint8_t> bytes = file.bytes();
  TObjectFile again;
  TObjectReadError error;
  ASSERT_TRUE(readObjectBytes(bytes, layout, again, error)) << error.text();
  ASSERT_EQ(again.size(), objects.size());
  for (std::size_t i = 0; i < objects.size(); ++i) {
    TObject read;
    ASSERT_TRUE(again.decode(i, read, reason)) << reason;
    EXPECT_EQ(read, objects[i]) << objectName(objects[i].category, objects[i].id);
  }
  // Writing the read file again must reproduce the built bytes exactly.
  EXPECT_EQ(again.bytes(), bytes);

  // The counts: 16 + 1 + 0 + 192 sprites of items, and so on.
  std::uint64_t references = 0;
  for (const TObject& object : objects) {
    // Every group counts, an outfit's moving group included, so the total depends on the layout.
    for (const TFrameGroup& group : object.groups) references += group.block.sprites.size();
  }
  EXPECT_EQ(again.referenceCount(), references);
}

TEST_P(EveryLayout, DetectedAsItselfWhenTriedFirstAndFoundFromElsewhere) {
  const TObjectLayout layout = GetParam();
  TObjectFile file;
  std::string reason;
  ASSERT_TRUE(TObjectFile::build(1, layout, sampleObjects(layout), file, reason)) << reason;
  TObjectFile detected;
  TObjectDetection detection;
  // With the file's own layout listed first, detection must succeed on it at once and report that
  // layout.
  ASSERT_TRUE(readObjectBytesDetecting(file.bytes(), {layout}, detected, detection));
  EXPECT_TRUE(detection.first);
  EXPECT_EQ(detection.layout, layout);

  // From the layout furthest from it: found, or named beside the one found (a 7.55-7.72 file,
  // whose table is a part of the 8.60-9.86 one, reads in both).
  const TObjectLayout far{
      layout.family == TObjectFamily::V1000 ? TObjectFamily::V710 : TObjectFamily::V1000,
      !layout.extended, !layout.frameDurations, !layout.frameGroups};
  // far flips every option and takes V710 or V1000, whichever the file's family is not; detection
  // must fail on it, record firstFailure, and land on the file's layout or list it in alsoRead.
  ASSERT_TRUE(readObjectBytesDetecting(file.bytes(), {far}, detected, detection))
      << detection.error.text();
  EXPECT_FALSE(detection.first);
  ASSERT_TRUE(detection.firstFailure);
  const auto& also = detection.alsoRead;
  EXPECT_TRUE(detection.layout == layout ||
              std::find(also.begin(), also.end(), layout) != also.end())
      << describeLayout(detection.layout);
  // Whichever layout is chosen, the file read that way writes back the same bytes.
  EXPECT_EQ(detected.bytes(), file.bytes());
}

std::vector<TObjectLayout> everyLayout() {
  const auto all = allLayouts();
  return {all.begin(), all.end()};
}

// gtest parameter names may hold only letters, digits and underscores, so '.' and '-' become '_'
// and set options follow in fixed order: a family named like 7.10-7.50 with extended IDs and frame
// groups becomes 7_10_7_50_extended_groups.
INSTANTIATE_TEST_SUITE_P(Objects, EveryLayout, ::testing::ValuesIn(everyLayout()),
                         [](const auto& info) {
                           std::string name(familyName(info.param.family));
                           for (char& c : name) {
                             if (c == '.' || c == '-') c = '_';
                           }
                           if (info.param.extended) name += "_extended";
                           if (info.param.frameDurations) name += "_durations";
                           if (info.param.frameGroups) name += "_groups";
                           return name;
                         });

// V1000 with extended IDs, frame durations and frame groups, the fullest layout.
constexpr TObjectLayout k1098{TObjectFamily::V1000, true, true, true};

TEST(ObjectReplace, AChangedObjectIsWrittenAnewAndTheOthersKeepTheirBytes) {
  TObjectFile file;
  std::string reason;
  ASSERT_TRUE(TObjectFile::build(1, k1098, sampleObjects(k1098), file, reason)) << reason;
  const std::vector<std::uint8_t> before = file.bytes();
  const std::uint64_t references = file.referenceCount();
  TObject item;
  ASSERT_TRUE(file.decode(0, item, reason)) << reason;
  item.properties.push_back(flag(TProperty::TopEffect));
  // 123456 is above 65,535 but k1098 has extended IDs, so only the ID's value changes, not its
  // width.
  item.groups[0].block.sprites[3] = 123456;
  ASSERT_TRUE(file.replace(0, item, reason)) << reason;
  EXPECT_TRUE(file.changed(0));
  EXPECT_FALSE(file.changed(1));
  // The count stays because the block keeps its 16 IDs.
  EXPECT_EQ(file.referenceCount(), references);

  const std::vector<std::uint8_t> after = file.bytes();
  // The one extra byte is the TopEffect flag; nothing else grows.
  ASSERT_EQ(after.size(), before.size() + 1);
  // Item 100 ends with its 16 IDs; the rest of the file follows unchanged.
  const std::size_t itemEnd = 12 + file.bytesOf(0).size();
  EXPECT_TRUE(std::equal(after.begin() + static_cast<std::ptrdiff_t>(itemEnd), after.end(),
                         before.begin() + static_cast<std::ptrdiff_t>(itemEnd - 1)));
  TObjectFile again;
  TObjectReadError error;
  ASSERT_TRUE(readObjectBytes(after, k1098, again, error)) << error.text();
  TObject read;
  ASSERT_TRUE(again.decode(0, read, reason)) << reason;
  EXPECT_EQ(read, item);

  // Putting the old one back gives the old file.
  TObject original;
  TObjectFile first;
  ASSERT_TRUE(readObjectBytes(before, k1098, first, error));
  ASSERT_TRUE(first.decode(0, original, reason));
  ASSERT_TRUE(file.replace(0, original, reason)) << reason;
  EXPECT_EQ(file.bytes(), before);
}

TEST(ObjectReplace, RefusesWhatTheLayoutCannotHoldAndChangesNothing) {
  const TObjectLayout plain{TObjectFamily::V755, false, false, false};
  TObjectFile file;
  std::string reason;
  ASSERT_TRUE(TObjectFile::build(1, plain, sampleObjects(plain), file, reason)) << reason;
  const std::vector<std::uint8_t> before = file.bytes();
  TObject item;
  ASSERT_TRUE(file.decode(0, item, reason)) << reason;

  TObject other = item;
  other.id = 101;
  // The new object's ID must match the slot's; a mismatch is refused with the bytes and the
  // changed flag left as they were.
  EXPECT_FALSE(file.replace(0, other, reason));
  EXPECT_EQ(reason, "the file has no item 101 at that place");
  EXPECT_EQ(file.bytes(), before);
  EXPECT_FALSE(file.changed(0));
}

// What encodeObject refuses, and why.
struct Refusal {
  const char* what;
  TObjectLayout layout;
  void (*change)(TObject&);
  const char* reason;
};

const Refusal kRefusals[] = {
    {"market before 8.60",
     {TObjectFamily::V780, false, false, false},
     [](TObject& o) { o.properties.push_back(market(1, 2, 3, "x", 0, 0)); },
     "property market, which the 7.80-8.54 family does not have"},
    {"wide ID without extended IDs",
     {TObjectFamily::V860, false, false, false},
     [](TObject& o) { o.groups[0].block.sprites[0] = 65536; },
     "sprite ID 65536, above 65,535, without extended IDs"},
    {"too few IDs",
     {TObjectFamily::V860, true, false, false},
     [](TObject& o) { o.groups[0].block.sprites.pop_back(); },
     "a sprite block whose sizes make 16 sprite IDs holds 15"},
    {"animation missing",
     {TObjectFamily::V1000, true, true, false},
     [](TObject& o) {
       // Two frames need 32 IDs, so the count matches and only the missing durations are at fault;
       // the base item of one frame has no animation.
       o.groups[0].block.shape.frames = 2;
       o.groups[0].block.sprites.resize(32);
     },
     "an animated block without the frame durations this layout stores"},
    {"animation not stored",
     {TObjectFamily::V1000, true, false, false},
     [](TObject& o) { o.groups[0].block.animation = TAnimation{}; },
     "frame durations, which this layout does not store for this block"},
    {"pattern Z in 7.10",
     {TObjectFamily::V710, false, false, false},
     [](TObject& o) {
       // Pattern Z of 2 likewise needs 32 IDs, leaving pattern Z alone to refuse.
       o.groups[0].block.shape.patternZ = 2;
       o.groups[0].block.sprites.resize(32);
     },
     "a pattern Z of 2, which the 7.10-7.50 family does not store"},
    {"frame groups for an item",
     {TObjectFamily::V1000, true, true, true},
     [](TObject& o) { o.grouped = true; },
     "frame groups, which this layout does not store for it"},
    {"two blocks without groups",
     {TObjectFamily::V860, false, false, false},
     [](TObject& o) { o.groups.push_back(o.groups[0]); },
     "2 sprite blocks where the layout stores one"},
    {"market name too long",
     {TObjectFamily::V860, false, false, false},
     [](TObject& o) { o.properties.push_back(market(1, 2, 3, std::string(65536, 'a'), 0, 0)); },
     "a market name of 65536 bytes, more than 65,535"},
};

TEST(ObjectEncode, RefusesWhatTheLayoutCannotHold) {
  for (const Refusal& refusal : kRefusals) {
    SCOPED_TRACE(refusal.what);
    TObject item =
        object(refusal.layout, TObjectCategory::Item, 100, {}, {1, 1, 32, 1, 4, 4, 1, 1}, 1);
    refusal.change(item);
    // out starts as the single byte 42, so the test sees that a refused encode leaves the buffer
    // as it was.
    std::vector<std::uint8_t> out{42};
    std::string reason;
    EXPECT_FALSE(encodeObject(item, refusal.layout, out, reason));
    EXPECT_EQ(reason, refusal.reason);
    EXPECT_EQ(out, std::vector<std::uint8_t>{42});
  }
}

TEST(ObjectBuild, RefusesObjectsOutOfOrderOrWithGaps) {
  const TObjectLayout layout{TObjectFamily::V860, false, false, false};
  const TObject item100 =
      object(layout, TObjectCategory::Item, 100, {}, {1, 1, 32, 1, 1, 1, 1, 1}, 1);
  TObject item102 = item100;
  item102.id = 102;
  TObject outfit1 = item100;
  outfit1.category = TObjectCategory::Outfit;
  outfit1.id = 1;
  TObjectFile file;
  std::string reason;
  // Item IDs must be consecutive, and an item after an outfit breaks category order.
  EXPECT_FALSE(TObjectFile::build(1, layout, {item100, item102}, file, reason));
  EXPECT_EQ(reason, "item 102 stands where item 101 belongs");
  EXPECT_FALSE(TObjectFile::build(1, layout, {outfit1, item100}, file, reason));
  EXPECT_EQ(reason, "item 100 is out of category order");
  // No objects at all is a file of its header alone.
  ASSERT_TRUE(TObjectFile::build(7, layout, {}, file, reason)) << reason;
  // Twelve bytes: signature 7 in 4 little-endian bytes, highest item ID 99 with no item present,
  // then outfits, effects and missiles at 0, two bytes each.
  EXPECT_EQ(file.bytes(), (std::vector<std::uint8_t>{7, 0, 0, 0, 99, 0, 0, 0, 0, 0, 0, 0}));
}

// Written to a temporary directory and read again, the bytes must equal the built ones; reading a
// missing file fails with a non-empty reason.
TEST(ObjectFileOnDisk, WrittenAndReadBack) {
  TempDir dir;
  TObjectFile file;
  std::string reason;
  ASSERT_TRUE(TObjectFile::build(3, k1098, sampleObjects(k1098), file, reason)) << reason;
  const std::string path = dir.file("Tibia.dat");
  ASSERT_TRUE(writeObjectFile(path, file, reason)) << reason;
  std::vector<std::uint8_t> bytes;
  ASSERT_TRUE(readFileBytes(path, bytes, reason)) << reason;
  EXPECT_EQ(bytes, file.bytes());
  EXPECT_FALSE(readFileBytes(dir.file("missing.dat"), bytes, reason));
  EXPECT_FALSE(reason.empty());
}

}  // namespace
}  // namespace tess::testing
