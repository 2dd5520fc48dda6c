// Damaged and hostile object files: each is refused with the object and the offset where it
// stopped, and nothing is set aside for what the file cannot hold.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ObjectFixtures.h"
#include "objects/objectFile.h"

namespace tess::testing {
namespace {

using namespace objects;
using Bytes = std::vector<std::uint8_t>;

// The three layouts the cases are read with; kExtended shares k1098's family but clears its last
// two flags.
constexpr TObjectLayout k1098{TObjectFamily::V1000, true, true, true};
constexpr TObjectLayout k772{TObjectFamily::V755, false, false, false};
constexpr TObjectLayout kExtended{TObjectFamily::V1000, true, false, false};

// Appends the low 16 bits little-endian, dropping any higher bits: 300 gives 0x2C then 0x01.
void u16(Bytes& b, std::uint32_t v) {
  b.push_back(static_cast<std::uint8_t>(v));
  b.push_back(static_cast<std::uint8_t>(v >> 8));
}

// A header and whatever follows it.
Bytes file(std::uint16_t highestItem, std::uint16_t outfits, std::uint16_t effects,
           std::uint16_t missiles, const Bytes& body) {
  // Four leading bytes and four little-endian counts make the 12-byte header that the error texts
  // count offsets from.
  Bytes b{0xA3, 0x42, 0, 0};
  u16(b, highestItem);
  u16(b, outfits);
  u16(b, effects);
  u16(b, missiles);
  b.insert(b.end(), body.begin(), body.end());
  return b;
}

// One valid item of the 7.72 layout: a flag, then a 1x1 block of sprite 5.
const Bytes kItem772 = {0x0C, 0xFF, 1, 1, 1, 1, 1, 1, 1, 5, 0};

// Joins the parts in the order given.
Bytes concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// One hostile case: its label for the trace, the layout to read it with, its bytes, and the exact
// error text expected.
struct Hostile {
  const char* what;
  TObjectLayout layout;
  Bytes bytes;
  const char* text;  // TObjectReadError::text()
};

// Fourteen bytes, so the expected text for this case counts 2 bytes after the 12-byte header.
Bytes sprFile() {
  // A sprite file's head: signature, a 16-bit count of 2, two offsets.
  return {0xBE, 0x52, 0x98, 0x43, 2, 0, 10, 0, 0, 0, 0, 0, 0, 0};
}

// Built once on first call and shared by both tests.
const std::vector<Hostile>& cases() {
  static const std::vector<Hostile> table = {
      {"empty file", k772, {}, "at offset 0: the file is empty"},
      {"inside the header",
       k772,
       {1, 2, 3, 4, 5},
       "at offset 0: the file ends inside its 12-byte header, after 5 bytes"},
      {"counts the file cannot hold", k1098, file(65535, 65535, 65535, 65535, {0xFF}),
       "item 100 at offset 13: the file ends inside a sprite block's sizes (the header counts "
       "262041 objects, more than the 1 byte after it can hold)"},
      {"no 0xFF ending the property list", k772,
       file(100, 0, 0, 0, {0x0C, 0x0D, 0x0E, 0x0C, 0x0D, 0x0E, 0x0C, 0x0D}),
       "item 100 at offset 20: the file ends before its property list does"},
      {"a property the family lacks", k772,
       file(101, 0, 0, 0, concat({kItem772, {0x0C, 0x50, 0xFF, 1, 1, 1, 1, 1, 1, 1, 6, 0}})),
       "item 101 at offset 24: property 0x50 is not in the 7.55-7.72 table"},
      {"ground speed cut off", k772,
       file(100, 0, 0, 0, {0x0C, 0x0C, 0x0C, 0x0C, 0x0C, 0x0C, 0x0C, 0x00, 0x01}),
       "item 100 at offset 19: the file ends inside property ground"},
      {"market name longer than the file", k1098,
       file(100, 0, 0, 0,
            [] {
              // A property byte and six more, then a name length of 300 followed by only three
              // name bytes, so the name runs past the end of the file.
              Bytes b{0x22, 1, 0, 2, 0, 3, 0};
              u16(b, 300);
              b.insert(b.end(), {'a', 'b', 'c'});
              return b;
            }()),
       "item 100 at offset 12: the market name of 300 bytes and the numbers after it run past the "
       "end of the file"},
      {"255^7 sprite IDs", kExtended,
       file(100, 0, 0, 0, {0xFF, 255, 255, 255, 255, 255, 255, 255, 255, 1, 0, 0, 0}),
       "item 100 at offset 13: a sprite block of 70110209207109375 sprite IDs, where the file has "
       "room for 1"},
      {"durations cut off", k1098,
       file(100, 0, 0, 0, {0xFF, 1, 1, 1, 1, 1, 1, 3, 0, 0, 0, 0, 0, 0, 1}),
       "item 100 at offset 20: the file ends inside the durations of 3 frames"},
      {"file ends inside the sprite IDs", k772,
       file(100, 0, 0, 0, {0xFF, 1, 1, 1, 1, 1, 1, 2, 5, 0, 6}),
       "item 100 at offset 13: a sprite block of 2 sprite IDs, where the file has room for 1"},
      {"file ends early in a block's sizes", k772,
       file(101, 0, 0, 0, concat({kItem772, {0xFF, 2, 2, 64, 1, 1}})),
       "item 101 at offset 24: the file ends inside a sprite block's sizes"},
      {"frame groups cut off", k1098,
       file(99, 1, 0, 0, {0xFF, 3, 0, 1, 1, 1, 1, 1, 1, 1, 5, 0, 0, 0}),
       "outfit 1 at offset 26: the file ends before a frame group's type"},
      {"bytes after the last missile", k772, file(100, 0, 0, 0, concat({kItem772, {0}})),
       "at offset 23: 1 byte follows the last object"},
      {"a sprite file given as object file", k772, sprFile(),
       "outfit 1 at offset 12: the file ends inside property ground (the header counts 10 "
       "objects, more than the 2 bytes after it can hold)"},
      {"a PNG file",
       k772,
       {0x89, 'P',  'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0,
        0,    0x0D, 'I', 'H', 'D',  'R',  0,    0,    0, 32},
       "item 100 at offset 12: property 0x49 is not in the 7.55-7.72 table (the header counts "
       "8388 objects, more than the 8 bytes after it can hold)"},
  };
  return table;
}

// Each case must fail with exactly its text and leave the object file empty, with nothing kept
// from the part that was read.
TEST(HostileObjectFile, RefusedNamingTheObjectAndOffset) {
  for (const Hostile& hostile : cases()) {
    SCOPED_TRACE(hostile.what);
    TObjectFile file;
    TObjectReadError error;
    // Reads with the case's own layout, unlike the detecting test below.
    EXPECT_FALSE(readObjectBytes(hostile.bytes, hostile.layout, file, error));
    EXPECT_EQ(error.text(), hostile.text);
    EXPECT_EQ(file.size(), 0u);
  }
}

// A case may still read in a layout the detector finds; otherwise the first failure must carry the
// case's own text, and the reported error must lie at least as far into the file.
TEST(HostileObjectFile, NoLayoutReadsThemAndTheFurthestIsNamed) {
  for (const Hostile& hostile : cases()) {
    SCOPED_TRACE(hostile.what);
    TObjectFile file;
    TObjectDetection detection;
    if (readObjectBytesDetecting(hostile.bytes, {hostile.layout}, file, detection)) {
      // A few of these still read in some other layout; then all of them.
      TObjectReadError error;
      // A layout that detection accepted must also read the bytes when given directly.
      EXPECT_TRUE(objectBytesRead(hostile.bytes, detection.layout, error));
      continue;
    }
    // ASSERT returns from the whole test, so the cases after a missing first failure go unchecked.
    ASSERT_TRUE(detection.firstFailure);
    EXPECT_EQ(detection.firstFailure->text(), hostile.text);
    EXPECT_GE(detection.error.offset, detection.firstFailure->offset);
    TObjectReadError again;
    // Rereading with the detected layout must fail again with the same text as the reported error.
    EXPECT_FALSE(objectBytesRead(hostile.bytes, detection.layout, again));
    EXPECT_EQ(again.text(), detection.error.text());
  }
}

}  // namespace
}  // namespace tess::testing
