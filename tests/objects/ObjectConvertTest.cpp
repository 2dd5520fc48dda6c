// Moving objects between layouts: properties by name, frame durations and frame groups made or
// dropped, 16-bit targets, and the way there and back giving the same bytes whenever nothing
// was dropped.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ObjectFixtures.h"
#include "objects/objectConvert.h"
#include "objects/objectFile.h"
#include "objects/objectProperties.h"

namespace tess::testing {
namespace {

using namespace objects;

// Gathers layoutsOf for each family in kObjectFamilies, eight per family (every mix of extended
// IDs, frame durations and frame groups), so the round-trip test below walks every ordered pair of
// them.
std::vector<TObjectLayout> everyLayout() {
  std::vector<TObjectLayout> layouts;
  for (const TObjectFamily family : kObjectFamilies) {
    for (const TObjectLayout& layout : layoutsOf(family)) layouts.push_back(layout);
  }
  return layouts;
}

// Label for SCOPED_TRACE so a failing pair names both layouts; only options that are on get
// appended, e.g. the family name followed by " ext groups".
std::string describe(const TObjectLayout& layout) {
  return std::string(familyName(layout.family)) + (layout.extended ? " ext" : "") +
         (layout.frameDurations ? " durations" : "") + (layout.frameGroups ? " groups" : "");
}

// Properties every family has, so that a file of them can go anywhere and back.
std::vector<TObjectProperty> sharedProperties() {
  return {with(TProperty::Ground, 150), flag(TProperty::Container), with(TProperty::Light, 7, 215),
          flag(TProperty::Pickupable), with(TProperty::Elevation, 8)};
}

// Under a layout with frame groups the outfit also gets a moving group of 3 frames whose sprite
// IDs start 1000 above its block's first, at 1300 here.
std::vector<TObject> portableObjects(const TObjectLayout& layout) {
  return {
      object(layout, TObjectCategory::Item, 100, sharedProperties(), {1, 1, 32, 1, 4, 4, 1, 1}, 1),
      object(layout, TObjectCategory::Item, 101, {flag(TProperty::Stackable)},
             {2, 2, 64, 2, 2, 3, 1, 4}, 100),
      object(layout, TObjectCategory::Item, 102, {}, {0, 0, 0, 0, 0, 0, 0, 0}, 0),
      // Idle and moving where the layout has groups, one texture where not.
      object(layout, TObjectCategory::Outfit, 1, {}, {1, 1, 32, 2, 4, 1, 1, 2}, 300),
      object(layout, TObjectCategory::Effect, 1, {}, {1, 1, 32, 1, 1, 1, 1, 3}, 500),
      object(layout, TObjectCategory::Missile, 1, {}, {1, 1, 32, 1, 3, 3, 1, 1}, 600),
  };
}

// EXPECT_TRUE rather than ASSERT_TRUE because gtest's fatal assertions only compile in functions
// returning void; a failed build is reported and the default file comes back. Every original gets
// signature 0x1234, which the round trip restores on the way back.
TObjectFile fileOf(const TObjectLayout& layout, const std::vector<TObject>& objects) {
  TObjectFile file;
  std::string reason;
  EXPECT_TRUE(TObjectFile::build(0x1234, layout, objects, file, reason)) << reason;
  return file;
}

TEST(ObjectConvertTest, PropertiesMoveByNameAndWhatTheTargetLacksIsCounted) {
  for (const TObjectFamily from : kObjectFamilies) {
    // Every property the family has, with numbers, on one item.
    TObject item;
    item.id = 100;
    // The layout names only the family and the all-zero shape yields a block with no sprite IDs,
    // so the checks below look at properties alone.
    item.groups.push_back({0, block({from}, {}, 1)});
    for (std::size_t p = 0; p < kPropertyCount; ++p) {
      const auto info = propertyIn(from, static_cast<TProperty>(p));
      if (!info) continue;
      TObjectProperty property{info->property, {}, {}};
      // Every number the family stores is 3 and the rest stay at the zero {} gave them, so a kept
      // value reads 3 and a cut one reads 0 below.
      for (std::size_t i = 0; i < payloadNumbers(info->payload); ++i) property.values[i] = 3;
      if (info->payload == TPayload::Market) property.text = "sword";
      item.properties.push_back(property);
    }
    for (const TObjectFamily to : kObjectFamilies) {
      SCOPED_TRACE(std::string(familyName(from)) + " -> " + std::string(familyName(to)));
      TObject out;
      TConversionReport report;
      std::string reason;
      ASSERT_TRUE(convertObject(item, from, {to}, out, report, reason)) << reason;
      std::size_t kept = 0;
      for (const TObjectProperty& property : item.properties) {
        const std::string name(propertyName(property.property));
        const TObjectProperty* moved = out.find(property.property);
        // A property the target family lacks must be absent and counted once under its name, since
        // the item carries each property only once.
        if (!propertyIn(to, property.property)) {
          EXPECT_EQ(moved, nullptr) << name;
          EXPECT_EQ(report.droppedProperties[name], 1u) << name;
          continue;
        }
        ++kept;
        ASSERT_NE(moved, nullptr) << name;
        EXPECT_EQ(moved->text, property.text);
        // Numbers past what the target stores come out 0: a (3, 3) property moved to a family
        // storing one number becomes (3, 0).
        const std::size_t numbers = payloadNumbers(propertyIn(to, property.property)->payload);
        for (std::size_t i = 0; i < moved->values.size(); ++i) {
          EXPECT_EQ(moved->values[i], i < numbers ? property.values[i] : 0) << name << i;
        }
        // A family that stores fewer numbers of it says so.
        const bool fewer = numbers < payloadNumbers(propertyIn(from, property.property)->payload);
        // The name is in droppedValues exactly when the target stores fewer numbers than the
        // source; a target storing more leaves no entry.
        EXPECT_EQ(report.droppedValues.count(name), fewer ? 1u : 0u) << name;
      }
      EXPECT_EQ(out.properties.size(), kept);
      // dropped() must be true exactly when some property was left out or lost numbers.
      EXPECT_EQ(report.dropped(), kept != item.properties.size() || !report.droppedValues.empty());
      // The family's own properties in their own order, all of them, going to itself.
      if (from == to) {
        EXPECT_EQ(out, item);
      }
    }
  }
}

// A grouped outfit converted to the same family without frame groups keeps one block, and the way
// back wraps it in a single group instead of restoring the idle one.
TEST(ObjectConvertTest, OutfitsKeepTheirMovingGroupAndGainOneWhereGroupsAreStored) {
  const TObjectLayout grouped{TObjectFamily::V1000, true, true, true};
  const TObjectLayout plain{TObjectFamily::V1000, true, true, false};
  const TObject outfit =
      object(grouped, TObjectCategory::Outfit, 1, {}, {1, 1, 32, 2, 4, 1, 1, 2}, 300);
  ASSERT_EQ(outfit.groups.size(), 2u);

  TObject flat;
  TConversionReport report;
  std::string reason;
  ASSERT_TRUE(convertObject(outfit, grouped.family, plain, flat, report, reason)) << reason;
  EXPECT_FALSE(flat.grouped);
  ASSERT_EQ(flat.groups.size(), 1u);
  // The block kept is the moving one at groups[1], not the idle block at groups[0].
  EXPECT_EQ(flat.groups[0].block, outfit.groups[1].block);
  EXPECT_EQ(report.droppedIdleGroups, 1u);
  EXPECT_TRUE(report.dropped());

  TObject again;
  TConversionReport back;
  ASSERT_TRUE(convertObject(flat, plain.family, grouped, again, back, reason)) << reason;
  EXPECT_TRUE(again.grouped);
  ASSERT_EQ(again.groups.size(), 1u);
  // The group made has the moving type 1, so the outfit ends with one group fewer than it began
  // with while back.dropped() stays false.
  EXPECT_EQ(again.groups[0].type, 1);
  EXPECT_EQ(back.madeGroups, 1u);
  EXPECT_FALSE(back.dropped());
}

TEST(ObjectConvertTest, DurationsAreMadeWhereTheTargetStoresThemAndDroppedWhereNot) {
  const TObjectLayout timed{TObjectFamily::V1000, false, true, false};
  const TObjectLayout untimed{TObjectFamily::V860, false, false, false};
  // Under the untimed layout block() attaches no animation, so the effect's 3 frames have none;
  // the timed target must get one pair of kDefaultFrameMs per frame.
  const TObject effect =
      object(untimed, TObjectCategory::Effect, 1, {}, {1, 1, 32, 1, 1, 1, 1, 3}, 5);
  TObject out;
  TConversionReport report;
  std::string reason;
  ASSERT_TRUE(convertObject(effect, untimed.family, timed, out, report, reason)) << reason;
  ASSERT_TRUE(out.groups[0].block.animation.has_value());
  EXPECT_EQ(out.groups[0].block.animation->durations,
            (std::vector<TFrameDuration>(3, {kDefaultFrameMs, kDefaultFrameMs})));
  EXPECT_EQ(report.madeDurations, 1u);
  EXPECT_FALSE(report.dropped());

  TObject back;
  TConversionReport dropped;
  ASSERT_TRUE(convertObject(out, timed.family, untimed, back, dropped, reason)) << reason;
  // The way back gives the original exactly, yet droppedDurations still counts the made durations
  // it discarded.
  EXPECT_EQ(back, effect);
  EXPECT_EQ(dropped.droppedDurations, 1u);
}

// Converts there with signature 0x99, reads the written bytes as the target layout, then converts
// back with 0x1234, the signature fileOf gave the original, so headers can match byte for byte.
TEST(ObjectConvertTest, ThereAndBackGivesTheSameBytesWheneverNothingWasDropped) {
  std::size_t clean = 0;
  for (const TObjectLayout& from : everyLayout()) {
    const TObjectFile original = fileOf(from, portableObjects(from));
    for (const TObjectLayout& to : everyLayout()) {
      SCOPED_TRACE(describe(from) + " -> " + describe(to));
      TObjectFile there;
      TConversionReport report;
      std::string reason;
      ASSERT_TRUE(convertObjectFile(original, 0x99, to, there, report, reason)) << reason;
      // What was written reads back as the target.
      TObjectFile reread;
      TObjectReadError error;
      ASSERT_TRUE(readObjectBytes(there.bytes(), to, reread, error)) << error.text();
      ASSERT_EQ(reread.size(), original.size());
      TObjectFile back;
      TConversionReport backReport;
      ASSERT_TRUE(convertObjectFile(there, 0x1234, from, back, backReport, reason)) << reason;
      // Only trips whose outward report dropped nothing are compared; backReport is never
      // consulted, and a trip that dropped something still had to convert both ways.
      if (report.dropped()) continue;
      ++clean;
      const std::vector<std::uint8_t> a = back.bytes();
      const std::vector<std::uint8_t> b = original.bytes();
      // The four-iterator mismatch stops at the shorter range, so the check passes only when both
      // reach their end, same length and same bytes; otherwise it reports the first differing
      // offset.
      const auto diff = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
      EXPECT_TRUE(diff.first == a.end() && diff.second == b.end())
          << "first difference at byte " << (diff.first - a.begin()) << " of " << a.size();
    }
  }
  // Most ways drop nothing: only durations, an idle group, or the empty block's pattern Z of 0
  // in the oldest family go.
  EXPECT_GE(clean, everyLayout().size() * everyLayout().size() / 3);
}

// Two IDs above 65,535 sit in items 100 and 101, and the reason counts them across the whole file;
// out already holds a narrow file and must keep its bytes after the refusal.
TEST(ObjectConvertTest, RefusalsNameWhatCannotGo) {
  const TObjectLayout wide{TObjectFamily::V1000, true, false, false};
  const TObjectLayout narrow{TObjectFamily::V1000, false, false, false};
  std::vector<TObject> objects = portableObjects(wide);
  objects[0].groups[0].block.sprites[3] = 70000;
  objects[1].groups[0].block.sprites[0] = 65536;
  const TObjectFile file = fileOf(wide, objects);
  TObjectFile out = fileOf(narrow, portableObjects(narrow));
  const std::vector<std::uint8_t> before = out.bytes();
  TConversionReport report;
  std::string reason;
  EXPECT_FALSE(convertObjectFile(file, 1, narrow, out, report, reason));
  EXPECT_EQ(reason,
            "2 sprite references name an ID above 65,535, which the target's 16-bit sprite IDs "
            "cannot hold");
  EXPECT_EQ(out.bytes(), before);

  // Pattern Z has no place in the oldest family.
  const TObjectLayout v780{TObjectFamily::V780, false, false, false};
  const TObject mounted =
      object(v780, TObjectCategory::Outfit, 3, {}, {1, 1, 32, 1, 4, 1, 2, 1}, 10);
  TObject moved;
  // The outfit's pattern Z of 2 refuses the move to the V710 family, and the reason names the
  // object by category and ID.
  EXPECT_FALSE(convertObject(mounted, v780.family, {TObjectFamily::V710}, moved, report, reason));
  EXPECT_EQ(reason, "outfit 3: pattern Z of 2, which the 7.10-7.50 family does not store");
}

TEST(ObjectConvertTest, ARealFileGoesToAnOlderFamilyAndBack) {
  std::vector<std::uint8_t> bytes;
  std::string reason;
  ASSERT_TRUE(readFileBytes(testDataFile("1098-Tibia.dat"), bytes, reason)) << reason;
  // A real file read with V1000 and every option, then converted to V860 with the same options:
  // only properties may go, so groups, durations and property numbers must come through whole.
  const TObjectLayout real{TObjectFamily::V1000, true, true, true};
  TObjectFile file;
  TObjectReadError error;
  ASSERT_TRUE(readObjectBytes(bytes, real, file, error)) << error.text();

  // Same options, older table: only properties go.
  const TObjectLayout older{TObjectFamily::V860, true, true, true};
  TObjectFile there;
  TConversionReport report;
  ASSERT_TRUE(convertObjectFile(file, 0x4A10, older, there, report, reason)) << reason;
  EXPECT_EQ(there.size(), file.size());
  EXPECT_EQ(report.droppedIdleGroups, 0u);
  EXPECT_EQ(report.droppedDurations, 0u);
  EXPECT_EQ(report.droppedValues.size(), 0u);
  for (const auto& [name, count] : report.droppedProperties) {
    // Each dropped name must map back through propertyNamed to a property V860 lacks.
    EXPECT_FALSE(propertyIn(older.family, *propertyNamed(name))) << name;
    EXPECT_GT(count, 0u);
  }
  // Every object's texture is untouched.
  TObject a;
  TObject b;
  // Objects are compared by index, so the conversion must keep each at its position with every
  // block of every group equal.
  for (std::size_t i = 0; i < file.size(); ++i) {
    ASSERT_TRUE(file.decode(i, a, reason));
    ASSERT_TRUE(there.decode(i, b, reason));
    ASSERT_EQ(a.groups, b.groups) << i;
  }
}

}  // namespace
}  // namespace tess::testing
