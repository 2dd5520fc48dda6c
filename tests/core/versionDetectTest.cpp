/*
 * Tests how a sprite file's layout (16- or 32-bit counts, with or without alpha) is detected and
 * matched to a catalog of versions. Files come from two sources: writeFile saves three real
 * sprites through TSpriteFile, and writeBytes writes hand-built bytes for empty, broken or
 * truncated cases. probeSprFile reads the whole file and sampleReads checks only a sample, and the
 * tests hold each to the same answer per layout. detectCatalogVersion and versionThatReads build
 * on both: they prefer the first catalog entry whose signature and layout read the file, and
 * otherwise name a variant after that signature's first entry or an unknown version. The naming
 * helpers and an editor-core open and save round trip are checked last.
 */
#include "core/versionDetect.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/editorCore.h"
#include "sprite/SprBytes.h"
#include "support/FakeHost.h"
#include "support/TempDir.h"

namespace tess {
namespace {

using testing::FakeHost;
using testing::SprBytes;
using testing::TempDir;

// kShared is the signature of three catalog entries, kOther of one and kStranger of none.
constexpr std::int32_t kShared = 0x4A11CE55;
constexpr std::int32_t kOther = 0x0BADF00D;
// The cast keeps the bit pattern of an unsigned literal too large for int32, so signatureHex later
// shows it as C0FFEE01.
constexpr std::int32_t kStranger = static_cast<std::int32_t>(0xC0FFEE01u);

std::string nameOf(TSprLayout layout) { return describeLayout(layout); }

// Two sprites with runs, one empty: enough for only its own layout to read it.
std::string writeFile(const TempDir& dir, const std::string& name, std::int32_t signature,
                      TSprLayout layout) {
  FakeHost host;
  TSpriteFile file(host);
  for (int k = 0; k < 3; ++k) {
    auto sprite = std::make_unique<TSprite>();
    sprite->setID(k + 1);
    // Sprite 2 (k == 1) gets no image and stays empty; sprites 1 and 3 get 32x32 images whose runs
    // tell the layouts apart.
    if (k != 1) {
      sprite->isDUmmy = false;
      sprite->setImage(std::make_unique<TBitmap32>());
      sprite->editImage()->SetSize(32, 32);
      // 1024 is 32 * 32 pixels. Two of every five pixels get half alpha and the rest stay 0, which
      // makes runs. For k = 0, pixels 0 and 1 are 0x80000000 and 0x80000001, and pixels 2 to 4 are
      // 0.
      for (int i = 0; i < 1024; ++i) {
        sprite->editImage()->FBits()[i] =
            (i + k) % 5 < 2 ? 0x80000000u + static_cast<TColor32>(i) : 0u;
      }
    }
    file.Sprites.push_back(std::move(sprite));
  }
  const std::string path = dir.file(name);
  // EXPECT rather than ASSERT, because the helper must return a string; a failed save is recorded
  // and the path is still returned.
  EXPECT_TRUE(file.save(path, signature, layout));
  return path;
}

// Writes raw bytes for files the saver cannot produce.
std::string writeBytes(const TempDir& dir, const std::string& name, const SprBytes& bytes) {
  const std::string path = dir.file(name);
  testing::writeBytes(path, bytes);
  return path;
}

// Each test gets a fresh TempDir. Catalog order matters, because detection takes the first entry
// that matches.
class VersionDetect : public ::testing::Test {
 protected:
  TempDir dir;
  // Two versions share a signature and differ in layout; the plain one stands first.
  const std::vector<TVersionInfo> versions = {
      {kShared, "plain", false, false},
      {kOther, "other", true, true},
      {kShared, "wide alpha", true, true},
      {kShared, "wide alpha again", true, true},
  };
};

// kStranger is in no catalog entry, so only layout detection is exercised here, not catalog
// lookup.
TEST_F(VersionDetect, EachLayoutIsTheOnlyOneThatReadsItsOwnFile) {
  for (const TSprLayout layout : kSprLayouts) {
    SCOPED_TRACE(nameOf(layout));
    const std::string path = writeFile(dir, "f.spr", kStranger, layout);
    const TSprProbe probe = probeSprFile(path);
    ASSERT_TRUE(probe.readable) << probe.error;
    EXPECT_EQ(probe.signature, kStranger);
    for (const TSprLayout other : kSprLayouts) {
      // The whole-file probe and the sample must give the same answer for every layout, not only
      // for the one written.
      EXPECT_EQ(probe.reads(other), other == layout);
      EXPECT_EQ(sampleReads(path, other), other == layout) << nameOf(other);
    }
    // Exactly one layout reads the file, so detection returns that layout.
    EXPECT_EQ(detectLayoutOf(path), layout);
  }
}

TEST_F(VersionDetect, AmbiguousInconsistentAndUnreadableFilesHaveNoLayout) {
  // A count of 2 with two zero table entries gives two empty sprites with no run data, which both
  // 16-bit layouts read.
  const std::string ambiguous =
      writeBytes(dir, "empty.spr", SprBytes().header(kStranger, 2, false).u32(0).u32(0));
  const TSprProbe probe = probeSprFile(ambiguous);
  EXPECT_TRUE(probe.reads({false, false}));
  EXPECT_TRUE(probe.reads({false, true}));
  // With two layouts reading the file there is no single answer, so both onlyLayout and
  // detectLayoutOf give nothing.
  EXPECT_EQ(probe.onlyLayout(), std::nullopt);
  EXPECT_EQ(detectLayoutOf(ambiguous), std::nullopt);

  const std::string broken =
      writeBytes(dir, "broken.spr", SprBytes().header(kStranger, 1, false).u32(9999));
  EXPECT_EQ(detectLayoutOf(broken), std::nullopt);
  EXPECT_EQ(detectLayoutOf(dir.file("missing.spr")), std::nullopt);
  // A missing file is unreadable and carries a non-empty error, not an empty probe.
  const TSprProbe missing = probeSprFile(dir.file("missing.spr"));
  EXPECT_FALSE(missing.readable);
  EXPECT_FALSE(missing.error.empty());
  // Three bytes, shorter than any header.
  const std::string tiny = writeBytes(dir, "tiny.spr", SprBytes().u8({1, 2, 3}));
  EXPECT_FALSE(probeSprFile(tiny).readable);
}

TEST_F(VersionDetect, AutoDetectTakesTheFirstEntryWhoseLayoutReadsTheFile) {
  struct Case {
    TSprLayout layout;
    std::int32_t signature;
    std::optional<std::string> expected;
  };
  // Tracing {true, true} with kShared: the plain entry's layout does not read the file, "wide
  // alpha" does, and "wide alpha again" is never reached. A kStranger file reads fine but gives
  // nothing, because no entry has its signature.
  const std::vector<Case> cases = {
      {{false, false}, kShared, "plain"},
      {{true, true}, kShared, "wide alpha"},
      // No entry reads it: the layout it reads in, under the first entry's name.
      {{true, false}, kShared, "plain (32-bit, no alpha)"},
      {{true, true}, kOther, "other"},
      {{false, false}, kOther, "other (16-bit, no alpha)"},
      {{false, true}, kOther, "other (16-bit, alpha)"},
      {{true, true}, kStranger, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(nameOf(c.layout) + " " + signatureHex(c.signature));
    const std::string path = writeFile(dir, "f.spr", c.signature, c.layout);
    const std::optional<TVersionInfo> found = detectCatalogVersion(path, versions);
    // ASSERT, so *c.expected is never read when it is empty.
    ASSERT_EQ(found.has_value(), c.expected.has_value());
    if (found) {
      EXPECT_EQ(found->name, *c.expected);
      // The result carries the file's own signature even when it is a variant.
      EXPECT_EQ(found->spriteSignature, c.signature);
      EXPECT_EQ(layoutOf(*found), c.layout);
      // The probe of the whole file and the sampled look agree.
      const std::optional<TVersionInfo> probed = detectCatalogVersion(probeSprFile(path), versions);
      ASSERT_TRUE(probed);
      EXPECT_EQ(probed->name, found->name);
    }
    // catalogKnows is true exactly for signatures with at least one entry.
    EXPECT_EQ(catalogKnows(c.signature, versions), c.expected.has_value());
  }
  EXPECT_EQ(detectCatalogVersion(dir.file("missing.spr"), versions), std::nullopt);
}

TEST_F(VersionDetect, AFileThatReadsInSeveralLayoutsKeepsTheCatalogEntry) {
  // Only empty sprites: both 16-bit layouts read it, the entry's 32-bit one does not.
  const std::string ambiguous =
      writeBytes(dir, "empty.spr", SprBytes().header(kOther, 2, false).u32(0).u32(0));
  // No single layout is shown, so no variant is made and the entry comes back with its own layout,
  // even though that layout does not read the file.
  const std::optional<TVersionInfo> found = detectCatalogVersion(ambiguous, versions);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->name, "other");
  EXPECT_EQ(layoutOf(*found), (TSprLayout{true, true}));
}

TEST_F(VersionDetect, TheSampleRefusesBrokenTablesAndRecords) {
  // A table entry past the end, a record whose runs overrun it, a count of 0, a count past the
  // file: each is seen without reading the whole file.
  const struct {
    const char* name;
    SprBytes bytes;
  } cases[] = {
      {"entry past the end", SprBytes().header(kOther, 1, true).u32(4000)},
      {"runs past the data size",
       SprBytes().header(kOther, 1, true).u32(12).u8({0xFF, 0, 0xFF}).u16(4).u16(0).u16(9)},
      {"no sprites", SprBytes().header(kOther, 0, true)},
      {"count past the file", SprBytes().header(kOther, 500, true).u32(0)},
  };
  // Each broken file is refused by the sample in the 32-bit, no-alpha layout.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(sampleReads(writeBytes(dir, "bad.spr", c.bytes), {true, false}));
  }
  EXPECT_FALSE(sampleReads(dir.file("missing.spr"), {true, false}));
}

TEST_F(VersionDetect, AFailedOpenIsToldTheVersionThatReadsTheFile) {
  const std::string wide = writeFile(dir, "wide.spr", kShared, {true, true});
  // The caller tried {false, false}; the kShared entry whose layout does read the file is offered
  // instead.
  const std::optional<TVersionInfo> hint = versionThatReads(wide, versions, {false, false});
  ASSERT_TRUE(hint);
  EXPECT_EQ(hint->name, "wide alpha");
  // The layout chosen reads the file: something else made the open fail.
  EXPECT_EQ(versionThatReads(wide, versions, {true, true}), std::nullopt);

  // No entry of the file's signature reads it: the layout the file alone shows.
  const std::string strange = writeFile(dir, "strange.spr", kStranger, {false, true});
  // No entry has kStranger, so an unknown version is built from the file's only layout.
  const std::optional<TVersionInfo> detected = versionThatReads(strange, versions, {true, true});
  ASSERT_TRUE(detected);
  EXPECT_EQ(detected->name, "Unknown (C0FFEE01)");
  EXPECT_EQ(detected->spriteSignature, kStranger);
  EXPECT_EQ(layoutOf(*detected), (TSprLayout{false, true}));

  const std::string narrow = writeFile(dir, "narrow.spr", kShared, {true, false});
  // No kShared entry reads {true, false}, so the hint is a variant named after "plain", the first
  // kShared entry.
  const std::optional<TVersionInfo> narrowHint = versionThatReads(narrow, versions, {true, true});
  ASSERT_TRUE(narrowHint);
  EXPECT_EQ(narrowHint->name, "plain (32-bit, no alpha)");
  EXPECT_EQ(layoutOf(*narrowHint), (TSprLayout{true, false}));
  // A missing file gives no hint.
  EXPECT_EQ(versionThatReads(dir.file("missing.spr"), versions, {true, true}), std::nullopt);
}

TEST(VersionWords, NamesAndLayoutsInWords) {
  // Eight upper-case hex digits, zero-padded, with negatives shown as their 32-bit pattern: -1
  // gives FFFFFFFF and 0xAB gives 000000AB.
  EXPECT_EQ(signatureHex(0x57BBD603), "57BBD603");
  EXPECT_EQ(signatureHex(-1), "FFFFFFFF");
  EXPECT_EQ(signatureHex(0xAB), "000000AB");
  const TVersionInfo unknown = unknownVersion(0x1234ABCD, {true, false});
  EXPECT_EQ(unknown.name, "Unknown (1234ABCD)");
  EXPECT_TRUE(unknown.sprite32);
  EXPECT_FALSE(unknown.alpha);
  EXPECT_EQ(describeLayout({true, true}), "32-bit counts, with alpha");
  const std::vector<TVersionInfo> catalog = {{kShared, "10.98", true, false}};
  // A variant keeps the entry's signature and appends the short layout words to the entry's name.
  const TVersionInfo variant = layoutVariant(catalog[0], {false, true});
  EXPECT_EQ(variant.name, "10.98 (16-bit, alpha)");
  EXPECT_EQ(variant.spriteSignature, kShared);
  EXPECT_EQ(layoutOf(variant), (TSprLayout{false, true}));
  // Names as --client and --to take them: entries, and variants spelled out.
  ASSERT_TRUE(versionNamed("10.98 (16-bit, alpha)", catalog));
  EXPECT_EQ(layoutOf(*versionNamed("10.98 (16-bit, alpha)", catalog)), (TSprLayout{false, true}));
  EXPECT_EQ(versionNamed("10.98", catalog)->name, "10.98");
  // Spelling out the entry's own layout finds nothing; only the bare name finds the entry.
  EXPECT_EQ(versionNamed("10.98 (32-bit, no alpha)", catalog), std::nullopt);  // the entry itself
  EXPECT_EQ(versionNamed("10.98 (8-bit, alpha)", catalog), std::nullopt);
  // A variant maps back to its entry's name; an unknown version maps to an empty string.
  EXPECT_EQ(catalogNameOf(variant, catalog), "10.98");
  EXPECT_EQ(catalogNameOf(catalog[0], catalog), "10.98");
  EXPECT_EQ(catalogNameOf(unknownVersion(kOther, {true, true}), catalog), "");
  EXPECT_EQ(describeLayout({false, false}), "16-bit counts, without alpha");
  // The hint after a failed open: an entry and a stranger with their layouts in words, a
  // variant by its name alone.
  EXPECT_EQ(readsAsHint(catalog[0], catalog),
            "This file reads as 10.98 (32-bit counts, without alpha)");
  // A variant's name already states its layout, so no layout words are appended.
  EXPECT_EQ(readsAsHint(variant, catalog), "This file reads as 10.98 (16-bit, alpha)");
  EXPECT_EQ(
      readsAsHint(unknownVersion(kOther, {true, true}), catalog),
      "This file reads as Unknown (" + signatureHex(kOther) + ") (32-bit counts, with alpha)");
}

// The editor core opens and saves a version's files in its layout.
TEST(VersionLayoutInTheCore, AnAlphaVersionKeepsPartialAlpha) {
  const TempDir dir;
  // Saved in the 32-bit layout with alpha, which the alpha version opens.
  const std::string path = writeFile(dir, "alpha.spr", kShared, {true, true});
  FakeHost host;
  TEditorCore core(host);
  const TVersionInfo alpha{kShared, "wide alpha", true, true};
  ASSERT_TRUE(core.openFile(path, alpha));
  // Sprite 1's first pixel is i = 0, k = 0, and 0 % 5 < 2 gives 0x80000000, so its half alpha
  // survives the open.
  EXPECT_EQ(core.spriteFile.Sprites[0]->image()->FBits()[0], 0x80000000u);
  const std::string copy = dir.file("copy.spr");
  ASSERT_TRUE(core.saveFile(copy, alpha));
  // Saving in the same version reproduces the file byte for byte.
  EXPECT_EQ(testing::readBytes(copy), testing::readBytes(path));
  const TVersionInfo plain{kShared, "plain", false, false};
  EXPECT_FALSE(core.openFile(path, plain));
  // The failed open leaves currentVersion at the last version that opened successfully.
  EXPECT_EQ(core.currentVersion->name, "wide alpha");
}

}  // namespace
}  // namespace tess
