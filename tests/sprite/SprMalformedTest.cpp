/*
 * Checks that loading a malformed or damaged sprite file either fails and leaves the already open
 * file untouched, or yields only well-formed sprites. malformedCases builds truncated headers, cut
 * or out-of-range table entries, short records, runs that overflow the 1024 pixels of a 32x32
 * sprite, and bad counts. Each case is loaded with both pixel loops into a TSpriteFile primed with
 * one empty sprite, a loaded flag and a signature, so that a failure can be compared against that
 * state. The damage test saves a valid six-sprite file, then truncates or overwrites bytes 1500
 * times and checks that each load ends in one of the two allowed states.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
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
using testing::SprBytes;
using testing::TempDir;
using Bytes = std::vector<unsigned char>;

// One bad file, the count width passed to load as sprite32, and the text the host must show for
// it.
struct MalformedCase {
  std::string name;
  Bytes bytes;
  bool sprite32;
  std::string message;  // empty: the load fails without a message
};

std::ostream& operator<<(std::ostream& out, const MalformedCase& c) { return out << c.name; }

// count must not exceed bytes.size(); every caller cuts a header short of its full length.
Bytes firstBytes(const Bytes& bytes, std::size_t count) {
  return {bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(count)};
}

std::vector<MalformedCase> malformedCases() {
  std::vector<MalformedCase> cases;
  const Bytes header32 = SprBytes().header(0x11223344, 1, true).u32(0);
  // A 32-bit header is 8 bytes and a 16-bit one is 6, so these cuts end before the count is whole;
  // such loads fail without showing a message.
  for (std::size_t n = 0; n < 8; ++n)
    cases.push_back({"header32_cut_at_" + std::to_string(n), firstBytes(header32, n), true, ""});
  const Bytes header16 = SprBytes().header(0x11223344, 1, false).u32(0);
  for (std::size_t n = 0; n < 6; ++n)
    cases.push_back({"header16_cut_at_" + std::to_string(n), firstBytes(header16, n), false, ""});

  // The message names the 1-based sprite whose table entry or record could not be read.
  const std::string at1 = "Error Reading sprite: 1";
  const std::string at2 = "Error Reading sprite: 2";
  cases.push_back({"count_without_table", SprBytes().header(1, 1, false), false, at1});
  cases.push_back({"table_entry_cut", SprBytes().header(1, 1, false).u16(0), false, at1});
  cases.push_back(
      {"second_table_entry_cut", SprBytes().header(1, 2, false).u32(0).u8({0}), false, at2});
  // Header 6 plus one entry 4 makes a 10-byte file, so offset 11 starts past its end.
  cases.push_back({"entry_past_the_end", SprBytes().header(1, 1, false).u32(11), false, at1});
  cases.push_back(
      {"entry_far_past_the_end", SprBytes().header(1, 1, false).u32(0xFFFFFFFF), false, at1});
  // Four bytes where a record head takes five.
  cases.push_back({"record_header_cut",
                   SprBytes().header(1, 1, false).u32(10).u8({0xFF, 0, 0xFF, 5}), false, at1});
  // The run header (4 bytes) and one RGB pixel make 7 bytes, one short of the stated 8.
  cases.push_back({"data_size_past_the_end",
                   SprBytes().header(1, 1, false).u32(10).record(8).run(0, 1).rgb(1, 2, 3), false,
                   at1});
  // The data size covers only the run header, and the two pixels it announces need 6 bytes where
  // only 3 follow.
  cases.push_back({"pixels_past_the_end_of_a_crossing_pair",
                   SprBytes().header(1, 1, false).u32(10).record(4).run(0, 2).rgb(1, 2, 3), false,
                   at1});
  // Only half of a 4-byte run header is inside both the record and the file.
  cases.push_back({"pair_header_past_the_end",
                   SprBytes().header(1, 1, false).u32(10).record(2).u16(0), false, at1});
  // 1024 transparent pixels plus one coloured one is 1025, one more than the sprite holds.
  cases.push_back({"run_overflows_by_one",
                   SprBytes().header(1, 1, false).u32(10).record(7).run(1024, 1).rgb(1, 2, 3),
                   false, at1});
  {
    // 1000 transparent plus 25 coloured gives 1025.
    SprBytes overflow;
    overflow.header(1, 1, false).u32(10).record(4 + 3 * 25).run(1000, 25);
    for (int i = 0; i < 25; ++i) overflow.rgb(i, i, i);
    cases.push_back({"run_overflows_the_sprite", overflow, false, at1});
  }
  {
    // 1000 coloured pixels then 25 more gives 1025, though neither run exceeds 1024 alone.
    SprBytes twoRuns;  // each run fits, together they do not
    twoRuns.header(1, 1, false).u32(10).record(8 + 3 * 1025).run(0, 1000);
    for (int i = 0; i < 1000; ++i) twoRuns.rgb(1, 1, 1);
    twoRuns.run(0, 25);
    for (int i = 0; i < 25; ++i) twoRuns.rgb(2, 2, 2);
    cases.push_back({"runs_together_overflow", twoRuns, false, at1});
  }
  // The first record starts at 6 + 2 * 4 = 14; the whole file is 14 + 5 + 4 + 3 = 26 bytes, so
  // entry 99 fails at sprite 2.
  cases.push_back({"bad_second_sprite_after_a_good_one",
                   SprBytes().header(1, 2, false).u32(14).u32(99).record(7).run(0, 1).rgb(1, 2, 3),
                   false, at2});
  // A count that the file cannot hold fails at the first table entry that is not there,
  // without reserving anything for the rest.
  cases.push_back({"huge_count_32", SprBytes().header(1, 2000000000, true).u32(0).u32(0).u32(0),
                   true, "Error Reading sprite: 4"});
  // With no table at all, the largest positive count fails at its first entry.
  cases.push_back({"largest_count_32", SprBytes().header(1, 0x7FFFFFFF, true), true,
                   "Error Reading sprite: 1"});
  cases.push_back({"huge_count_16", SprBytes().header(1, 65535, false).u32(0), false,
                   "Error Reading sprite: 2"});
  cases.push_back({"count_zero_16", SprBytes().header(1, 0, false), false, "SPR Count = 0"});
  cases.push_back({"count_zero_32", SprBytes().header(1, 0, true), true, "SPR Count = 0"});
  // 0x80000000 is negative as a signed 32-bit count and is reported like zero, as is 0xFFFFFFFF
  // (-1) below.
  cases.push_back(
      {"count_negative_32", SprBytes().header(1, 0x80000000u, true).u32(0), true, "SPR Count = 0"});
  cases.push_back(
      {"count_minus_one_32", SprBytes().header(1, 0xFFFFFFFFu, true), true, "SPR Count = 0"});
  return cases;
}

class SprMalformedTest : public ::testing::TestWithParam<MalformedCase> {};

TEST_P(SprMalformedTest, FailsCleanlyWithTheRightMessage) {
  const MalformedCase& c = GetParam();
  const TempDir dir;
  const std::string path = dir.file("bad.spr");
  testing::writeBytes(path, c.bytes);

  // Both pixel loops meet every case.
  for (const TSprCodecPath codec : {TSprCodecPath::Fastest, TSprCodecPath::Portable}) {
    SCOPED_TRACE(codec == TSprCodecPath::Fastest ? "fastest loops" : "portable loops");
    FakeHost host;
    TSpriteFile file(host);
    file.codecPath = codec;
    // Set a state that a successful load would replace, so the checks below can tell that the
    // failed load left it alone.
    file.loaded = true;
    file.signature = 0x5EED;
    testing::append(file, testing::makeEmptySprite());
    const TSprite* const open = file.Sprites[0].get();
    // A progress listener is attached so the failing load runs with a callback in place.
    testing::ProgressLog log;
    file.onLoadSprite.emplace_back(&log, &testing::ProgressLog::onProgress);

    // Whatever the cause, the file that was open stays exactly as it was.
    EXPECT_FALSE(file.load(path, c.sprite32));
    ASSERT_EQ(file.Sprites.size(), 1u);
    EXPECT_EQ(file.Sprites[0].get(), open);
    EXPECT_TRUE(file.loaded);
    EXPECT_FALSE(file.isLoading);
    EXPECT_EQ(file.signature, 0x5EED);
    // An error string is set even for the header cuts that show no message.
    EXPECT_FALSE(file.errorString().empty());
    if (c.message.empty()) {
      EXPECT_TRUE(host.messages.empty());
    } else {
      EXPECT_EQ(file.errorString(), c.message);
      ASSERT_EQ(host.messages.size(), 1u);
      EXPECT_EQ(host.messages[0].text, c.message);
      EXPECT_EQ(host.messages[0].caption, "Error!");
      EXPECT_EQ(host.messages[0].icon, TMsgIcon::Error);
      EXPECT_FALSE(host.messages[0].question);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Table, SprMalformedTest, ::testing::ValuesIn(malformedCases()),
                         [](const auto& info) { return info.param.name; });

// Random damage to a valid file: whatever the load decides, it never reads or writes out of
// bounds (the sanitizer build checks that), and it ends in one of the two allowed states.
TEST(SprDamageTest, DamagedFilesEitherLoadWhollyOrLeaveTheOpenFile) {
  const TempDir dir;
  FakeHost host;
  TSpriteFile file(host);
  const std::vector<testing::PixelRule> rules = {
      [](int) { return 0xFF102030u; },
      [](int i) { return i % 3 == 0 ? 0xFF405060u : 0u; },
      [](int i) { return i > 1000 ? 0xFF708090u : 0u; },
  };
  for (const auto& rule : rules) {
    testing::append(file, testing::makeSprite(rule));
    testing::append(file, testing::makeEmptySprite());
  }
  const std::string original = dir.file("good.spr");
  ASSERT_TRUE(file.save(original, 0x01020304, false));
  const Bytes good = testing::readBytes(original);

  // A fixed seed makes every round reproducible.
  std::mt19937 random(20240601);
  const std::string path = dir.file("damaged.spr");
  for (int round = 0; round < 1500; ++round) {
    Bytes damaged = good;
    // Kind 0 truncates, kind 1 overwrites within the first 64 bytes, kind 2 overwrites anywhere.
    const int kind = round % 3;
    if (kind == 0) {
      // The new length is 0 to size - 1, so the file is always shorter than the good one.
      damaged.resize(random() % damaged.size());
    } else {
      const int hits = 1 + static_cast<int>(random() % 4);
      for (int h = 0; h < hits; ++h) {
        // Most damage goes to the header, the table and the record heads, where it matters.
        const std::size_t at = kind == 1 ? random() % 64 : random() % damaged.size();
        // Taking the index modulo the size keeps kind 1 in range when the file is under 64 bytes.
        damaged[at % damaged.size()] = static_cast<unsigned char>(random());
      }
    }
    testing::writeBytes(path, damaged);
    host.messages.clear();
    // Since 2 and 3 are coprime, each damage kind meets both pixel loops across the rounds.
    file.codecPath = round % 2 == 0 ? TSprCodecPath::Fastest : TSprCodecPath::Portable;
    // Snapshot of the open file, compared against if this load fails.
    const bool wasLoaded = file.loaded;
    std::vector<const TSprite*> open;
    for (const auto& sprite : file.Sprites) open.push_back(sprite.get());
    // false selects the 16-bit count, matching the save above.
    const bool loaded = file.load(path, false);
    ASSERT_FALSE(file.isLoading);
    if (!loaded) {
      ASSERT_EQ(file.loaded, wasLoaded);
      ASSERT_EQ(file.Sprites.size(), open.size());
      for (std::size_t k = 0; k < open.size(); ++k) ASSERT_EQ(file.Sprites[k].get(), open[k]);
      continue;
    }
    ASSERT_TRUE(file.loaded);
    ASSERT_TRUE(host.messages.empty());
    for (std::size_t k = 0; k < file.Sprites.size(); ++k) {
      const TSprite& sprite = *file.Sprites[k];
      ASSERT_EQ(sprite.ID(), static_cast<std::int32_t>(k + 1));
      if (!sprite.isDUmmy) {
        ASSERT_NE(sprite.image(), nullptr);
        ASSERT_EQ(sprite.image()->Width(), 32);
        ASSERT_EQ(sprite.image()->Height(), 32);
      }
    }
  }
}

}  // namespace
}  // namespace tess
