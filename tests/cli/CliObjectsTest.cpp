// The subcommands over object files, run as a process on the real object files of the test data
// and on sprite files the test writes with enough (empty) sprites.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "fileio/FilePair.h"
#include "support/CliRunner.h"
#include "support/TempDir.h"

namespace tess::testing {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// Four versions. 7.60-7.72 has `sprite32=0`, and the fixture writes its sprite files with a 2-byte
// count. 10.98 and 9.60 use 4-byte counts and give the object layouts used for conversion.
// `no-objects` has no DAT keys, which the convert refusal relies on.
constexpr const char* kConfig =
    "[7.60-7.72]\nSPRSignature=439852BE\nsprite32=0\nDATSignature=439D5A33\n"
    "DATFamily=7.55-7.72\n"
    "[10.98]\nSPRSignature=57BBD603\nsprite32=1\nDATSignature=42A3\nDATFamily=10.00-10.98\n"
    "DATExtended=1\nDATFrameDurations=1\nDATFrameGroups=1\n"
    "[9.60]\nSPRSignature=4E12DAFF\nsprite32=1\nDATSignature=4E12DB27\nDATFamily=8.60-9.86\n"
    "DATExtended=1\n"
    "[no-objects]\nSPRSignature=11111111\nsprite32=1\n";

// The tests read two object files from the test data; their counts and offsets appear in the
// expected outputs below.
const std::string k772 = std::string(TESS_TESTDATA_DIR) + "/dat/772-Tibia.dat";
const std::string k1098 = std::string(TESS_TESTDATA_DIR) + "/dat/1098-Tibia.dat";

// Unlike the assets fixture this one needs no host: sprite files are written byte by byte.
class CliObjectsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string config = kConfig;
    // The config is written into the temporary folder before each test, so `run` can point at it.
    writeBytes(dir.file("config.ini"), std::vector<unsigned char>(config.begin(), config.end()));
  }

  CliResult run(std::vector<std::string> arguments) {
    // The config option goes last, after any operands and options the test passes.
    arguments.push_back("--config=" + dir.file("config.ini"));
    // The working directory is the temporary folder, which is where relative names such as `o.spr`
    // or `c.dat` end up.
    return runTool(TESS_CLI_PATH, arguments, dir.path().string());
  }

  // A sprite file of `count` empty sprites: the signature, the count and a table of zeros.
  std::string makeSpr(const std::string& name, std::uint32_t signature, std::uint32_t count,
                      bool sprite32) {
    std::vector<unsigned char> bytes;
    // Writes `value` little-endian, low byte first, over `size` bytes.
    const auto put = [&](std::uint32_t value, int size) {
      for (int i = 0; i < size; ++i) bytes.push_back(static_cast<unsigned char>(value >> (8 * i)));
    };
    put(signature, 4);
    // The count is 2 bytes when `sprite32` is false and 4 when it is true, matching the config
    // sections.
    put(count, sprite32 ? 4 : 2);
    // One 4-byte offset per sprite, all zero, so every sprite is empty. For 100 sprites with a
    // 2-byte count the file is 4+2+400 = 406 bytes.
    bytes.resize(bytes.size() + 4 * std::size_t{count}, 0);
    const std::string path = dir.file(name);
    writeBytes(path, bytes);
    return path;
  }

  // Copies the first `keep` bytes of a file and appends `more`, making cut or lengthened copies.
  std::string copyWith(const std::string& name, const std::string& from, std::size_t keep,
                       const std::vector<unsigned char>& more = {}) {
    auto bytes = readBytes(from);
    // `min` clamps `keep` to the file size; `keep` 0 gives an empty file.
    bytes.resize(std::min(keep, bytes.size()));
    bytes.insert(bytes.end(), more.begin(), more.end());
    const std::string path = dir.file(name);
    writeBytes(path, bytes);
    return path;
  }

  TempDir dir;
};

// ----- dat info

TEST_F(CliObjectsTest, InfoNamesTheVersionLayoutAndCounts) {
  // With no `--client` the tool picks the version from the signature, 000042A3, which is the 10.98
  // section's DATSignature.
  const CliResult result = run({"dat", "info", k1098});
  ASSERT_EQ(result.status, 0) << result.err;
  // The item range 100-23725 holds 23725-100+1 = 23626 items.
  EXPECT_EQ(result.out,
            "signature: 000042A3\n"
            "version: 10.98\n"
            "layout: 10.98 with extended IDs, frame durations and frame groups\n"
            "items: 23626 (100-23725)\n"
            "outfits: 903\n"
            "effects: 175\n"
            "missiles: 54\n"
            "highest sprite ID: 337027\n"
            "sprite references: 350853 (77032 transparent)\n"
            "bytes: 1976912\n"
            "problems: 0\n");
  EXPECT_EQ(result.err, "");
}

TEST_F(CliObjectsTest, InfoAsJson) {
  const CliResult result = run({"dat", "info", k772, "--json"});
  ASSERT_EQ(result.status, 0) << result.err;
  const json answer = json::parse(result.out);
  EXPECT_EQ(answer["signature"], "439D5A33");
  EXPECT_EQ(answer["version"], "7.60-7.72");
  EXPECT_EQ(answer["layout"]["name"], "7.60-7.72");
  EXPECT_EQ(answer["layout"]["family"], "7.55-7.72");
  EXPECT_EQ(answer["layout"]["extended"], false);
  EXPECT_EQ(answer["items"], 8195);
  EXPECT_EQ(answer["highestItemId"], 8294);
  EXPECT_EQ(answer["outfits"], 490);
  EXPECT_EQ(answer["effects"], 45);
  EXPECT_EQ(answer["missiles"], 488);
  EXPECT_EQ(answer["highestSpriteId"], 37832);
  EXPECT_EQ(answer["references"], 152938);
  EXPECT_EQ(answer["bytes"], 423592);
  // `triedFirst` is null when the first layout tried reads the file.
  EXPECT_TRUE(answer["triedFirst"].is_null());
  EXPECT_TRUE(answer["problems"].empty());
}

// The version named first does not read the file: another layout does, and the tool says so.
TEST_F(CliObjectsTest, InfoNotesALayoutOtherThanTheOneChosen) {
  // `--client 10.98` makes the tool try that layout first; it fails, and a layout that does read
  // the file is used, still with status 0.
  const CliResult result = run({"dat", "info", k772, "--client", "10.98", "--json"});
  ASSERT_EQ(result.status, 0) << result.err;
  const json answer = json::parse(result.out);
  EXPECT_EQ(answer["layout"]["name"], "7.60-7.72");
  EXPECT_EQ(answer["triedFirst"],
            "10.98 with extended IDs, frame durations and frame groups stops at item 100 at "
            "offset 27: property 0x88 is not in the 10.00-10.98 table");
  // `alsoReadsAs` lists other families that also read the file.
  EXPECT_EQ(answer["alsoReadsAs"], json({"8.60-9.86"}));
  // The notes go to stderr with the file name and leave stdout as pure JSON.
  EXPECT_EQ(result.err,
            "tessaline-cli: " + k772 +
                ": note: read as 7.60-7.72; 10.98 with extended IDs, frame durations and frame "
                "groups stops at item 100 at offset 27: property 0x88 is not in the 10.00-10.98 "
                "table\n"
                "tessaline-cli: " +
                k772 + ": note: it reads as 8.60-9.86 too\n");
  // --quiet keeps the notes back.
  EXPECT_EQ(run({"dat", "info", k772, "--client", "10.98", "--quiet"}).err, "");
}

TEST_F(CliObjectsTest, InfoOfADamagedFileShowsItsHeaderAndWhereItStops) {
  // The first 5000 bytes of the 10.98 file. The message below counts 4988 bytes after the header,
  // so the header takes 12 of them.
  const std::string cut = copyWith("cut.dat", k1098, 5000);
  const CliResult result = run({"dat", "info", cut, "--json"});
  // Status 1 still prints a JSON report: header counts are known, but layout and highest sprite ID
  // are null.
  EXPECT_EQ(result.status, 1) << result.err;
  const json answer = json::parse(result.out);
  EXPECT_EQ(answer["items"], 23626);
  EXPECT_TRUE(answer["layout"].is_null());
  EXPECT_TRUE(answer["highestSpriteId"].is_null());
  ASSERT_EQ(answer["problems"].size(), 1u);
  // 24758 is 23626 items + 903 outfits + 175 effects + 54 missiles, the header's total object
  // count.
  EXPECT_EQ(answer["problems"][0],
            "the file reads in no layout; as 10.98 with extended IDs, frame durations and frame "
            "groups it comes furthest: item 196 at offset 4942: the file ends inside the "
            "durations of 10 frames (the header counts 24758 objects, more than the 4988 bytes "
            "after it can hold)");
}

TEST_F(CliObjectsTest, InfoRefusesWhatIsNoObjectFile) {
  // `keep` 0 makes an empty file, refused with its own message.
  const std::string empty = copyWith("empty.dat", k772, 0);
  CliResult result = run({"dat", "info", empty});
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "tessaline-cli: " + empty + ": the file is empty\n");

  result = run({"dat", "info", dir.file("missing.dat")});
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.err, "tessaline-cli: " + dir.file("missing.dat") + ": no such file\n");

  // A version missing from the config is refused before the file is parsed.
  result = run({"dat", "info", k772, "--client", "9.99"});
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.err,
            "tessaline-cli: no version \"9.99\" in the catalog (see tessaline-cli versions)\n");

  // Options that do not apply to `info` are refused rather than ignored.
  result = run({"dat", "info", k772, "--ids", "1"});
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.err, "tessaline-cli: dat info does not take --ids (see tessaline-cli --help)\n");
}

// ----- dat dump

TEST_F(CliObjectsTest, DumpAsJsonHoldsEveryObjectWithItsPropertiesAndSprites) {
  const CliResult result = run({"dat", "dump", k772, "--json"});
  ASSERT_EQ(result.status, 0) << result.err;
  const json dump = json::parse(result.out);
  EXPECT_EQ(dump["signature"], "439D5A33");
  EXPECT_EQ(dump["layout"]["family"], "7.55-7.72");
  // 9218 is 8195 items + 490 outfits + 45 effects + 488 missiles, so the dump holds every object.
  ASSERT_EQ(dump["objects"].size(), 9218u);
  std::uint64_t references = 0;
  for (const json& object : dump["objects"]) {
    for (const json& group : object["groups"]) references += group["sprites"].size();
  }
  // The sum over all groups equals the references count that `info` reports for the same file.
  EXPECT_EQ(references, 152938u);

  // Item 100 as its bytes say: 00 0000 0c 0d 0e 1e ff, a 1x1 block of 4x4 patterns.
  const json& item = dump["objects"][0];
  EXPECT_EQ(item["category"], "item");
  EXPECT_EQ(item["id"], 100);
  EXPECT_EQ(item["properties"], json::parse(R"([{"name":"ground","id":0,"value":{"speed":0}},
                            {"name":"notWalkable","id":12},{"name":"notMoveable","id":13},
                            {"name":"blocksMissiles","id":14},{"name":"fullGround","id":30}])"));
  EXPECT_EQ(item["grouped"], false);
  const json& block = item["groups"][0];
  EXPECT_EQ(block["patternX"], 4);
  EXPECT_EQ(block["patternY"], 4);
  EXPECT_TRUE(block["animation"].is_null());
  // 136 through 151 is 16 IDs, one per cell of the 4x4 pattern grid.
  EXPECT_EQ(block["sprites"].front(), 136);
  EXPECT_EQ(block["sprites"].back(), 151);
}

TEST_F(CliObjectsTest, DumpSelectsByCategoryAndIds) {
  // Outfit 128 has two groups: the first holds 192 sprites, and the second has type 1 and frame
  // durations.
  CliResult result = run({"dat", "dump", k1098, "--json", "--category", "outfit", "--ids", "128"});
  ASSERT_EQ(result.status, 0) << result.err;
  json dump = json::parse(result.out);
  ASSERT_EQ(dump["objects"].size(), 1u);
  const json& outfit = dump["objects"][0];
  EXPECT_EQ(outfit["category"], "outfit");
  EXPECT_EQ(outfit["grouped"], true);
  ASSERT_EQ(outfit["groups"].size(), 2u);
  EXPECT_EQ(outfit["groups"][0]["sprites"].size(), 192u);
  EXPECT_EQ(outfit["groups"][1]["type"], 1);
  EXPECT_EQ(outfit["groups"][1]["animation"]["durations"][0],
            json::parse(R"({"minimum":300,"maximum":300})"));

  // A market entry, with its name; the IDs of every category without --category.
  result = run({"dat", "dump", k1098, "--json", "--ids", "102"});
  ASSERT_EQ(result.status, 0) << result.err;
  dump = json::parse(result.out);
  ASSERT_EQ(dump["objects"].size(), 3u);
  EXPECT_EQ(dump["objects"][0]["properties"][1],
            json::parse(R"({"name":"market","id":34,"value":{"category":9,"tradeAs":102,
                            "showAs":102,"professions":0,"minimumLevel":0,
                            "name":"white flower"}})"));

  // Without `--json` the dump is text: a header line, then texture, an animation line where there
  // is one, and sprite lines.
  result = run({"dat", "dump", k772, "--category", "missiles", "--ids", "488"});
  ASSERT_EQ(result.status, 0) << result.err;
  // The 3x3 patterns give 9 sprite IDs, all 0 in this file.
  EXPECT_EQ(result.out,
            "missile 488\n"
            "  texture: 1x1 tiles, exact size 32, 1 layer, patterns 3x3x1, 1 frame\n"
            "  sprites: 0 0 0 0 0 0 0 0 0\n");
}

TEST_F(CliObjectsTest, DumpAsText) {
  // An effect with 6 frames: one duration pair per frame and six consecutive sprite IDs.
  const CliResult result = run({"dat", "dump", k1098, "--category", "effect", "--ids", "1"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out,
            "effect 1\n"
            "  texture: 1x1 tiles, exact size 32, 1 layer, patterns 1x1x1, 6 frames\n"
            "  animation: asynchronous, loops 1, start 0, durations 100-100 100-100 100-100 "
            "100-100 100-100 100-100\n"
            "  sprites: 223266 223267 223268 223269 223270 223271\n");
}

TEST_F(CliObjectsTest, DumpRefusals) {
  CliResult result = run({"dat", "dump", k772, "--category", "monster"});
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.err,
            "tessaline-cli: --category takes item, outfit, effect or missile, not \"monster\" "
            "(see tessaline-cli --help)\n");
  // `46-` is an open range starting past the 45 effects, so it selects nothing and is refused.
  result = run({"dat", "dump", k772, "--category", "effect", "--ids", "46-"});
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.err, "tessaline-cli: " + k772 + ": no objects selected\n");
  // The full 423592-byte file plus one zero byte; the trailing byte makes every layout fail.
  const std::string longer = copyWith("longer.dat", k772, 423592, {0});
  result = run({"dat", "dump", longer});
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "tessaline-cli: " + longer +
                            ": the file reads in no layout; as 7.60-7.72 it comes furthest: at "
                            "offset 423592: 1 byte follows the last object\n");
}

// ----- dat verify

TEST_F(CliObjectsTest, VerifyAloneReadsEveryObject) {
  CliResult result = run({"dat", "verify", k1098});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, k1098 + ": no problems\n");

  // Two bytes short of the full 423592, which cuts into the last missile's sprite block.
  const std::string cut = copyWith("cut.dat", k772, 423590);
  result = run({"dat", "verify", cut});
  // Problems found by `verify` go to stdout with status 1, followed by a problem count line.
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, cut +
                            ": the file reads in no layout; as 7.60-7.72 it comes furthest: "
                            "missile 488 at offset 423567: a sprite block of 9 sprite IDs, "
                            "where the file has room for 8\n" +
                            cut + ": 1 problem\n");
}

TEST_F(CliObjectsTest, VerifyWithTheSpriteFileListsIdsBeyondIt) {
  // Exactly as many sprites as the highest ID the objects use, so no reference is out of range.
  const std::string whole = makeSpr("whole.spr", 0x439852BE, 37832, false);
  CliResult result = run({"dat", "verify", k772, whole});
  EXPECT_EQ(result.status, 0) << result.err;
  // The report starts with these figures; the number of unused sprites in between is not fixed by
  // the test.
  const std::string figures = k772 + ": highest sprite ID 37832, 152938 references, ";
  ASSERT_EQ(result.out.rfind(figures, 0), 0u) << result.out;
  EXPECT_NE(
      result.out.find(" of the 37832 sprites of " + whole + " unused\n" + k772 + ": no problems\n"),
      std::string::npos)
      << result.out;

  // Two sprites short: item 8294 names 37830-37832 (see RealFilesTest); the last two are beyond.
  const std::string shorter = makeSpr("shorter.spr", 0x439852BE, 37830, false);
  // 37830 sprites where the objects name up to 37832, so IDs 37831-37832 are reported as beyond
  // and the status is 1.
  result = run({"dat", "verify", k772, shorter});
  EXPECT_EQ(result.status, 1);
  // Everything after `references, ` (12 characters) is cut out, so the expected line can be built
  // around it.
  const std::string unused = result.out.substr(result.out.find("references, ") + 12);
  EXPECT_EQ(result.out, k772 + ": item 8294 names sprites 37831-37832, beyond the 37830 of " +
                            shorter + "\n" + k772 +
                            ": highest sprite ID 37832, 152938 references, " + unused);
  EXPECT_EQ(unused.substr(unused.find(" of the ")),
            " of the 37830 sprites of " + shorter + " unused\n" + k772 + ": 1 problem\n");
}

// ----- usage

TEST_F(CliObjectsTest, UsageOfOneSprite) {
  const std::string spr = makeSpr("Tibia.spr", 0x439852BE, 37832, false);
  // Sprite 138 is the third of item 100's block 136-151, which is pattern x 2 of its 4x4 ground.
  CliResult result = run({"usage", spr, k772, "--sprite", "138"});
  ASSERT_EQ(result.status, 0) << result.err;
  // Item 100's third sprite: pattern x 2 of its 4x4 ground.
  EXPECT_EQ(result.out, "item 100: frame 0, pattern 2,0,0, layer 0, tile 0,0\n");

  // The highest sprite sits on tile 0,1 of item 8294.
  result = run({"usage", spr, k772, "--sprite", "37832", "--json"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(json::parse(result.out),
            json::parse(R"({"sprite":37832,"uses":[{"category":"item","id":8294,"frame":0,
                            "patternX":0,"patternY":0,"patternZ":0,"layer":0,
                            "tileX":0,"tileY":1}]})"));
}

TEST_F(CliObjectsTest, UsageInOutfitGroupsOfThe1098File) {
  // 337027 is the 10.98 file's highest sprite ID, so every reference fits.
  const std::string spr = makeSpr("Tibia.spr", 0x57BBD603, 337027, true);
  const CliResult result = run({"usage", spr, k1098, "--sprite", "4133", "--json"});
  ASSERT_EQ(result.status, 0) << result.err;
  const json answer = json::parse(result.out);
  bool outfit1 = false;
  for (const json& use : answer["uses"]) {
    // Uses in outfits carry the group index and group type as well.
    if (use["category"] == "outfit" && use["id"] == 1) {
      outfit1 = true;
      EXPECT_EQ(use["group"], 0);
      EXPECT_EQ(use["groupType"], 1);
    }
  }
  EXPECT_TRUE(outfit1) << result.out;
}

TEST_F(CliObjectsTest, UnusedSpritesAndTheSummary) {
  // 8 more sprites than the highest ID referenced, so 37833-37840 must be among the unused.
  const std::string spr = makeSpr("Tibia.spr", 0x439852BE, 37840, false);
  CliResult result = run({"usage", spr, k772, "--unused", "--json"});
  ASSERT_EQ(result.status, 0) << result.err;
  const json unused = json::parse(result.out);
  EXPECT_EQ(unused["sprites"], 37840);
  const std::vector<std::uint32_t> ids = unused["unused"];
  EXPECT_EQ(unused["unusedCount"], ids.size());
  ASSERT_GE(ids.size(), 8u);
  // Nothing names the sprites above the highest ID the objects use.
  EXPECT_EQ(std::vector<std::uint32_t>(ids.end() - 8, ids.end()),
            (std::vector<std::uint32_t>{37833, 37834, 37835, 37836, 37837, 37838, 37839, 37840}));

  result = run({"usage", spr, k772, "--json"});
  ASSERT_EQ(result.status, 0) << result.err;
  const json summary = json::parse(result.out);
  EXPECT_EQ(summary["sprites"], 37840);
  EXPECT_EQ(summary["unusedCount"], ids.size());
  // `used` is the sprite count minus the unused ones found by `--unused`.
  EXPECT_EQ(summary["used"], 37840 - ids.size());
  EXPECT_EQ(summary["references"], 152938);
  EXPECT_EQ(summary["highestSpriteId"], 37832);
  EXPECT_EQ(summary["referencesBeyond"], 0);
  EXPECT_EQ(summary["layout"]["name"], "7.60-7.72");

  result = run({"usage", spr, k772, "--unused"});
  ASSERT_EQ(result.status, 0) << result.err;
  // The text form starts with the count, then lists the IDs, with consecutive runs joined as
  // ranges.
  EXPECT_EQ(result.out.rfind(std::to_string(ids.size()) + " of 37840 sprites unused:\n", 0), 0u);
  EXPECT_NE(result.out.find(",37833-37840\n"), std::string::npos);
}

TEST_F(CliObjectsTest, UsageRefusals) {
  const std::string spr = makeSpr("Tibia.spr", 0x439852BE, 100, false);
  // `--sprite` and `--unused` exclude each other.
  CliResult result = run({"usage", spr, k772, "--sprite", "5", "--unused"});
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(
      result.err,
      "tessaline-cli: usage takes --sprite or --unused, not both (see tessaline-cli --help)\n");
  // Sprite IDs start at 1, so 0 is refused.
  result = run({"usage", spr, k772, "--sprite", "0"});
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.err,
            "tessaline-cli: --sprite takes a sprite ID of 1 or more, not \"0\" (see "
            "tessaline-cli --help)\n");
  // 101 lies past the file's 100 sprites.
  result = run({"usage", spr, k772, "--sprite", "101"});
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.err, "tessaline-cli: " + spr + ": has 100 sprites; sprite 101 is beyond them\n");
  // Only the sprite file's head is read, and it must hold its offset table.
  const std::string cut = dir.file("cut.spr");
  auto bytes = readBytes(spr);
  // Dropping one byte leaves 405 of the 406 bytes, so the last table entry is incomplete.
  bytes.resize(bytes.size() - 1);
  writeBytes(cut, bytes);
  result = run({"usage", cut, k772});
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.err, "tessaline-cli: " + cut +
                            ": the offset table of 100 sprites runs past the end of the file\n");
  // A zero count is refused by `dat verify` with the same check.
  result = run({"dat", "verify", k772, makeSpr("none.spr", 0x439852BE, 0, false)});
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.err,
            "tessaline-cli: " + dir.file("none.spr") + ": the sprite count is 0 or less (0)\n");
  // `usage` needs both files.
  result = run({"usage", spr});
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.err,
            "tessaline-cli: usage takes FILE.spr and FILE.dat (see tessaline-cli --help)\n");
}

// ----- convert --dat

TEST_F(CliObjectsTest, ConvertWritesThePairForTheTargetAndReportsWhatWent) {
  // Converts the empty-sprite 10.98 pair to 9.60 and checks the counts of what was dropped.
  const std::string spr = makeSpr("Tibia.spr", 0x57BBD603, 337027, true);
  const CliResult result = run({"convert", spr, dir.file("out.spr"), "--to", "9.60", "--dat", k1098,
                                dir.file("out.dat"), "--json"});
  ASSERT_EQ(result.status, 0) << result.err;
  const json answer = json::parse(result.out);
  EXPECT_EQ(answer["version"], "9.60");
  EXPECT_EQ(answer["sprites"]["count"], 337027);
  // All 24758 objects are written; only properties, idle groups and frame durations are lost.
  EXPECT_EQ(answer["objects"]["count"], 24758);
  // What 8.60-9.86 lacks of 10.98, counted per property; outfits keep their moving group.
  EXPECT_EQ(answer["dropped"]["properties"], json({{"defaultAction", 360},
                                                   {"noMovementAnimation", 2},
                                                   {"topEffect", 2},
                                                   {"unwrappable", 2},
                                                   {"wrappable", 228}}));
  EXPECT_EQ(answer["dropped"]["idleGroups"], 858);
  EXPECT_EQ(answer["dropped"]["frameDurations"], 2850);
  // What was written is a sound pair of that version.
  const CliResult verify =
      run({"dat", "verify", dir.file("out.dat"), dir.file("out.spr"), "--client", "9.60"});
  EXPECT_EQ(verify.status, 0) << verify.out << verify.err;
  const CliResult info = run({"dat", "info", dir.file("out.dat"), "--json"});
  EXPECT_EQ(json::parse(info.out)["version"], "9.60") << info.out;

  // Without --json the same report comes as notes, and an older family's file goes the other way.
  const std::string old = makeSpr("old.spr", 0x439852BE, 37832, false);
  // Converting the 7.60-7.72 pair up to 10.98 loses floorChange and adds groups and default
  // durations; these are reported as notes on stderr.
  const CliResult up =
      run({"convert", old, dir.file("up.spr"), "--to", "10.98", "--dat", k772, dir.file("up.dat")});
  ASSERT_EQ(up.status, 0) << up.err;
  EXPECT_EQ(up.out, dir.file("up.spr") + ": 37832 sprites written as 10.98\n" + dir.file("up.dat") +
                        ": 9218 objects written as 10.98 with extended IDs, frame durations and "
                        "frame groups\n");
  EXPECT_NE(up.err.find("note: property floorChange dropped from 43 objects"), std::string::npos)
      << up.err;
  EXPECT_NE(up.err.find("note: 490 outfits made one moving group"), std::string::npos) << up.err;
  EXPECT_NE(up.err.find("without durations given 100 ms a frame"), std::string::npos) << up.err;
}

TEST_F(CliObjectsTest, ConvertRefusesAPairItCannotWriteAndWritesNothing) {
  // `big` covers every sprite ID the 10.98 objects use, while `few` with 1000 sprites does not.
  const std::string big = makeSpr("big.spr", 0x57BBD603, 337027, true);
  const std::string few = makeSpr("few.spr", 0x57BBD603, 1000, true);
  const struct {
    std::vector<std::string> arguments;
    std::string said;
  } cases[] = {
      // 337,027 sprites do not fit a 16-bit count.
      {{"convert", big, "o.spr", "--to", "7.60-7.72", "--dat", k1098, "o.dat"},
       "counts them in 16 bits"},
      // A version whose object layout the catalog does not give.
      {{"convert", big, "o.spr", "--to", "no-objects", "--dat", k1098, "o.dat"},
       "gives no object file layout"},
      // Objects naming sprites the sprite file lacks.
      {{"convert", few, "o.spr", "--to", "9.60", "--dat", k1098, "o.dat"},
       "is out of step with " + few + "; nothing was written"},
      {{"convert", big, "o.spr", "--to", "9.60", "--dat", k1098, "o.spr"},
       "is the sprite file's output too"},
      {{"convert", big, "o.spr", "--to", "9.60", "--dat", k1098}, "convert takes"},
  };
  // Each case must exit with 2 and leave neither output in the temporary folder, where the
  // relative names resolve.
  for (const auto& c : cases) {
    const CliResult result = run(c.arguments);
    EXPECT_EQ(result.status, 2) << c.said;
    EXPECT_NE(result.err.find(c.said), std::string::npos) << result.err;
    EXPECT_FALSE(fs::exists(dir.file("o.spr"))) << c.said;
    EXPECT_FALSE(fs::exists(dir.file("o.dat"))) << c.said;
  }
}

// ----- compact

TEST_F(CliObjectsTest, CompactKeepsTheDrawnSpritesRenumberedAndTheCopyVerifies) {
  const std::string spr = makeSpr("Tibia.spr", 0x57BBD603, 337027, true);
  // `--dedupe` also removes duplicate sprites, but none are found here.
  const CliResult result =
      run({"compact", spr, k1098, dir.file("c.spr"), dir.file("c.dat"), "--dedupe", "--json"});
  ASSERT_EQ(result.status, 0) << result.err;
  const json answer = json::parse(result.out);
  EXPECT_EQ(answer["sprites"]["before"], 337027);
  EXPECT_EQ(answer["sprites"]["after"], 173985);
  // 173985 kept + 163042 removed = 337027, the sprite count before.
  EXPECT_EQ(answer["removed"]["unused"], 163042);
  // Empty sprites are never taken for copies of each other.
  EXPECT_EQ(answer["removed"]["duplicates"], 0);
  EXPECT_EQ(answer["objects"]["count"], 24758);
  // At least 4 bytes are saved per removed sprite, one offset entry each: more than 163042*4-1.
  EXPECT_GT(answer["bytesSaved"].get<std::int64_t>(), 163042 * 4 - 1);
  // Every sprite of the copy is drawn, and nothing is drawn that is not there.
  const CliResult usage =
      run({"usage", dir.file("c.spr"), dir.file("c.dat"), "--unused", "--json"});
  ASSERT_EQ(usage.status, 0) << usage.err;
  EXPECT_EQ(json::parse(usage.out)["unusedCount"], 0);
  EXPECT_EQ(run({"dat", "verify", dir.file("c.dat"), dir.file("c.spr"), "--pair"}).status, 0);
  // A table entry that leads out of the file is what --pair finds beyond the IDs.
  std::vector<unsigned char> broken = readBytes(dir.file("c.spr"));
  // The 32-bit header is 8 bytes (signature and count), so entry index 5 is sprite 6. Setting its
  // low byte to 0xFF and high byte to 0x7F makes a little-endian offset far past the end.
  broken[8 + 4 * 5] = 0xFF;
  broken[8 + 4 * 5 + 3] = 0x7F;
  writeBytes(dir.file("broken.spr"), broken);
  // Without `--pair` only sprite IDs are checked, so the broken offset goes unnoticed.
  const CliResult plain = run({"dat", "verify", dir.file("c.dat"), dir.file("broken.spr")});
  EXPECT_EQ(plain.status, 0) << plain.err;
  const CliResult verified =
      run({"dat", "verify", dir.file("c.dat"), dir.file("broken.spr"), "--pair"});
  EXPECT_EQ(verified.status, 1);
  EXPECT_NE(verified.out.find("sprite 6 starts at offset"), std::string::npos) << verified.out;
  // `--pair` without a sprite file is refused.
  EXPECT_EQ(run({"dat", "verify", dir.file("c.dat"), "--pair"}).status, 2);

  // A second compaction finds nothing more to remove.
  const CliResult again =
      run({"compact", dir.file("c.spr"), dir.file("c.dat"), dir.file("d.spr"), dir.file("d.dat")});
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(again.out, dir.file("d.spr") +
                           ": 173985 sprites of 173985; 0 sprites removed (0 drawn by no object), "
                           "0 bytes saved\n" +
                           dir.file("d.dat") + ": 24758 objects renumbered\n");
  EXPECT_EQ(readBytes(dir.file("d.dat")), readBytes(dir.file("c.dat")));
}

TEST_F(CliObjectsTest, CompactRefusesAPairOutOfStepOrBadOperands) {
  const std::string few = makeSpr("few.spr", 0x57BBD603, 1000, true);
  // 1000 sprites cannot cover the 10.98 objects, so compact refuses.
  const CliResult outOfStep = run({"compact", few, k1098, "c.spr", "c.dat"});
  EXPECT_EQ(outOfStep.status, 2);
  EXPECT_NE(outOfStep.err.find("is out of step with " + few), std::string::npos) << outOfStep.err;
  // A missing object-file output is refused, and so is an output equal to an input.
  EXPECT_EQ(run({"compact", few, k1098, "c.spr"}).status, 2);
  EXPECT_EQ(run({"compact", few, k1098, few, "c.dat"}).status, 2);
  EXPECT_FALSE(fs::exists(dir.file("c.spr")));
  EXPECT_FALSE(fs::exists(dir.file("c.dat")));
}

// ----- objects import and export

TEST_F(CliObjectsTest, ExportedObjectsImportBackIntoAPairReusingItsSprites) {
  const std::string spr = makeSpr("Tibia.spr", 0x57BBD603, 337027, true);
  // 100 items (2000-2099) and 3 outfits (128-130), written as 9.60, make 103 objects.
  const CliResult exported =
      run({"objects", "export", spr, k1098, dir.file("ex.spr"), dir.file("ex.dat"), "--to", "9.60",
           "--items", "2000-2099", "--outfits", "128-130", "--json"});
  ASSERT_EQ(exported.status, 0) << exported.err;
  const json answer = json::parse(exported.out);
  EXPECT_EQ(answer["objects"], 103);
  EXPECT_EQ(answer["spritesReused"], 0);
  EXPECT_EQ(run({"dat", "verify", dir.file("ex.dat"), dir.file("ex.spr"), "--pair"}).status, 0);
  const CliResult info = run({"dat", "info", dir.file("ex.dat"), "--json"});
  const json made = json::parse(info.out);
  EXPECT_EQ(made["version"], "9.60");
  EXPECT_EQ(made["items"], 100);
  EXPECT_EQ(made["outfits"], 3);

  // Into a copy of the source pair: every sprite is there already (all empty, as they were).
  const std::string dat = dir.file("Tibia.dat");
  // A copy of the real object file, so the import changes the copy and not the test data.
  writeBytes(dat, readBytes(k1098));
  const CliResult refused = run(
      {"objects", "import", spr, dat, dir.file("ex.spr"), dir.file("ex.dat"), "--items", "100-"});
  EXPECT_EQ(refused.status, 2);
  EXPECT_NE(refused.err.find("only with --force"), std::string::npos) << refused.err;
  const CliResult imported =
      run({"objects", "import", spr, dat, dir.file("ex.spr"), dir.file("ex.dat"), "--items", "100-",
           "--outfits", "1-", "--force"});
  ASSERT_EQ(imported.status, 0) << imported.err;
  EXPECT_EQ(imported.out, dat + ": 103 objects imported; 0 sprites added to " + spr +
                              ", 1 found there already\n");
  const json after = json::parse(run({"dat", "info", dat, "--json"}).out);
  // The copy grows by the 100 imported items and 3 outfits.
  EXPECT_EQ(after["items"], 23626 + 100);
  EXPECT_EQ(after["outfits"], 903 + 3);
  EXPECT_EQ(run({"dat", "verify", dat, spr, "--pair"}).status, 0);
}

TEST_F(CliObjectsTest, ObjectsRefusesChoicesTheSourceLacks) {
  const std::string spr = makeSpr("Tibia.spr", 0x57BBD603, 337027, true);
  const struct {
    std::vector<std::string> arguments;
    std::string said;
  } cases[] = {
      {{"objects", "export", spr, k1098, "o.spr", "o.dat", "--to", "9.60", "--items", "50"},
       "item 50 does not exist"},
      {{"objects", "export", spr, k1098, "o.spr", "o.dat", "--to", "9.60", "--outfits", "904"},
       "has no outfit 904"},
      {{"objects", "export", spr, k1098, "o.spr", "o.dat", "--to", "9.60"}, "name the objects"},
      {{"objects", "export", spr, k1098, "o.spr", "o.dat", "--items", "100"}, "--to VERSION"},
  };
  for (const auto& c : cases) {
    const CliResult result = run(c.arguments);
    EXPECT_EQ(result.status, 2) << c.said;
    EXPECT_NE(result.err.find(c.said), std::string::npos) << result.err;
    // No case may leave an output behind.
    EXPECT_FALSE(fs::exists(dir.file("o.spr")));
  }
}

TEST_F(CliObjectsTest, AnInterruptedPairWriteIsFinishedWhenTheToolOpensIt) {
  const std::string spr = makeSpr("Tibia.spr", 0x57BBD603, 337027, true);
  const std::string dat = dir.file("Tibia.dat");
  // The object file starts as 3 junk bytes, standing for the state before the save.
  writeBytes(dat, {1, 2, 3});
  const std::vector<unsigned char> real = readBytes(k1098);
  // A write that stopped once the record was on the disk and the sprite file was replaced.
  struct Stop {};
  // Builds a writer that writes back a file's current bytes, read when the writer is made.
  const auto same = [](const std::string& path) {
    return [bytes = readBytes(path)](TFileSink& sink) { sink.write(bytes.data(), bytes.size()); };
  };
  // The step callback throws once the first file has been moved into place, leaving the save half
  // done on disk.
  EXPECT_THROW(
      writeFilePair({spr, same(spr)},
                    {dat, [&](TFileSink& sink) { sink.write(real.data(), real.size()); }}, false,
                    [](TPairStep step) {
                      if (step == TPairStep::FirstMoved) throw Stop{};
                    }),
      Stop);
  // The object file has not yet been replaced.
  EXPECT_EQ(readBytes(dat), (std::vector<unsigned char>{1, 2, 3}));
  // Opening the pair through the tool completes the save, says so on stderr, and verifies with
  // status 0.
  const CliResult result = run({"dat", "verify", dat, spr});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_NE(result.err.find("An interrupted save of Tibia.spr and Tibia.dat was finished."),
            std::string::npos)
      << result.err;
  // After that the object file holds the real bytes.
  EXPECT_EQ(readBytes(dat), real);
}

}  // namespace
}  // namespace tess::testing
