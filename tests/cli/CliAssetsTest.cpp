/*
 * Runs the built command-line tool as a child process inside a temporary folder to check `spr
 * to-assets` and the `assets` subcommands (`info`, `to-spr`, `export`) together with their
 * refusals. SetUp writes a two-version config into the folder, and `run` points every call at it
 * so each invocation sees the same versions. The fixture builds 10.98 sprite files through
 * TSpriteFile from deterministic pattern images, so pixels the tool writes back can be compared
 * with `patternImage` output. `makeAssets` calls the tool itself to produce the catalog most tests
 * start from. The tests then check exit status (0 success, 1 problems reported, 2 refusal),
 * stdout, stderr and the files left on disk.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "assets/assetCatalog.h"
#include "bitmap/TBitmap32.h"
#include "image/PNG.h"
#include "platform/platform.h"
#include "sprite/TSpriteFile.h"
#include "support/CliRunner.h"
#include "support/FakeHost.h"
#include "support/TempDir.h"

namespace tess::testing {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Only the 10.98 section is used for files made here; its SPRSignature is the value kSignature1098
// repeats, so sprite files saved by the fixture and those the tool writes for `--new 10.98` carry
// the same signature.
constexpr const char* kConfig =
    "[7.40]\nSPRSignature=41B9EA86\nsprite32=0\n"
    "[10.98]\nSPRSignature=57BBD603\nsprite32=1\n";
// The same layout is passed to both `save` and `load`, so the fixture writes and reads its own
// files one way.
constexpr TSprLayout kLayout1098{true, false};
constexpr std::int32_t kSignature1098 = 0x57BBD603;

// A sprite image per pattern: opaque colours around transparent pixels.
std::unique_ptr<TBitmap32> patternImage(int pattern) {
  // Each pattern number gives a different but repeatable 32x32 image, so tiles can be told apart
  // after a round trip through the tool.
  auto image = std::make_unique<TBitmap32>();
  // Starting fully transparent means the pixels skipped below stay transparent, which mixes
  // transparent and opaque pixels in every tile.
  image->SetSizeAndFill(32, 32, clTransparentWhite32);
  for (int i = 0; i < 1024; ++i) {
    // About one pixel in five is skipped, and which ones depends on the pattern: for pattern 1,
    // i=1 gives 7+13=20, which is divisible by 5, so it stays transparent, while i=0 gives 13,
    // remainder 3, so it is coloured.
    if ((i * 7 + pattern * 13) % 5 == 0) continue;
    // Red is pattern*40 truncated to a byte (pattern 5 gives 200, pattern 8 gives 320 and wraps to
    // 64), and green is the low byte of the pixel index, so patterns and positions differ in
    // colour.
    image->FBits()[i] = PackColor32(static_cast<std::uint8_t>(pattern * 40),
                                    static_cast<std::uint8_t>(i), 0x33, 255);
  }
  return image;
}

// Each test gets its own FakeHost and TempDir. The temporary folder holds the config, every sprite
// file, the catalogs and the outputs, and it is also the tool's working directory.
class CliAssetsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The config is copied into a byte vector because `writeBytes` takes raw bytes.
    const std::string config = kConfig;
    writeBytes(dir.file("config.ini"), std::vector<unsigned char>(config.begin(), config.end()));
  }

  CliResult run(std::vector<std::string> arguments) {
    // The config option is appended after the caller's operands, so every invocation of a test
    // reads the same versions whatever else it passes.
    arguments.push_back("--config=" + dir.file("config.ini"));
    // The working directory is the temporary folder, so any relative path a test passes lands
    // there.
    return runTool(TESS_CLI_PATH, arguments, dir.path().string());
  }

  // A 10.98 sprite file of the patterns; 0 is an empty sprite.
  std::string makeSpr(const std::string& name, const std::vector<int>& patterns) {
    // A fresh TSpriteFile on the fixture's host; `New` gives an empty file before the sprites are
    // pushed.
    TSpriteFile file(host);
    file.New();
    for (const int pattern : patterns) {
      auto sprite = std::make_unique<TSprite>();
      // The ID is taken from the size before the push, so IDs run 1, 2, 3… in the order of
      // `patterns`.
      sprite->setID(static_cast<std::int32_t>(file.Sprites.size() + 1));
      // Pattern 0 leaves the sprite without an image and with `isDUmmy` as constructed. The
      // round-trip test compares that flag position by position with the tool's output.
      if (pattern != 0) {
        sprite->setImage(patternImage(pattern));
        sprite->isDUmmy = false;
      }
      file.Sprites.push_back(std::move(sprite));
    }
    const std::string path = dir.file(name);
    // EXPECT rather than ASSERT because this function returns a value; a failed save is reported
    // and the path is still returned, so the calling test goes on and fails later.
    EXPECT_TRUE(file.save(path, kSignature1098, kLayout1098)) << file.errorString();
    return path;
  }

  std::unique_ptr<TSpriteFile> load(const std::string& path) {
    auto file = std::make_unique<TSpriteFile>(host);
    // EXPECT for the same reason as in `makeSpr`; on failure the caller still gets the file
    // object.
    EXPECT_TRUE(file->load(path, kLayout1098)) << file->errorString();
    return file;
  }

  // Assets made from a sprite file by the tool itself: two 64x64 sprites (IDs 1 and 2) from
  // eight tiles, the fourth of which is empty.
  std::string makeAssets(const std::string& name = "assets") {
    // Eight tiles with the fourth one empty. With `--type 3` each asset sprite takes 4 tiles, so
    // tiles 1-4 become asset 1 and tiles 5-8 become asset 2.
    const std::string spr = makeSpr("source.spr", {1, 2, 3, 0, 5, 6, 7, 8});
    const std::string folder = dir.file(name);
    // `--ids 1-8` takes every tile; 8 is a multiple of 4, so the tool accepts it.
    const CliResult result = run({"spr", "to-assets", spr, folder, "--ids", "1-8", "--type", "3"});
    EXPECT_EQ(result.status, 0) << result.err;
    return folder;
  }

  FakeHost host;
  TempDir dir;
};

TEST_F(CliAssetsTest, SprToAssetsAndBackGivesTheSameSpritesAndAMap) {
  // Round trip: sprite file to catalog, catalog back to a new 10.98 sprite file, then a
  // tile-by-tile comparison with the source.
  const std::string folder = makeAssets();
  const CliResult info = run({"assets", "info", folder, "--json"});
  ASSERT_EQ(info.status, 0) << info.err;
  const json answer = json::parse(info.out);
  EXPECT_EQ(answer["sheets"], 1);
  // One entry per sheet type 0-3; the single sheet made by `makeAssets` is of type 3.
  EXPECT_EQ(answer["sheetsByType"], json({0, 0, 0, 1}));
  EXPECT_EQ(answer["sprites"], 2);
  EXPECT_EQ(answer["firstId"], 1);
  EXPECT_EQ(answer["lastId"], 2);
  EXPECT_TRUE(answer["problems"].empty());

  const std::string out = dir.file("back.spr");
  const CliResult back = run({"assets", "to-spr", folder, out, "--new", "10.98"});
  ASSERT_EQ(back.status, 0) << back.err;
  // The map file's name comes from the output name: `back.spr` gives `back.map.json` beside it.
  EXPECT_EQ(back.out, out + ": 2 asset sprites added as 8 sprites, IDs 1-8; map in " +
                          dir.file("back.map.json") + "\n");
  const auto original = load(dir.file("source.spr"));
  const auto copy = load(out);
  ASSERT_EQ(copy->Sprites.size(), original->Sprites.size());
  // Sprites are matched by position, so ID order must survive the round trip.
  for (std::size_t i = 0; i < copy->Sprites.size(); ++i) {
    const TSprite& a = *original->Sprites[i];
    const TSprite& b = *copy->Sprites[i];
    // ASSERT stops the loop on a mismatch, so `image()` is never read for a sprite that only one
    // side treats as empty.
    ASSERT_EQ(a.isDUmmy, b.isDUmmy) << i;
    if (!a.isDUmmy) {
      // 1024 is 32*32, the pixel count of one tile.
      EXPECT_TRUE(std::equal(a.image()->FBits(), a.image()->FBits() + 1024, b.image()->FBits()))
          << i;
    }
  }
  const auto map = readBytes(dir.file("back.map.json"));
  // Each asset ID maps to the sprite IDs its tiles were written as, in order.
  EXPECT_EQ(json::parse(map), json::parse(R"({"1": [1, 2, 3, 4], "2": [5, 6, 7, 8]})"));
}

TEST_F(CliAssetsTest, ToSprAppendsOnlyWithForceOrOut) {
  const std::string folder = makeAssets();
  // Two sprites already in the target, so anything appended starts at ID 3.
  const std::string spr = makeSpr("target.spr", {9, 9});
  const auto before = readBytes(spr);

  // An existing FILE with neither `--force` nor `--out` is refused with status 2 and left
  // untouched.
  CliResult refused = run({"assets", "to-spr", folder, spr});
  EXPECT_EQ(refused.status, 2);
  EXPECT_EQ(refused.err,
            "tessaline-cli: " + spr +
                ": to-spr replaces FILE only with --force; or name another with --out\n");
  // `--out` naming an existing file is refused too, even when `--new` is given.
  const CliResult busy =
      run({"assets", "to-spr", folder, dir.file("fresh.spr"), "--new", "10.98", "--out", spr});
  EXPECT_EQ(busy.status, 2);
  EXPECT_NE(busy.err.find(spr + ": already exists"), std::string::npos) << busy.err;
  EXPECT_EQ(readBytes(spr), before);

  // Only asset 2 is taken. Its 4 tiles follow the target's 2 sprites, giving IDs 3-6 and a
  // 6-sprite output, while the target itself stays unchanged.
  const CliResult out = run({"assets", "to-spr", folder, spr, "--ids", "2", "--out",
                             dir.file("out.spr"), "--map", dir.file("m.json"), "--json"});
  ASSERT_EQ(out.status, 0) << out.err;
  const json answer = json::parse(out.out);
  EXPECT_EQ(answer["firstId"], 3);
  EXPECT_EQ(answer["lastId"], 6);
  EXPECT_EQ(load(dir.file("out.spr"))->Sprites.size(), 6u);
  EXPECT_EQ(json::parse(readBytes(dir.file("m.json"))), json::parse(R"({"2": [3, 4, 5, 6]})"));
  EXPECT_EQ(readBytes(spr), before);

  // With `--force` both assets (8 tiles) are appended to the target's 2 sprites, giving 10.
  // `--quiet` empties stdout, and with no `--map` the map is named after the target.
  const CliResult forced = run({"assets", "to-spr", folder, spr, "--force", "--quiet"});
  ASSERT_EQ(forced.status, 0) << forced.err;
  EXPECT_EQ(forced.out, "");
  EXPECT_EQ(load(spr)->Sprites.size(), 10u);
  EXPECT_TRUE(fs::exists(dir.file("target.map.json")));
}

// A client folder whose name no single-byte code page spells is made, read and exported from.
TEST_F(CliAssetsTest, FoldersNamedInAnyScriptAreWrittenAndRead) {
  // The folder name is given as raw UTF-8 bytes; the tool must create it with `to-assets` and then
  // read it back with `info`.
  const std::string folder = makeAssets(
      "\xC5\x81\xC3\xB3"
      "d\xC5\xBA \xE6\x97\xA5");
  const CliResult info = run({"assets", "info", folder});
  EXPECT_EQ(info.status, 0) << info.err;
  // The export folder name also holds non-ASCII bytes, so writing PNGs is checked under such a
  // name as well.
  const std::string pngs = folder + "/png \xC3\xBF";
  const CliResult exported = run({"assets", "export", folder, pngs});
  EXPECT_EQ(exported.status, 0) << exported.err;
  // The check goes through `platform::pathFromUtf8`, so the test looks for the file under the same
  // UTF-8 name it passed to the tool.
  EXPECT_TRUE(std::filesystem::is_regular_file(platform::pathFromUtf8(pngs + "/2.png")));
}

TEST_F(CliAssetsTest, ExportWritesEachSpriteAtItsOwnSize) {
  const std::string folder = makeAssets();
  // `--ids 2` limits the export to asset 2, so only one PNG appears.
  const CliResult result = run({"assets", "export", folder, dir.file("png"), "--ids", "2"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(TempDir::entriesOf(dir.file("png")), std::vector<std::string>{"2.png"});
  TBitmap32 image;
  ASSERT_TRUE(loadPngFile(image, dir.file("png/2.png"), ImportAlpha::Keep));
  // Asset 2 is made of 4 tiles of 32x32 and comes out 64x64, not at the tile size.
  EXPECT_EQ(image.Width(), 64);
  EXPECT_EQ(image.Height(), 64);
  // Tile 5 (pattern 5) is the bottom-right quarter of sprite 2.
  EXPECT_EQ(image.GetPixel(63, 63), patternImage(5)->GetPixel(31, 31));
  // The second, identical export fails because 2.png is already there.
  EXPECT_EQ(run({"assets", "export", folder, dir.file("png"), "--ids", "2"}).status, 2)
      << "an existing file needs --force";
}

TEST_F(CliAssetsTest, BadSheetsAreNamedAndTheRestOfTheCatalogStillReads) {
  const std::string folder = makeAssets();
  // A second sheet, then the first one broken.
  const std::string spr = makeSpr("more.spr", {4});
  // With type 0 each tile is one asset sprite; the catalog already holds IDs 1-2, so the new
  // sprite gets ID 3.
  const CliResult added = run({"spr", "to-assets", spr, folder, "--ids", "1", "--type", "0"});
  ASSERT_EQ(added.status, 0) << added.err;
  // One of each is said in the singular.
  const std::string said = ": 1 sprite in 1 new sheet of type 0, ID 3\n";
  EXPECT_TRUE(added.out.ends_with(said)) << added.out;
  // The catalog is read in-process only to learn the path of the first sheet, which is then
  // damaged on disk.
  assets::TAssetCatalog catalog;
  std::string reason;
  ASSERT_TRUE(catalog.read(folder, reason)) << reason;
  const std::string broken = catalog.sheetPath(catalog.sheets()[0]);
  // Cutting the sheet to 200 bytes leaves it present but unreadable.
  fs::resize_file(broken, 200);

  // Export fails with 2 and names the damaged sheet, yet the intact sheet's sprite 3 is still
  // written.
  const CliResult exported = run({"assets", "export", folder, dir.file("png")});
  EXPECT_EQ(exported.status, 2);
  EXPECT_EQ(exported.err.rfind("tessaline-cli: " + broken + ": ", 0), 0u) << exported.err;
  EXPECT_EQ(TempDir::entriesOf(dir.file("png")), std::vector<std::string>{"3.png"});

  // `to-spr` refuses on the same damage and writes no output at all.
  const CliResult toSpr = run({"assets", "to-spr", folder, dir.file("x.spr"), "--new", "10.98"});
  EXPECT_EQ(toSpr.status, 2);
  EXPECT_NE(toSpr.err.find(catalog.sheets()[0].file), std::string::npos) << toSpr.err;
  EXPECT_FALSE(fs::exists(dir.file("x.spr")));

  // With the sheet gone, `info` still runs and reports it as a problem with status 1 instead of
  // refusing.
  fs::remove(broken);
  const CliResult info = run({"assets", "info", folder});
  EXPECT_EQ(info.status, 1) << info.err;
  EXPECT_NE(info.out.find("problems: 1\n  " + catalog.sheets()[0].file + ": missing"),
            std::string::npos)
      << info.out;
}

TEST_F(CliAssetsTest, RefusalsExitWithTwoAndOneLineNamingTheFile) {
  const std::string folder = makeAssets();
  const std::string spr = dir.file("source.spr");
  const std::string notArray = dir.file("bad");
  fs::create_directories(notArray);
  // `{}` is valid JSON but an object, not the array of entries the catalog needs.
  writeBytes(notArray + "/catalog-content.json", {'{', '}'});
  struct Case {
    std::vector<std::string> arguments;
    std::string error;
  };
  // Each case pairs arguments with a piece of the expected message. `1-9` passes the catalog's
  // highest ID 2, `1-3` is 3 tiles and not a multiple of 4, `--first-id 2` collides with IDs 1-2,
  // and the last case lacks `--ids`.
  const std::vector<Case> cases = {
      {{"assets", "info", notArray}, notArray + ": is not a JSON array of entries"},
      {{"assets", "info", dir.file("none")}, dir.file("none") + ": no catalog-content.json there"},
      {{"assets", "export", folder, dir.file("p"), "--ids", "1-9"},
       (std::filesystem::path(folder) / "catalog-content.json").string() +
           ": its highest sprite ID is 2; ID 3 is beyond it"},
      {{"assets", "info", folder, "--map", "x"}, "assets info does not take --map"},
      {{"assets", "frobnicate", folder}, "unknown action \"frobnicate\" of assets"},
      {{"spr", "to-assets", spr, folder, "--ids", "1-3", "--type", "3"},
       spr + ": 3 sprites do not make whole sprites of 4 tiles for type 3"},
      {{"spr", "to-assets", spr, folder, "--ids", "1", "--type", "4"}, "--type takes 0"},
      {{"spr", "to-assets", spr, folder, "--ids", "1-4", "--type", "3", "--first-id", "2"},
       "ID 2 overlaps those of"},
      {{"spr", "to-assets", spr, folder, "--type", "3"}, "spr to-assets takes"},
  };
  // Every refusal must exit with 2 and write exactly one line to stderr containing the case's
  // text; the trace names the subcommand on failure.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments[0] + " " + c.arguments[1]);
    const CliResult result = run(c.arguments);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    EXPECT_NE(result.err.find(c.error), std::string::npos) << result.err;
  }
}

}  // namespace
}  // namespace tess::testing
