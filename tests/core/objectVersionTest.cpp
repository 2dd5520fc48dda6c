// An object file opened as the catalog says: the version chosen first, then the one whose
// signature the file has, then every other layout, each named as the user knows it.

#include "core/objectVersion.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/TempDir.h"

namespace tess {
namespace {

using objects::TObjectFamily;
using objects::TObjectLayout;

constexpr TObjectLayout k772{TObjectFamily::V755, false, false, false};
constexpr TObjectLayout k1098{TObjectFamily::V1000, true, true, true};

std::vector<TVersionInfo> catalog() {
  std::vector<TVersionInfo> versions;
  std::string reason;
  EXPECT_TRUE(
      parseVersionCatalog("[7.60-7.72]\nSPRSignature=439852BE\nDATSignature=439D5A33\n"
                          "DATFamily=7.55-7.72\n"
                          "[8.55]\nSPRSignature=4B913871\n"
                          "[10.98]\nSPRSignature=57BBD603\nsprite32=1\nDATSignature=42A3\n"
                          "DATFamily=10.00-10.98\nDATExtended=1\nDATFrameDurations=1\n"
                          "DATFrameGroups=1\n",
                          versions, &reason))
      << reason;
  return versions;
}

std::vector<std::uint8_t> testData(const char* name) {
  return testing::readBytes(std::string(TESS_TESTDATA_DIR) + "/dat/" + name);
}

TEST(ObjectVersion, TheFileSignatureNamesItsVersion) {
  const auto versions = catalog();
  TObjectOpening opening;
  std::string reason;
  ASSERT_TRUE(openObjectBytes(testData("1098-Tibia.dat"), std::nullopt, versions, opening, reason))
      << reason;
  EXPECT_TRUE(opening.detection.first);
  EXPECT_EQ(opening.file.layout(), k1098);
  ASSERT_TRUE(opening.version);
  EXPECT_EQ(opening.version->name, "10.98");
  EXPECT_EQ(opening.layoutName, "10.98 with extended IDs, frame durations and frame groups");
  EXPECT_TRUE(opening.firstFailure.empty());
  EXPECT_TRUE(opening.alsoRead.empty());
}

TEST(ObjectVersion, TheChosenVersionFirstThenTheSignaturesOne) {
  const auto versions = catalog();
  TObjectOpening opening;
  std::string reason;
  ASSERT_TRUE(openObjectBytes(testData("772-Tibia.dat"), versions[2], versions, opening, reason))
      << reason;
  EXPECT_FALSE(opening.detection.first);
  EXPECT_EQ(opening.file.layout(), k772);
  EXPECT_EQ(opening.layoutName, "7.60-7.72");
  // In the 10.x table 0x1E is the lens help, which takes "ff 01" as its number, and the ID list
  // runs on as properties until 0x88.
  EXPECT_EQ(opening.firstFailure,
            "10.98 with extended IDs, frame durations and frame groups stops at item 100 at "
            "offset 27: property 0x88 is not in the 10.00-10.98 table");
  EXPECT_EQ(opening.alsoRead, std::vector<std::string>{"8.60-9.86"});

  // A version without a layout of its own leaves the choice to the signature.
  ASSERT_TRUE(openObjectBytes(testData("772-Tibia.dat"), versions[1], versions, opening, reason));
  EXPECT_TRUE(opening.detection.first);
  EXPECT_EQ(opening.layoutName, "7.60-7.72");
}

TEST(ObjectVersion, ACustomLayoutIsNamedByItsFamily) {
  const auto versions = catalog();
  // The 7.72 objects with the 10.98 signature: the catalog's layout for it does not read them.
  std::vector<std::uint8_t> bytes = testData("772-Tibia.dat");
  bytes[0] = 0xA3;
  bytes[1] = 0x42;
  bytes[2] = bytes[3] = 0;
  TObjectOpening opening;
  std::string reason;
  ASSERT_TRUE(openObjectBytes(bytes, std::nullopt, versions, opening, reason)) << reason;
  ASSERT_TRUE(opening.version);
  EXPECT_EQ(opening.version->name, "10.98");
  EXPECT_EQ(opening.layoutName, "8.60-9.86");
  EXPECT_EQ(opening.alsoRead, std::vector<std::string>{"7.55-7.72"});
  EXPECT_FALSE(opening.firstFailure.empty());
}

TEST(ObjectVersion, NoLayoutReadsIt) {
  const auto versions = catalog();
  std::vector<std::uint8_t> bytes = testData("1098-Tibia.dat");
  bytes.push_back(0);
  TObjectOpening opening;
  std::string reason;
  EXPECT_FALSE(openObjectBytes(bytes, std::nullopt, versions, opening, reason));
  EXPECT_EQ(reason,
            "the file reads in no layout; as 10.98 with extended IDs, frame durations and frame "
            "groups it comes furthest: at offset 1976912: 1 byte follows the last object");
}

}  // namespace
}  // namespace tess
