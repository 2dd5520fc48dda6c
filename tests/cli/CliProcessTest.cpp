/*
 * Runs the command-line tool as a child process against files in a fresh temporary folder and
 * checks its exit status, standard output and standard error for each subcommand: info, versions,
 * verify, convert, export, import, diff, duplicates and recover list. In these tests status 0
 * means success, 1 means differences or problems were found, and 2 means trouble or a usage error.
 * SetUp writes a four-entry catalog into the folder, and run appends that catalog to every command
 * line, so kVersions and kConfig must describe the same versions in the same order. Input sprite
 * files come from the editor's own writer, built from small integer patterns. Outputs are compared
 * byte for byte with the editor's own save, PNG writer and sheet assembly, so the tool and the
 * editor must produce the same bytes.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "MiniJson.h"
#include "bitmap/TBitmap32.h"
#include "core/editorCore.h"
#include "core/spriteEdits.h"
#include "image/PNG.h"
#include "image/spriteSheet.h"
#include "platform/platform.h"
#include "sprite/TSpriteFile.h"
#include "support/CliRunner.h"
#include "support/FakeHost.h"
#include "support/TempDir.h"

namespace tess::testing {
namespace {

namespace fs = std::filesystem;

// One catalog entry per layout.
struct LayoutVersion {
  // Section name in the catalog. It is passed to --client and --to, and it is expected back in the
  // tool's output.
  const char* name;
  // Written into each file header, and expected in output as eight uppercase hex digits (the %08X
  // format).
  std::uint32_t signature;
  // The first flag selects 32-bit counts and the second selects alpha, matching sprite32= and
  // alpha= in kConfig and the two flags TVersionInfo is built from.
  TSprLayout layout;
};
// Tests index this vector by position (0 is 7.40, 1 is 10.98, 2 is A16, 3 is A32), and the
// versions listing is expected in this same order.
const std::vector<LayoutVersion> kVersions = {
    {"7.40", 0x41B9EA86u, {false, false}},
    {"10.98", 0x57BBD603u, {true, false}},
    {"A16", 0xA1A1A116u, {false, true}},
    {"A32", 0xA1A1A132u, {true, true}},
};

// An entry without an alpha= line is listed as "without alpha" by the versions subcommand, so the
// first two entries have no alpha.
constexpr const char* kConfig =
    "[7.40]\nSPRSignature=41B9EA86\nsprite32=0\n"
    "[10.98]\nSPRSignature=57BBD603\nsprite32=1\n"
    "[A16]\nSPRSignature=A1A1A116\nsprite32=0\nalpha=1\n"
    "[A32]\nSPRSignature=A1A1A132\nsprite32=1\nalpha=1\n";

// A sprite image drawn from `pattern` (the same pattern, the same image): a coloured shape
// on transparent pixels, with one half-transparent pixel that only alpha files keep as it is.
std::unique_ptr<TBitmap32> patternImage(int pattern) {
  auto image = std::make_unique<TBitmap32>();
  // Starting from transparent white means every pixel the loop skips stays fully transparent.
  image->SetSizeAndFill(32, 32, clTransparentWhite32);
  TColor32* const pixels = image->FBits();
  for (int i = 0; i < 1024; ++i) {
    // Skips about one pixel in five. For pattern 1, pixel 1 gives 7 + 13 = 20, which is divisible
    // by 5, so it stays transparent; the skipped pixels shift with the pattern.
    if ((i * 7 + pattern * 13) % 5 == 0) continue;
    // The casts wrap. For pattern 7, red is 280, which wraps to 24; green takes the pixel index
    // and repeats every 256 pixels. Differing patterns still give differing red and blue values,
    // so no two patterns share an image.
    pixels[i] = PackColor32(static_cast<std::uint8_t>(pattern * 40), static_cast<std::uint8_t>(i),
                            static_cast<std::uint8_t>(255 - pattern), 255);
  }
  // Set after the loop so it overrides whatever the loop drew. Pixel 33 is always half
  // transparent, which gives every patterned sprite exactly one partly transparent pixel.
  pixels[33] = PackColor32(10, 20, 30, 128);
  return image;
}

// Sprites by pattern: 0 is an empty sprite, -k a cleared sprite that keeps pattern k hidden.
void fillSprites(TSpriteFile& file, const std::vector<int>& patterns) {
  // Clears whatever the file held, so each call builds its sprite list from nothing.
  file.New();
  for (const int pattern : patterns) {
    auto sprite = std::make_unique<TSprite>();
    // IDs run 1, 2, 3, ... in pattern order, which is why the tests can name sprites by their
    // position in the pattern list.
    sprite->setID(static_cast<std::int32_t>(file.Sprites.size() + 1));
    // Pattern 0 leaves the sprite with no image at all.
    if (pattern != 0) {
      sprite->setImage(patternImage(pattern < 0 ? -pattern : pattern));
      // A negative pattern keeps the image of its absolute value but flags the sprite as cleared.
      // Info counts such a sprite as empty, and export and duplicates skip it.
      sprite->isDUmmy = pattern < 0;
    }
    file.Sprites.push_back(std::move(sprite));
  }
}

class CliTest : public ::testing::Test {
 protected:
  // Runs before each test, so the catalog exists before any run call refers to it.
  void SetUp() override { writeText(dir.file("config.ini"), kConfig); }

  static void writeText(const std::string& path, const std::string& text) {
    writeBytes(path, std::vector<unsigned char>(text.begin(), text.end()));
  }

  // Runs the tool with this test's catalog.
  CliResult run(std::vector<std::string> arguments) {
    // The option goes last. This works because the tool accepts options after positional
    // arguments. Tests that need another catalog call runTool directly instead.
    arguments.push_back("--config=" + dir.file("config.ini"));
    // The working directory is the temporary folder, so relative names such as "s.png" and
    // "first.png" resolve inside it.
    return runTool(TESS_CLI_PATH, arguments, dir.path().string());
  }

  // A sprite file saved by the editor's own writer.
  std::string makeFile(const std::string& name, const LayoutVersion& version,
                       const std::vector<int>& patterns) {
    // The file is written with the editor's writer, so the tool's reading is tested against real
    // editor output.
    TSpriteFile file(host);
    fillSprites(file, patterns);
    const std::string path = dir.file(name);
    // A non-fatal check: when saving fails, the test goes on and the path is still returned, which
    // then shows up as failures in the command that follows.
    EXPECT_TRUE(file.save(path, static_cast<std::int32_t>(version.signature), version.layout))
        << file.errorString();
    return path;
  }

  // Reads the file back with an explicit layout rather than auto detection. A load failure is
  // reported but does not stop the test.
  std::unique_ptr<TSpriteFile> load(const std::string& path, TSprLayout layout) {
    auto file = std::make_unique<TSpriteFile>(host);
    EXPECT_TRUE(file->load(path, layout)) << file->errorString();
    return file;
  }

  // Shared by every file the fixture writes or loads.
  FakeHost host;
  // Every path a test uses is built from this folder, so tests cannot see each other's files.
  TempDir dir;
};

// ----- names in any script

// A file in a folder whose names no single-byte code page spells opens, converts and exports; on
// Windows the arguments and every file name go through the system's wide names.
TEST_F(CliTest, NamesInAnyScriptOpenConvertAndExport) {
  // Non-ASCII UTF-8 names. pathFromUtf8 turns them into the platform's path type, so the folder is
  // created under the same name the tool receives as UTF-8 text.
  const std::string folder = dir.file(
      "\xC5\x81\xC3\xB3"
      "d\xC5\xBA \xE6\x97\xA5");
  ASSERT_TRUE(fs::create_directory(platform::pathFromUtf8(folder)));
  TSpriteFile file(host);
  fillSprites(file, {1, 0, 2});
  const std::string path = folder + "/spr \xC3\xBF.spr";
  ASSERT_TRUE(
      file.save(path, static_cast<std::int32_t>(kVersions[1].signature), kVersions[1].layout))
      << file.errorString();

  // The count includes the empty sprite in the middle, so all three sprites must be listed.
  const CliResult info = run({"info", path});
  EXPECT_EQ(info.status, 0) << info.err;
  EXPECT_NE(info.out.find("sprites: 3\n"), std::string::npos) << info.out;

  const std::string converted = folder + "/out \xC3\xBF.spr";
  // Converts from 32-bit counts (10.98) down to 16-bit counts (7.40) inside the same non-ASCII
  // folder.
  const CliResult convert = run({"convert", path, converted, "--to", "7.40"});
  EXPECT_EQ(convert.status, 0) << convert.err;
  // Read back with the 7.40 layout, which shows the tool really wrote the new layout.
  EXPECT_TRUE(load(converted, kVersions[0].layout)->Sprites.size() == 3u);

  const std::string pngs = folder + "/png \xE6\x97\xA5";
  // The output folder does not exist yet, so the tool creates it. The file 3.png must exist
  // because sprite 3 holds pattern 2, while the empty sprite 2 gives no file.
  const CliResult exported = run({"export", path, pngs});
  EXPECT_EQ(exported.status, 0) << exported.err;
  EXPECT_TRUE(fs::is_regular_file(platform::pathFromUtf8(pngs + "/3.png")));
}

// ----- info

TEST_F(CliTest, InfoDescribesEveryLayoutInTextAndJson) {
  // Every version writes to the same file name, replacing the previous file, so each pass measures
  // the file of its own layout.
  for (const LayoutVersion& version : kVersions) {
    SCOPED_TRACE(version.name);
    // Five sprites. Two count as empty: the pattern 0 sprite and the cleared -3 sprite, even
    // though the cleared one still hides an image.
    const std::string path = makeFile("info.spr", version, {1, 0, 2, -3, 2});
    // File size as text, because the tool prints it as a plain decimal number.
    const auto bytes = std::to_string(fs::file_size(path));

    const CliResult text = run({"info", path});
    EXPECT_EQ(text.status, 0) << text.err;
    char signature[9];
    // Nine bytes hold eight hex digits plus the terminator.
    std::snprintf(signature, sizeof signature, "%08X", version.signature);
    // The whole text answer is compared exactly: field order, the "bits" suffix, yes/no for alpha,
    // and a trailing newline after every line.
    EXPECT_EQ(text.out, std::string("signature: ") + signature + "\nversion: " + version.name +
                            "\ncount width: " + std::to_string(version.layout.countBits()) +
                            " bits\nalpha: " + (version.layout.alpha ? "yes" : "no") +
                            "\nsprites: 5\nempty: 2\nbytes: " + bytes + "\n");
    EXPECT_EQ(text.err, "");

    const CliResult json = run({"info", "--json", path});
    EXPECT_EQ(json.status, 0) << json.err;
    const Json object = Json::parse(json.out);
    EXPECT_EQ(object["signature"].text, signature);
    EXPECT_EQ(object["version"].text, version.name);
    EXPECT_EQ(object["countBits"].number, static_cast<long long>(version.layout.countBits()));
    EXPECT_EQ(object["alpha"].boolean, version.layout.alpha);
    EXPECT_EQ(object["sprites"].number, 5);
    EXPECT_EQ(object["empty"].number, 2);
    // Compared as text because file_size returns an unsigned integer while the JSON number is a
    // long long.
    EXPECT_EQ(std::to_string(object["bytes"].number), bytes);
  }
}

TEST_F(CliTest, InfoDetectsTheLayoutOfAnUnknownSignature) {
  // The signature is in no catalog entry, so count width and alpha must be worked out from the
  // file itself, and the version is reported as "unknown".
  const LayoutVersion stranger{"?", 0x12345678u, {true, true}};
  const std::string path = makeFile("unknown.spr", stranger, {1, 2, 0});
  const Json object = Json::parse(run({"info", "--json", path}).out);
  EXPECT_EQ(object["signature"].text, "12345678");
  EXPECT_EQ(object["version"].text, "unknown");
  EXPECT_EQ(object["countBits"].number, 32);
  EXPECT_TRUE(object["alpha"].boolean);
  EXPECT_EQ(object["sprites"].number, 3);
}

TEST_F(CliTest, AutoDetectTakesTheEntryWhoseLayoutReadsWhenASignatureIsShared) {
  // Both entries share one signature. The file is written with 32-bit counts, so only S32's layout
  // reads it, and auto detection must choose S32 even though S16 comes first.
  writeText(dir.file("shared.ini"),
            "[S16]\nSPRSignature=0BADF00D\nsprite32=0\n[S32]\nSPRSignature=0BADF00D\nsprite32=1\n");
  const std::string path = makeFile("shared.spr", {"?", 0x0BADF00Du, {true, false}}, {1, 2});
  // Calls runTool directly, bypassing run, so this catalog replaces the fixture's one. Here
  // --config and its value are given as separate words.
  const CliResult result =
      runTool(TESS_CLI_PATH, {"info", "--json", path, "--config", dir.file("shared.ini")},
              dir.path().string());
  ASSERT_EQ(result.status, 0) << result.err;
  const Json object = Json::parse(result.out);
  EXPECT_EQ(object["version"].text, "S32");
  EXPECT_EQ(object["countBits"].number, 32);
}

TEST_F(CliTest, ClientNamesTheVersionToReadAs) {
  const std::string path = makeFile("plain.spr", kVersions[0], {1, 2});
  // Read as 32-bit counts, the 16-bit file's table does not hold together.
  const CliResult wrong = run({"info", "--client", "10.98", path});
  EXPECT_EQ(wrong.status, 2);
  EXPECT_EQ(wrong.out, "");
  // The error starts with the path of the input that failed.
  EXPECT_NE(wrong.err.find(path + ": "), std::string::npos) << wrong.err;

  EXPECT_EQ(run({"info", "--client", "7.40", path}).status, 0);
  const CliResult unknown = run({"info", "--client", "9.99", path});
  EXPECT_EQ(unknown.status, 2);
  // An unknown version name is an error of its own, quoting the name.
  EXPECT_NE(unknown.err.find("no version \"9.99\""), std::string::npos) << unknown.err;
}

// ----- JSON answers

// Scripts read the answers as the README shows them: one compact line, keys in this order, text
// escaped as JSON wants it.
TEST_F(CliTest, JsonAnswersAreOneLineWithTheirKeysInOrder) {
  // File a holds patterns {1,0,1,2} and file b holds {1,2}. Diffing a against b gives sprite 2
  // changed (empty against pattern 2) and sprites 3 and 4 removed. Sprites 1 and 3 of a are both
  // pattern 1, so they form the one duplicate group.
  const std::string a = makeFile("a.spr", kVersions[0], {1, 0, 1, 2});
  const std::string b = makeFile("b.spr", kVersions[0], {1, 2});
  // Exact bytes: one line, keys in this order, no spaces, and catalogVersion next to version.
  EXPECT_EQ(run({"info", "--json", a}).out,
            "{\"signature\":\"41B9EA86\",\"version\":\"7.40\",\"catalogVersion\":\"7.40\","
            "\"countBits\":16,\"alpha\":false,\"sprites\":4,\"empty\":1,\"bytes\":" +
                std::to_string(fs::file_size(a)) + "}\n");
  EXPECT_EQ(run({"diff", "--json", a, b}).out,
            "{\"changed\":[2],\"added\":[],\"removed\":[3,4],\"sameSignature\":true,"
            "\"sameLayout\":true}\n");
  EXPECT_EQ(run({"duplicates", "--json", a}).out, "{\"groups\":[[1,3]]}\n");
  EXPECT_EQ(run({"duplicates", "--json", b}).out, "{\"groups\":[]}\n");

  // A folder not made yet holds no journals; its name comes back as it was given.
  const std::string folder = dir.file("a \"quoted\"\tname");
  std::string escaped;
  for (const char c : folder) {
    // Builds the expected escaped form. Backslashes are included because Windows paths contain
    // them, even though this name adds none of its own.
    escaped += c == '\\' ? "\\\\" : c == '"' ? "\\\"" : c == '\t' ? "\\t" : std::string(1, c);
  }
  // The folder is never created. Listing it still succeeds and gives an empty journal list.
  const CliResult listed = run({"recover", "list", "--json", "--folder", folder});
  EXPECT_EQ(listed.status, 0) << listed.err;
  EXPECT_EQ(listed.out, "{\"folder\":\"" + escaped + "\",\"journals\":[]}\n");
}

// A version that does not read the file is told the one that does, in the editor's words, and
// how to name it.
TEST_F(CliTest, AWrongClientIsToldTheVersionThatReadsTheFile) {
  // Each case pairs a file with a client that cannot read it, and gives the exact hint expected at
  // the end of the error.
  const struct {
    const char* name;
    LayoutVersion file;
    const char* client;
    std::string hint;
  } cases[] = {
      {"an entry", kVersions[0], "10.98",
       "This file reads as 7.40 (16-bit counts, without alpha). Choose that version with "
       "--client \"7.40\"."},
      {"an entry with alpha", kVersions[2], "7.40",
       "This file reads as A16 (16-bit counts, with alpha). Choose that version with "
       "--client \"A16\"."},
      {"a variant",
       {"?", kVersions[1].signature, {true, true}},
       "10.98",
       "This file reads as 10.98 (32-bit, alpha). Choose that version with "
       "--client \"10.98 (32-bit, alpha)\"."},
      {"a stranger",
       {"?", 0x12345678u, {true, true}},
       "7.40",
       "This file reads as Unknown (12345678) (32-bit counts, with alpha). Read it with "
       "--client auto."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = makeFile("wrong.spr", c.file, {1, 0, 2, 3, 4, 5, 6, 7, 8});
    // Both commands must fail the same way before doing any work of their own.
    for (const std::string command : {"info", "duplicates"}) {
      const CliResult wrong = run({command, "--client", c.client, path});
      EXPECT_EQ(wrong.status, 2);
      EXPECT_EQ(wrong.out, "");
      // The error is one line: the tool and path prefix, the reason, then ". " and the hint.
      EXPECT_TRUE(wrong.err.starts_with("tessaline-cli: " + path + ": ")) << wrong.err;
      EXPECT_TRUE(wrong.err.ends_with(". " + c.hint + "\n")) << wrong.err;
      EXPECT_EQ(std::count(wrong.err.begin(), wrong.err.end(), '\n'), 1) << wrong.err;
    }
    // verify lists what the wrong version makes of the records, then the hint.
    const CliResult verify = run({"verify", "--client", c.client, path});
    EXPECT_EQ(verify.status, 1);
    EXPECT_EQ(verify.err, "tessaline-cli: " + path + ": note: " + c.hint + "\n");
    // Following the hint reads the file.
    const std::string named = c.hint.substr(c.hint.find("--client ") + 9);
    const std::string client =
        named.front() == '"' ? named.substr(1, named.size() - 3) : std::string("auto");
    EXPECT_EQ(run({"info", "--client", client, path}).status, 0) << client;
  }
  // Auto detection, and a version that reads the file, give no hint.
  const std::string garbage = dir.file("garbage.spr");
  // With auto detection, a file no layout reads gets an error but no "reads as" hint.
  writeText(garbage, "not a sprite file at all, just some text that is long enough");
  EXPECT_EQ(run({"info", garbage}).err.find("reads as"), std::string::npos);
  const std::string plain = makeFile("plain.spr", kVersions[0], {1, 2});
  // A client that matches the file gives verify nothing to say on standard error.
  EXPECT_EQ(run({"verify", "--client", "7.40", plain}).err, "");
}

TEST_F(CliTest, VersionsListsTheCatalogAndAnUnknownVersionPointsAtIt) {
  const CliResult text = run({"versions"});
  EXPECT_EQ(text.status, 0) << text.err;
  // The catalog path comes first, then one line per entry with columns padded to line up and the
  // signature in uppercase hex.
  EXPECT_EQ(text.out, "catalog: " + dir.file("config.ini") +
                          "\n"
                          "7.40   41B9EA86  16-bit counts, without alpha\n"
                          "10.98  57BBD603  32-bit counts, without alpha\n"
                          "A16    A1A1A116  16-bit counts, with alpha\n"
                          "A32    A1A1A132  32-bit counts, with alpha\n");
  const CliResult json = run({"versions", "--json"});
  EXPECT_EQ(json.status, 0) << json.err;
  const Json object = Json::parse(json.out);
  EXPECT_EQ(object["catalog"].text, dir.file("config.ini"));
  const std::vector<Json>& listed = object["versions"].items;
  ASSERT_EQ(listed.size(), kVersions.size());
  for (std::size_t i = 0; i < kVersions.size(); ++i) {
    SCOPED_TRACE(kVersions[i].name);
    char signature[9];
    std::snprintf(signature, sizeof signature, "%08X", kVersions[i].signature);
    EXPECT_EQ(listed[i]["version"].text, kVersions[i].name);
    EXPECT_EQ(listed[i]["signature"].text, signature);
    EXPECT_EQ(listed[i]["countBits"].number,
              static_cast<long long>(kVersions[i].layout.countBits()));
    EXPECT_EQ(listed[i]["alpha"].boolean, kVersions[i].layout.alpha);
  }
  // An extra positional word is a usage error.
  EXPECT_EQ(run({"versions", "extra"}).status, 2);
  // The help text must list the versions subcommand with its option.
  EXPECT_NE(run({"--help"}).out.find("\n  versions [--json]"), std::string::npos);

  // Wherever a version is named, one the catalog lacks points at the list.
  const std::string path = makeFile("v.spr", kVersions[0], {1});
  // The same message is used for --client and --to. Under --client it is prefixed with the input
  // path. Under --to it has no path prefix, because the target version belongs to no file.
  const std::string unknown = "no version \"9.99\" in the catalog (see tessaline-cli versions)\n";
  EXPECT_EQ(run({"info", "--client", "9.99", path}).err, "tessaline-cli: " + path + ": " + unknown);
  EXPECT_EQ(run({"convert", path, dir.file("o.spr"), "--to", "9.99"}).err,
            "tessaline-cli: " + unknown);
  // Run again to check status and output, since the call above only looked at standard error.
  const CliResult bad = run({"convert", path, dir.file("o.spr"), "--to", "9.99"});
  EXPECT_EQ(bad.status, 2);
  EXPECT_EQ(bad.out, "");
}

// ----- trouble common to all subcommands

TEST_F(CliTest, MissingMalformedAndFolderInputsAreTroubleNamedOnOneLine) {
  // Four inputs that are not sprite files: one missing, one plain text, one only two bytes long,
  // and a folder named like a sprite file.
  const std::string garbage = dir.file("garbage.spr");
  writeText(garbage, "not a sprite file at all, just some text that is long enough");
  const std::string tiny = dir.file("tiny.spr");
  writeText(tiny, "ab");
  fs::create_directory(dir / "folder.spr");
  // Each of the three reading commands must report every bad input the same way.
  for (const std::string command : {"info", "duplicates", "verify"}) {
    for (const std::string& path :
         {dir.file("missing.spr"), garbage, tiny, dir.file("folder.spr")}) {
      SCOPED_TRACE(command + " " + path);
      const CliResult result = run({command, path});
      EXPECT_EQ(result.status, 2);
      EXPECT_EQ(result.out, "");
      const std::string prefix = "tessaline-cli: " + path + ": ";
      // One non-empty line: size greater than the prefix plus one means at least one character of
      // reason comes before the newline, and the only newline is the last character.
      EXPECT_TRUE(result.err.starts_with(prefix) && result.err.size() > prefix.size() + 1 &&
                  result.err.find('\n') == result.err.size() - 1)
          << result.err;
    }
  }
}

TEST_F(CliTest, UsageErrorsHelpAndVersion) {
  const std::string path = makeFile("u.spr", kVersions[0], {1});
  // Each command line here must be refused as usage. Among them are an empty command line, an
  // unknown subcommand, an extra path, an unknown option, a descending ID range "3-1", --columns
  // 0, --columns without --sheet, a missing --to value, and a value given to the --json flag.
  const std::vector<std::vector<std::string>> usage = {
      {},
      {"frobnicate", path},
      {"info"},
      {"info", path, path},
      {"info", "--bogus", path},
      {"convert", path, dir.file("o.spr")},
      {"convert", path, "--to"},
      {"export", path},
      {"export", path, dir.file("d"), dir.file("e"), "--sheet", "s.png"},
      {"export", path, dir.file("d"), "--columns", "3"},
      {"export", path, dir.file("d"), "--ids", "3-1"},
      {"export", path, "--sheet", dir.file("s.png"), "--columns", "0"},
      {"import", path},
      {"diff", path},
      {"info", "--json=yes", path},
  };
  for (const auto& words : usage) {
    SCOPED_TRACE(words.empty() ? "(nothing)" : words.front());
    const CliResult result = run(words);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "");
    // A usage error is one line on standard error, behind the tool's name.
    EXPECT_TRUE(std::regex_match(result.err, std::regex("tessaline-cli: [^\n]+\n"))) << result.err;
  }

  const CliResult help = run({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("usage: tessaline-cli"), std::string::npos);
  // --version wins even after a subcommand, and it exits with status 0.
  const CliResult version = run({"info", "--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, std::string("tessaline-cli ") + TESS_VERSION + "\n");
}

TEST_F(CliTest, AnUnreadableCatalogIsTrouble) {
  const std::string path = makeFile("c.spr", kVersions[0], {1});
  // A catalog entry without SPRSignature makes the catalog unreadable. The error must name the
  // catalog file rather than the sprite file.
  writeText(dir.file("bad.ini"), "[7.40]\nsprite32=0\n");
  const CliResult result =
      runTool(TESS_CLI_PATH, {"info", path, "--config", dir.file("bad.ini")}, dir.path().string());
  EXPECT_EQ(result.status, 2);
  EXPECT_NE(result.err.find(dir.file("bad.ini") + ": "), std::string::npos) << result.err;
}

TEST_F(CliTest, QuietLeavesOnlyErrors) {
  const std::string path = makeFile("q.spr", kVersions[0], {1, 1});
  // Two equal sprites give a duplicate group, so the status is still 1, but --quiet prints
  // nothing.
  const CliResult result = run({"duplicates", "--quiet", path});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "");
  // --quiet silences reports but not errors.
  EXPECT_EQ(run({"info", "--quiet", dir.file("none.spr")}).err,
            "tessaline-cli: " + dir.file("none.spr") + ": no such file\n");
}

// ----- verify

// A 16-bit file whose records are given byte for byte.
std::vector<unsigned char> handMadeFile(const std::vector<std::vector<unsigned char>>& records,
                                        std::uint16_t count) {
  // The header is the 7.40 entry's signature, low byte first, followed by a 16-bit sprite count,
  // low byte first. The count is a separate parameter so that it can disagree with the number of
  // records.
  std::vector<unsigned char> bytes = {0x86,
                                      0xEA,
                                      0xB9,
                                      0x41,
                                      static_cast<unsigned char>(count),
                                      static_cast<unsigned char>(count >> 8)};
  // Record bodies start after the header's 6 bytes and one 4-byte offset per record. For the six
  // records of the verify test that is 6 + 24 = 30.
  std::size_t offset = 6 + 4 * records.size();
  std::vector<unsigned char> body;
  for (const auto& record : records) {
    // An empty record gets offset 0, which is how the file marks a sprite with no record. Its body
    // adds no bytes.
    const std::size_t at = record.empty() ? 0 : offset + body.size();
    // Offsets are written as four bytes, low byte first.
    for (int b = 0; b < 4; ++b) bytes.push_back(static_cast<unsigned char>(at >> (8 * b)));
    body.insert(body.end(), record.begin(), record.end());
  }
  bytes.insert(bytes.end(), body.begin(), body.end());
  return bytes;
}

TEST_F(CliTest, VerifyReportsEveryBadRecordWithItsId) {
  // The records give IDs 1 to 6 in this order. ID 3 is an empty record, and IDs 1 and 4 are the
  // good record, so exactly three problems are expected: 2, 5 and 6.
  const std::vector<unsigned char> good = {0xFF, 0x00, 0xFF, 7, 0, 2, 0, 1, 0, 9, 9, 9};
  const std::vector<unsigned char> tooManyPixels = {0xFF, 0x00, 0xFF, 7, 0, 0xFF, 3, 2, 0, 1, 2, 3};
  const std::vector<unsigned char> pastItsEnd = {0xFF, 0x00, 0xFF, 0x40, 0, 0, 0, 1, 0};
  const std::vector<unsigned char> shortPixels = {0xFF, 0x00, 0xFF, 4, 0, 0, 0, 9, 0};
  const std::string path = dir.file("broken.spr");
  writeBytes(path, handMadeFile({good, tooManyPixels, {}, good, pastItsEnd, shortPixels}, 6));

  // --client pins the 16-bit layout, so verify checks records in the layout the file was built
  // for.
  const CliResult result = run({"verify", path, "--client", "7.40"});
  EXPECT_EQ(result.status, 1) << result.err;
  // Each problem line names the file and the sprite ID. All of them go to standard output, with
  // nothing on standard error.
  EXPECT_NE(result.out.find(path + ": sprite 2: its runs cover more than 1024 pixels"),
            std::string::npos)
      << result.out;
  EXPECT_NE(result.out.find(path + ": sprite 5: its record runs past the end of the file"),
            std::string::npos)
      << result.out;
  EXPECT_NE(result.out.find(path + ": sprite 6: its pixels run past the end of the file"),
            std::string::npos)
      << result.out;
  EXPECT_EQ(result.out.find("sprite 1:"), std::string::npos);
  EXPECT_EQ(result.out.find("sprite 3:"), std::string::npos);
  EXPECT_EQ(result.out.find("sprite 4:"), std::string::npos);
  // The summary counts problems, not checked sprites.
  EXPECT_NE(result.out.find(path + ": 3 problems\n"), std::string::npos) << result.out;
  EXPECT_EQ(result.err, "");
}

TEST_F(CliTest, VerifyFindsNoProblemsInWhatTheEditorWrites) {
  // Auto detection is used for every layout. Empty and cleared sprites must not count as problems.
  for (const LayoutVersion& version : kVersions) {
    SCOPED_TRACE(version.name);
    const std::string path = makeFile("v.spr", version, {1, 0, 2, -3});
    const CliResult result = run({"verify", path});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, path + ": no problems\n");
  }
}

TEST_F(CliTest, VerifyCountsAZeroCountAndATableOutsideTheFileAsProblems) {
  const std::string zero = dir.file("zero.spr");
  // A header with a zero count and no offset table.
  writeBytes(zero, {0x86, 0xEA, 0xB9, 0x41, 0, 0});
  const CliResult none = run({"verify", zero});
  EXPECT_EQ(none.status, 1);
  EXPECT_NE(none.out.find("sprite count is 0"), std::string::npos) << none.out;

  const std::string huge = dir.file("huge.spr");
  // The count claims 65535 sprites, but the file has room for only one offset, which is zero and
  // so marks an empty sprite. IDs 2 to 65535 are reported as one range.
  writeBytes(huge, {0x86, 0xEA, 0xB9, 0x41, 0xFF, 0xFF, 0, 0, 0, 0});
  const CliResult table = run({"verify", huge, "--client", "7.40"});
  EXPECT_EQ(table.status, 1);
  EXPECT_NE(table.out.find("sprites 2-65535: the offset table runs past the end of the file"),
            std::string::npos)
      << table.out;
}

// ----- convert

TEST_F(CliTest, ConvertWritesWhatTheEditorsSaveWritesBetweenEveryTwoLayouts) {
  // All 16 pairs, including converting a layout to itself.
  for (const LayoutVersion& from : kVersions) {
    const std::string in =
        makeFile(std::string("in-") + from.name + ".spr", from, {1, 0, 2, -3, 4});
    const auto original = readBytes(in);
    for (const LayoutVersion& to : kVersions) {
      SCOPED_TRACE(std::string(from.name) + " to " + to.name);
      const std::string out = dir.file(std::string("out-") + to.name + ".spr");
      // --force is needed because each target name is reused by every source layout.
      const CliResult result = run({"convert", in, out, "--to", to.name, "--force"});
      ASSERT_EQ(result.status, 0) << result.err;

      // The editor's own Open and Save, as the window runs them.
      TEditorCore editor(host);
      // Builds the version description the editor's Open and Save take, from a catalog row.
      const auto version = [](const LayoutVersion& v) {
        return TVersionInfo{static_cast<std::int32_t>(v.signature), v.name, v.layout.sprite32,
                            v.layout.alpha};
      };
      ASSERT_TRUE(editor.openFile(in, version(from)));
      const std::string expected = dir.file("expected.spr");
      ASSERT_TRUE(editor.saveFile(expected, version(to)));
      // The tool's output must match the editor's save of the same input byte for byte.
      EXPECT_EQ(readBytes(out), readBytes(expected));
      // Converting never touches its input.
      EXPECT_EQ(readBytes(in), original);
    }
  }
}

TEST_F(CliTest, ConvertReplacesAnExistingFileOnlyWithForceAndNeverItsInput) {
  const std::string in = makeFile("in.spr", kVersions[0], {1, 2});
  const std::string out = dir.file("out.spr");
  writeText(out, "keep me");
  // The output exists and --force is missing, so the existing file keeps its bytes.
  const CliResult refused = run({"convert", in, out, "--to", "10.98"});
  EXPECT_EQ(refused.status, 2);
  EXPECT_NE(refused.err.find(out + ": already exists"), std::string::npos) << refused.err;
  EXPECT_EQ(readBytes(out), std::vector<unsigned char>({'k', 'e', 'e', 'p', ' ', 'm', 'e'}));

  EXPECT_EQ(run({"convert", in, out, "--to", "10.98", "--force"}).status, 0);
  EXPECT_EQ(load(out, {true, false})->Sprites.size(), 2u);

  const auto original = readBytes(in);
  // Writing over the input is refused even with --force, and the input keeps its bytes.
  const CliResult self = run({"convert", in, in, "--to", "10.98", "--force"});
  EXPECT_EQ(self.status, 2);
  EXPECT_EQ(readBytes(in), original);

  // A missing parent folder is not created for convert. The error names the output path.
  const CliResult noFolder = run({"convert", in, dir.file("nowhere/out.spr"), "--to", "7.40"});
  EXPECT_EQ(noFolder.status, 2);
  EXPECT_NE(noFolder.err.find(dir.file("nowhere/out.spr") + ": "), std::string::npos);
}

TEST_F(CliTest, ConvertRefusesMoreThan65500SpritesForSixteenBitCounts) {
  // 65501 empty sprites in a file with 32-bit counts. That is one more than the 65500 the tool
  // allows for 16-bit counts.
  const std::string in = makeFile("big.spr", kVersions[1], std::vector<int>(65501, 0));
  const std::string out = dir.file("small.spr");
  const CliResult result = run({"convert", in, out, "--to", "7.40"});
  EXPECT_EQ(result.status, 2);
  EXPECT_NE(result.err.find("65500"), std::string::npos) << result.err;
  // The refusal comes before anything is written.
  EXPECT_FALSE(fs::exists(out));
  // The same file converts to a layout with 32-bit counts.
  EXPECT_EQ(run({"convert", in, out, "--to", "A32"}).status, 0);
}

// ----- export

TEST_F(CliTest, ExportWritesTheEditorsPngsAndSkipsEmptySprites) {
  for (const LayoutVersion& version : kVersions) {
    SCOPED_TRACE(version.name);
    // Sprites 2 (empty) and 4 (cleared) give no PNG, so only 1, 3 and 5 are expected.
    const std::string path = makeFile("e.spr", version, {1, 0, 2, -3, 4});
    const fs::path out = dir / (std::string("png-") + version.name);
    const CliResult result = run({"export", path, out.string()});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(TempDir::entriesOf(out), (std::vector<std::string>{"1.png", "3.png", "5.png"}));

    const auto file = load(path, version.layout);
    for (const int id : {1, 3, 5}) {
      const std::string expected = dir.file("expected.png");
      // The expected PNG comes from the editor's writer applied to the loaded image, so the bytes
      // must match exactly.
      savePngFile(*file->GetSpriteByID(id)->image(), expected);
      EXPECT_EQ(readBytes((out / (std::to_string(id) + ".png")).string()), readBytes(expected));
    }
  }
}

TEST_F(CliTest, ExportTakesAnIdListAndRefusesIdsTheFileLacks) {
  const std::string path = makeFile("ids.spr", kVersions[0], {1, 2, 3, 4, 5, 6});
  const fs::path out = dir / "some";
  // "5-" is open ended and runs to the last ID, 6.
  ASSERT_EQ(run({"export", path, out.string(), "--ids", "2-3,5-"}).status, 0);
  EXPECT_EQ(TempDir::entriesOf(out),
            (std::vector<std::string>{"2.png", "3.png", "5.png", "6.png"}));

  // IDs 7 to 9 are beyond the six sprites. The first missing ID is named, and the output folder is
  // not created, so the IDs are checked before anything is written.
  const CliResult beyond = run({"export", path, (dir / "none").string(), "--ids", "4,7-9"});
  EXPECT_EQ(beyond.status, 2);
  EXPECT_NE(beyond.err.find("ID 7"), std::string::npos) << beyond.err;
  EXPECT_FALSE(fs::exists(dir / "none"));
}

TEST_F(CliTest, ExportReplacesNoFileWithoutForce) {
  const std::string path = makeFile("f.spr", kVersions[0], {1, 2, 3});
  const fs::path out = dir / "pngs";
  // One file name is already taken before the export.
  fs::create_directory(out);
  writeText((out / "3.png").string(), "mine");
  const CliResult refused = run({"export", path, out.string()});
  EXPECT_EQ(refused.status, 2);
  EXPECT_NE(refused.err.find("3.png: already exists"), std::string::npos) << refused.err;
  // Nothing at all was written, not even the files that were free.
  EXPECT_EQ(TempDir::entriesOf(out), std::vector<std::string>{"3.png"});
  EXPECT_EQ(readBytes((out / "3.png").string()), std::vector<unsigned char>({'m', 'i', 'n', 'e'}));

  // With --force the taken file is replaced and the rest are written.
  EXPECT_EQ(run({"export", path, out.string(), "--force"}).status, 0);
  EXPECT_EQ(TempDir::entriesOf(out), (std::vector<std::string>{"1.png", "2.png", "3.png"}));
}

TEST_F(CliTest, ExportSheetAssemblesTheSelectedSpritesInIdOrder) {
  // An A16 file with seven sprites, where sprite 2 is empty and sprite 4 is cleared.
  const std::string path = makeFile("sheet.spr", kVersions[2], {1, 0, 2, -3, 4, 5, 6});
  const auto file = load(path, kVersions[2].layout);
  const auto expectSheet = [&](const std::vector<std::int32_t>& ids, int columns,
                               const std::string& sheet) {
    // Builds the expected sheet the way the tool must: a null tile for a cleared sprite, and the
    // image pointer otherwise.
    std::vector<const TBitmap32*> tiles;
    // Owns the images while tiles holds raw pointers to them, so the pointers stay valid until the
    // sheet is assembled.
    std::vector<std::shared_ptr<const TBitmap32>> held;
    for (const std::int32_t id : ids) {
      const TSprite* const sprite = file->GetSpriteByID(id);
      held.push_back(sprite->isDUmmy ? nullptr : sprite->image());
      tiles.push_back(held.back().get());
    }
    const auto png = bitmapToPng(assembleSheet(tiles, columns));
    ASSERT_TRUE(png);
    EXPECT_EQ(readBytes(sheet), std::vector<unsigned char>(png->begin(), png->end()));
  };

  const std::string all = dir.file("all.png");
  ASSERT_EQ(run({"export", path, "--sheet", all}).status, 0);
  // With no --columns, the column count comes from defaultSheetColumns for the number of tiles.
  expectSheet({1, 2, 3, 4, 5, 6, 7}, defaultSheetColumns(7), all);

  const std::string some = dir.file("some.png");
  // The ranges are given out of order but the tiles come out sorted by ID: 2, 3, 4, 6, 7.
  ASSERT_EQ(run({"export", path, "--sheet", some, "--columns", "2", "--ids", "6-,2-4"}).status, 0);
  expectSheet({2, 3, 4, 6, 7}, 2, some);

  // An existing sheet is refused without --force.
  const CliResult again = run({"export", path, "--sheet", some});
  EXPECT_EQ(again.status, 2);
  EXPECT_NE(again.err.find(some + ": already exists"), std::string::npos);

  // With DIR, a relative OUT.png goes into that folder, which is made when needed; an absolute
  // one stays where it names.
  const std::string folder = dir.file("sheets");
  ASSERT_EQ(run({"export", path, folder, "--sheet", "first.png", "--ids", "1"}).status, 0);
  expectSheet({1}, 1, (fs::path(folder) / "first.png").string());
  const std::string elsewhere = dir.file("elsewhere.png");
  ASSERT_EQ(run({"export", path, folder, "--sheet", elsewhere, "--ids", "2"}).status, 0);
  expectSheet({2}, 1, elsewhere);
  writeText(dir.file("plain"), "x");
  // A DIR that names an ordinary file is refused.
  EXPECT_EQ(run({"export", path, dir.file("plain"), "--sheet", "s.png"}).status, 2);
}

// ----- import

// An image's partly transparent pixel keeps its own colour and alpha in a file with alpha, and
// comes in composited over white, then stored opaque, in a file without.
TEST_F(CliTest, ImportKeepsTheImagesAlphaOnlyWhereTheFileHasAlpha) {
  TBitmap32 picture;
  picture.SetSizeAndFill(32, 32, clTransparentWhite32);
  // A half-transparent pixel; the alpha check on pixel 2 below shows the alpha sits in the top
  // byte.
  picture.FBits()[0] = 0x80102030u;
  // An opaque pixel that must come through unchanged in both layouts.
  picture.FBits()[1] = 0xFF010203u;
  savePngFile(picture, dir.file("half.png"));
  const struct {
    const LayoutVersion& version;
    TColor32 half;
  } table[] = {
      {kVersions[1], 0xFF878F97u},
      {kVersions[3], 0x80102030u},
  };
  for (const auto& row : table) {
    SCOPED_TRACE(row.version.name);
    const std::string path =
        makeFile(std::string("a-") + row.version.name + ".spr", row.version, {1});
    // Imports into the input itself, which needs --force, so the new sprite is appended as the
    // file's second sprite.
    ASSERT_EQ(run({"import", path, dir.file("half.png"), "--force"}).status, 0);
    const auto file = load(path, row.version.layout);
    ASSERT_EQ(file->Sprites.size(), 2u);
    const TColor32* pixels = file->Sprites[1]->image()->FBits();
    EXPECT_EQ(pixels[0], row.half);
    EXPECT_EQ(pixels[1], 0xFF010203u);
    // Transparent pixels stay transparent whatever colour they carry.
    EXPECT_EQ(pixels[2] >> 24, 0u);
  }
}

TEST_F(CliTest, ImportAppendsImagesFittedAsAddDoes) {
  const std::string path = makeFile("imp.spr", kVersions[0], {1, 2});
  // A picture larger than a sprite: Add keeps its top-left corner.
  TBitmap32 picture;
  // A 40x20 picture: wider and shorter than a 32x32 sprite.
  picture.SetSizeAndFill(40, 20, PackColor32(1, 2, 3, 255));
  picture.FBits()[0] = clTransparentWhite32;
  const std::string image = dir.file("pic.png");
  savePngFile(picture, image);

  const std::string out = dir.file("imported.spr");
  // Without --fit a picture of another size is refused by its size, and nothing is written.
  const CliResult refused = run({"import", path, image, "--out", out});
  EXPECT_EQ(refused.status, 2);
  EXPECT_NE(refused.err.find("pic.png: is 40x20, not 32x32; give --fit"), std::string::npos)
      << refused.err;
  EXPECT_FALSE(fs::exists(out));

  // Importing the same picture twice appends two sprites after the existing two, hence IDs 3-4.
  const CliResult result = run({"import", path, image, image, "--fit", "--out", out});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, out + ": 2 sprites added, IDs 3-4\n");
  const std::string single = dir.file("single.spr");
  const CliResult one = run({"import", path, image, "--fit", "--out", single});
  ASSERT_EQ(one.status, 0) << one.err;
  // The report uses singular wording for one sprite.
  EXPECT_EQ(one.out, single + ": 1 sprite added, ID 3\n");
  // The note on standard error says how the picture was fitted.
  EXPECT_NE(result.err.find("note: pic.png is 40x20: cut and padded to 32x32 with black"),
            std::string::npos)
      << result.err;
  const auto file = load(out, kVersions[0].layout);
  ASSERT_EQ(file->Sprites.size(), 4u);
  // The output keeps the input's signature.
  EXPECT_EQ(file->signature, static_cast<std::int32_t>(kVersions[0].signature));

  TBitmap32 decoded;
  ASSERT_TRUE(loadPngFile(decoded, image));
  // fitToSprite is the expected fitting, so the tool must fit exactly as it does.
  const auto fitted = fitToSprite(decoded);
  for (const int id : {3, 4}) {
    const TBitmap32& got = *file->GetSpriteByID(id)->image();
    for (std::size_t i = 0; i < 1024; ++i) {
      // A transparent pixel keeps no colour in the file.
      const TColor32 want =
          AlphaOf(fitted->FBits()[i]) == 0 ? clTransparentWhite32 : fitted->FBits()[i];
      ASSERT_EQ(got.FBits()[i], want) << "sprite " << id << " pixel " << i;
    }
  }
  // The input is untouched.
  EXPECT_EQ(load(path, kVersions[0].layout)->Sprites.size(), 2u);
}

TEST_F(CliTest, ImportCutsSheetsIntoTilesLeftToRightTopToBottom) {
  // An A32 file with one sprite. The three tiles on a two-column sheet fill three of four cells,
  // leaving the fourth wholly transparent.
  const std::string path = makeFile("cut.spr", kVersions[3], {1});
  const auto a = patternImage(5);
  const auto b = patternImage(6);
  const auto c = patternImage(7);
  const TBitmap32* const tiles[] = {a.get(), b.get(), c.get()};
  const std::string image = dir.file("sheet.png");
  savePngFile(assembleSheet(tiles, 2), image);

  const std::string kept = dir.file("kept.spr");
  // --keep-empty adds all four cells: 1 + 4 = 5 sprites.
  ASSERT_EQ(run({"import", path, image, "--sheet", "--keep-empty", "--out", kept}).status, 0);
  // By default the wholly transparent fourth cell is left out, as the editor's import does.
  const CliResult skipping = run({"import", path, image, "--sheet", "--force"});
  ASSERT_EQ(skipping.status, 0) << skipping.err;
  EXPECT_NE(skipping.err.find("note: 1 fully transparent tile left out"), std::string::npos)
      << skipping.err;
  EXPECT_EQ(load(path, kVersions[3].layout)->Sprites.size(), 4u);
  const auto file = load(kept, kVersions[3].layout);
  ASSERT_EQ(file->Sprites.size(), 5u);
  // The tiles as the editor's reader sees the sheet for a file with alpha.
  TBitmap32 decoded;
  // Keep alpha, because the target file has alpha.
  ASSERT_TRUE(loadPngFile(decoded, image, ImportAlpha::Keep));
  const auto expected = cutSheet(decoded, false);
  ASSERT_EQ(expected.size(), 4u);
  for (int k = 0; k < 3; ++k) {
    // Imported tiles start at ID 2, because sprite 1 was already in the file.
    const TColor32* got = file->GetSpriteByID(k + 2)->image()->FBits();
    const auto [at, want] = std::mismatch(got, got + 1024, expected[k]->FBits());
    EXPECT_EQ(at, got + 1024) << "tile " << k << " pixel " << (at - got) << ": " << std::hex << *at
                              << " instead of " << *want;
  }
  // The tiles are in sheet order: the second differs from the first where their patterns do.
  EXPECT_FALSE(std::equal(expected[0]->FBits(), expected[0]->FBits() + 1024, expected[1]->FBits()));
  EXPECT_EQ(expected[2]->FBits()[0], c->FBits()[0]);
  // Pixel 33's partial alpha survives import into a file with alpha.
  EXPECT_EQ(file->GetSpriteByID(2)->image()->FBits()[33], a->FBits()[33]);
  // With --keep-empty the fourth cell of the 2x2 sheet, wholly transparent, comes in too.
  EXPECT_TRUE(file->GetSpriteByID(5)->isDUmmy);

  TBitmap32 odd;
  // A width of 40 is not a whole number of 32-pixel tiles, so the sheet is refused and its size is
  // named.
  odd.SetSizeAndFill(40, 32, clOpaqueBlack32);
  savePngFile(odd, dir.file("odd.png"));
  const CliResult refused = run({"import", path, dir.file("odd.png"), "--sheet", "--force"});
  EXPECT_EQ(refused.status, 2);
  EXPECT_NE(refused.err.find("odd.png: 40x32"), std::string::npos) << refused.err;
}

TEST_F(CliTest, ImportWritesItsInputOnlyWithForceAndNothingOnABadImage) {
  const std::string path = makeFile("keep.spr", kVersions[1], {1});
  const auto original = readBytes(path);
  TBitmap32 picture;
  picture.SetSizeAndFill(32, 32, clOpaqueBlack32);
  savePngFile(picture, dir.file("p.png"));
  writeText(dir.file("broken.png"), "not a png");
  writeText(dir.file("notes.txt"), "text");

  // Writing into the input without --force is refused.
  EXPECT_EQ(run({"import", path, dir.file("p.png")}).status, 2);
  // One broken image among good ones fails the whole import.
  EXPECT_EQ(run({"import", path, dir.file("p.png"), dir.file("broken.png"), "--force"}).status, 2);
  // A file that is not a PNG is refused.
  EXPECT_EQ(run({"import", path, dir.file("notes.txt"), "--force"}).status, 2);
  writeText(dir.file("taken.spr"), "taken");
  // An existing --out file is refused without --force.
  EXPECT_EQ(run({"import", path, dir.file("p.png"), "--out", dir.file("taken.spr")}).status, 2);
  // None of the refused imports touched the input.
  EXPECT_EQ(readBytes(path), original);

  EXPECT_EQ(run({"import", path, dir.file("p.png"), "--force"}).status, 0);
  EXPECT_EQ(load(path, kVersions[1].layout)->Sprites.size(), 2u);
}

// ----- diff

TEST_F(CliTest, DiffListsChangedAddedAndRemovedSprites) {
  const std::string a = makeFile("a.spr", kVersions[0], {1, 2, 3, -4, 5, 0});
  // Sprite 4 is cleared in A and empty in B: no difference. The layouts differ; pixels count.
  const std::string b = makeFile("b.spr", kVersions[1], {1, 7, 3, 0, 8, 0, 9, 9});
  const CliResult text = run({"diff", a, b});
  EXPECT_EQ(text.status, 1) << text.err;
  // Text output folds consecutive IDs into ranges such as "7-8".
  EXPECT_EQ(text.out, "changed: 2,5\nadded: 7-8\n");

  // With the files swapped, the extra sprites are reported as removed rather than added.
  const CliResult json = run({"diff", "--json", b, a});
  EXPECT_EQ(json.status, 1);
  const Json object = Json::parse(json.out);
  // The JSON form lists every ID instead of ranges.
  EXPECT_EQ(object["changed"].numbers(), (std::vector<long long>{2, 5}));
  EXPECT_EQ(object["added"].numbers(), std::vector<long long>{});
  EXPECT_EQ(object["removed"].numbers(), (std::vector<long long>{7, 8}));

  const CliResult same = run({"diff", a, a});
  EXPECT_EQ(same.status, 0);
  EXPECT_EQ(same.out, "no differences\n");
  // A missing second file is trouble, not a difference.
  EXPECT_EQ(run({"diff", a, dir.file("missing.spr")}).status, 2);
}

// ----- duplicates

TEST_F(CliTest, DuplicatesGroupsEqualImages) {
  // Patterns 1 and 2 repeat. The cleared sprite 6 hides pattern 1 but is not grouped, and the
  // empty sprites 4 and 9 form no group.
  const std::string path = makeFile("dup.spr", kVersions[2], {1, 2, 1, 0, 2, -1, 3, 1, 0});
  const CliResult text = run({"duplicates", path});
  EXPECT_EQ(text.status, 1);
  // One group per line, IDs ascending, with groups ordered by their first ID.
  EXPECT_EQ(text.out, "1,3,8\n2,5\n");
  const Json object = Json::parse(run({"duplicates", "--json", path}).out);
  ASSERT_EQ(object["groups"].items.size(), 2u);
  EXPECT_EQ(object["groups"].items[0].numbers(), (std::vector<long long>{1, 3, 8}));
  EXPECT_EQ(object["groups"].items[1].numbers(), (std::vector<long long>{2, 5}));

  // The two empty sprites are not duplicates of each other, so the status is 0.
  const std::string unique = makeFile("unique.spr", kVersions[2], {1, 2, 0, 0});
  const CliResult none = run({"duplicates", "--json", unique});
  EXPECT_EQ(none.status, 0);
  EXPECT_EQ(Json::parse(none.out)["groups"].items.size(), 0u);
}

// ----- known signatures stored in another layout

// Custom clients keep a version's signature and change its layout: auto detection reads such a
// file in the one layout that holds together, named after the version and the layout, and
// every subcommand works on it.
TEST_F(CliTest, AKnownSignatureInAnotherLayoutIsReadAsAVariantOfItsVersion) {
  // Each case keeps a catalog entry's signature with a layout other than that entry's own. The
  // name is what the tool must call the variant.
  const struct {
    std::size_t entry;
    TSprLayout layout;
    const char* name;
  } cases[] = {
      {1, {true, true}, "10.98 (32-bit, alpha)"},
      {1, {false, false}, "10.98 (16-bit, no alpha)"},
      {1, {false, true}, "10.98 (16-bit, alpha)"},
      {0, {true, false}, "7.40 (32-bit, no alpha)"},
      {0, {false, true}, "7.40 (16-bit, alpha)"},
      {0, {true, true}, "7.40 (32-bit, alpha)"},
      {3, {false, false}, "A32 (16-bit, no alpha)"},
      {3, {true, false}, "A32 (32-bit, no alpha)"},
      {3, {false, true}, "A32 (16-bit, alpha)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const LayoutVersion& entry = kVersions[c.entry];
    // The file carries the entry's signature with the case's layout, so auto detection must find
    // the layout on its own.
    const std::string path = makeFile("variant.spr", {"?", entry.signature, c.layout}, {1, 0, 2});

    const CliResult info = run({"info", "--json", path});
    ASSERT_EQ(info.status, 0) << info.err;
    const Json object = Json::parse(info.out);
    EXPECT_EQ(object["version"].text, c.name);
    // catalogVersion still names the entry whose signature matched.
    EXPECT_EQ(object["catalogVersion"].text, entry.name);
    EXPECT_EQ(object["countBits"].number, static_cast<long long>(c.layout.countBits()));
    EXPECT_EQ(object["alpha"].boolean, c.layout.alpha);
    EXPECT_EQ(run({"verify", path}).status, 0);

    // Export gives the pictures the file holds.
    const fs::path pngs = dir / "variant-pngs";
    // The folder is emptied on each pass because export refuses existing PNGs without --force.
    fs::remove_all(pngs);
    ASSERT_EQ(run({"export", path, pngs.string()}).status, 0);
    const auto original = load(path, c.layout);
    TBitmap32 exported;
    // Keep alpha so the half-transparent pixel is compared as stored.
    ASSERT_TRUE(loadPngFile(exported, (pngs / "3.png").string(), ImportAlpha::Keep));
    EXPECT_TRUE(std::equal(exported.FBits(), exported.FBits() + 1024,
                           original->GetSpriteByID(3)->image()->FBits()));

    // Converting to the variant by its name keeps every byte; to the entry, the entry's layout.
    const std::string same = dir.file("same.spr");
    // The variant's own name as the target gives back the same bytes.
    ASSERT_EQ(run({"convert", path, same, "--to", c.name, "--force"}).status, 0);
    EXPECT_EQ(readBytes(same), readBytes(path));
    const std::string converted = dir.file("converted.spr");
    const CliResult toEntry = run({"convert", path, converted, "--to", entry.name, "--force"});
    ASSERT_EQ(toEntry.status, 0) << toEntry.err;
    const CliResult back = run({"info", "--json", converted});
    EXPECT_EQ(Json::parse(back.out)["version"].text, entry.name);
    // Nothing is lost but partial alpha, where the entry stores none.
    const bool keepsAlpha = !c.layout.alpha || entry.layout.alpha;
    EXPECT_EQ(run({"diff", path, converted}).status, keepsAlpha ? 0 : 1);
  }
}

TEST_F(CliTest, ConvertToALayoutWithoutAlphaCountsThePixelsMadeOpaque) {
  // Pattern 1 holds one half-transparent pixel per sprite; a cleared sprite keeps its hidden one.
  const std::string path = makeFile("alpha.spr", kVersions[3], {1, 2, 0});
  const CliResult result = run({"convert", path, dir.file("plain.spr"), "--to", "10.98"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_NE(
      result.err.find("note: 2 partly transparent pixels in 2 sprites become opaque in 10.98"),
      std::string::npos)
      << result.err;
  // Between layouts with alpha, and with --quiet, nothing is said.
  EXPECT_EQ(run({"convert", path, dir.file("a16.spr"), "--to", "A16"}).err, "");
  // 7.40 has no alpha, but --quiet silences the note.
  EXPECT_EQ(run({"convert", path, dir.file("q.spr"), "--to", "7.40", "--quiet"}).err, "");
}

TEST_F(CliTest, DiffNotesAnotherSignatureOrLayoutWhenTheSpritesAreEqual) {
  // The same sprites under different signatures and layouts: the status is 0, and the differences
  // are only noted on standard error.
  const std::string a = makeFile("a.spr", kVersions[0], {1, 2});
  const std::string b = makeFile("b.spr", kVersions[1], {1, 2});
  const CliResult text = run({"diff", a, b});
  EXPECT_EQ(text.status, 0) << text.err;
  EXPECT_EQ(text.out, "no differences\n");
  EXPECT_NE(text.err.find("note: the signatures differ: 41B9EA86 and 57BBD603"), std::string::npos)
      << text.err;
  EXPECT_NE(text.err.find("note: the layouts differ: 16-bit counts, without alpha and 32-bit "
                          "counts, without alpha"),
            std::string::npos)
      << text.err;
  // The JSON form reports both differences as false flags.
  const Json json = Json::parse(run({"diff", "--json", a, b}).out);
  EXPECT_FALSE(json["sameSignature"].boolean);
  EXPECT_FALSE(json["sameLayout"].boolean);
  // Diffing a file with itself gives no notes.
  const CliResult same = run({"diff", a, a});
  EXPECT_EQ(same.err, "");
}

}  // namespace
}  // namespace tess::testing
