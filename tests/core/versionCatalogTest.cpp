/*
 * Tests reading the version catalog, an INI text whose sections each name a version and give its
 * sprite signature, its sprite32 and alpha flags and optional object-file keys. Most tests go
 * through loadText, which writes the text to a temporary config.ini and calls readVersionCatalog.
 * Others call parseVersionCatalog on a string directly. Parameterised suites cover the INI
 * dialect, signature values, flag values and object keys, each case named by its label. The last
 * tests cover a missing file, a directory in its place, the optional reason and the size limit.
 */
#include "core/versionCatalog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "support/TempDir.h"

namespace tess {

// Compares only these four fields, so expectations written without object layout or signatures
// still match versions that carry them. Defined in tess so that EXPECT_EQ finds it beside
// TVersionInfo.
bool operator==(const TVersionInfo& a, const TVersionInfo& b) {
  return a.spriteSignature == b.spriteSignature && a.name == b.name && a.sprite32 == b.sprite32 &&
         a.alpha == b.alpha;
}

// Prints a failing value readably: the signature in hexadecimal, 32 or 16 for sprite32, and
// "alpha" only when it is set.
void PrintTo(const TVersionInfo& v, std::ostream* out) {
  *out << "{" << v.name << ", " << std::hex << static_cast<std::uint32_t>(v.spriteSignature)
       << std::dec << ", " << (v.sprite32 ? "32" : "16") << (v.alpha ? ", alpha" : "") << "}";
}

namespace {

using testing::TempDir;
using namespace std::string_literals;

// The value that the text 4C220594 reads as; most cases use that text.
constexpr std::int32_t k860 = 0x4C220594;

// Writes `text` as config.ini in a fresh folder and reads it back.
struct Loaded {
  // Result of readVersionCatalog on the written file.
  bool ok = false;
  std::vector<TVersionInfo> versions;
  // Filled only when reading fails.
  std::string reason;
};

// dir lives only for this call, so the file is gone once the result is returned; versions and
// reason come back through readVersionCatalog's out parameters.
Loaded loadText(const std::string& text) {
  const TempDir dir;
  const std::string path = dir.file("config.ini");
  testing::writeBytes(path, {text.begin(), text.end()});
  Loaded result;
  result.ok = readVersionCatalog(path, result.versions, &result.reason);
  return result;
}

// ---- whole files: structure and INI dialect ----

struct FileCase {
  const char* label;
  std::string text;
  bool ok;
  // Brace-initialised as {signature, name, sprite32}, with alpha as an optional fourth value,
  // defaulting to false.
  std::vector<TVersionInfo> expected;  // when ok
};

// Prints only the label, so a failure names its case without dumping texts that run to thousands
// of bytes.
void PrintTo(const FileCase& c, std::ostream* out) { *out << c.label; }

// Together the cases show the dialect: keys match in any case, and blanks around keys and values
// are trimmed. ':' separates as '=' does, and ';' starts a comment only after a blank. A BOM and
// CRLF endings are accepted. Within a section the first of a repeated key counts, and keys before
// the first section are ignored. Every section must give a signature, and one NUL byte fails the
// whole file.
class CatalogFile : public ::testing::TestWithParam<FileCase> {};

// On success the reason must stay empty; on failure only that some reason is given is checked
// here.
TEST_P(CatalogFile, ReadsAsExpected) {
  const FileCase& c = GetParam();
  const Loaded got = loadText(c.text);
  ASSERT_EQ(got.ok, c.ok) << got.reason;
  if (c.ok) {
    EXPECT_EQ(got.versions, c.expected);
    EXPECT_TRUE(got.reason.empty());
  } else {
    EXPECT_FALSE(got.reason.empty());
  }
}

// A 300-character section name, to show names are kept whole.
const std::string kLongName(300, 'n');

// The last argument turns each label into its test name, so labels must be unique and valid
// identifiers. The value-line limit counts the whole line: "SPRSignature=" is 13 characters.
// kMaxIniValueLine - 14 zeros plus "1" give exactly kMaxIniValueLine and pass, while
// kMaxIniValueLine zeros plus "1" run 14 over and fail.
INSTANTIATE_TEST_SUITE_P(
    Dialect, CatalogFile,
    ::testing::Values(
        FileCase{"Empty", "", false, {}},
        FileCase{"OnlyCommentsAndBlanks", "; a comment\n# another\n\n   \n\t\n", false, {}},
        FileCase{"OneSection",
                 "[8.60]\nSPRSignature=4C220594\nsprite32=1\n",
                 true,
                 {{k860, "8.60", true}}},
        FileCase{"NoFinalNewline", "[8.60]\nSPRSignature=4C220594", true, {{k860, "8.60", false}}},
        FileCase{"KeysMatchAnyCase",
                 "[a]\nsprsignature=4C220594\nSPRITE32=1\n",
                 true,
                 {{k860, "a", true}}},
        FileCase{"KeysMatchAnyCase2",
                 "[a]\nSPRSIGNATURE=4C220594\nSprite32=1\n",
                 true,
                 {{k860, "a", true}}},
        FileCase{"BlanksAroundKeysAndValues",
                 "[a]\n \t SPRSignature \t=\t 4C220594 \t\n  sprite32 =  1  \n",
                 true,
                 {{k860, "a", true}}},
        FileCase{"ColonSeparator", "[a]\nSPRSignature: 4C220594\n", true, {{k860, "a", false}}},
        FileCase{"InlineComment",
                 "[a] ; 8.60\nSPRSignature=4C220594 ; the 8.60 file\n",
                 true,
                 {{k860, "a", false}}},
        FileCase{"SemicolonWithoutBlankIsPartOfValue", "[a]\nSPRSignature=4C220594;x\n", false, {}},
        FileCase{"IndentedLinesAreNotContinuations",
                 "  [a]\n  SPRSignature=4C220594\n    sprite32=1\n",
                 true,
                 {{k860, "a", true}}},
        FileCase{"CrLfAndBom",
                 "\xEF\xBB\xBF[a]\r\nSPRSignature=4C220594\r\nsprite32=1\r\n",
                 true,
                 {{k860, "a", true}}},
        FileCase{"BlanksAroundSectionName",
                 "[ 10.99+ legacy ]\nSPRSignature=59E48E02\n",
                 true,
                 {{0x59E48E02, "10.99+ legacy", false}}},
        FileCase{"LongSectionName",
                 "[" + kLongName + "]\nSPRSignature=4C220594\n",
                 true,
                 {{k860, kLongName, false}}},
        FileCase{"OrderKept",
                 "[b]\nSPRSignature=2\n[a]\nSPRSignature=1\nsprite32=1\n[c]\nSPRSignature=3\n",
                 true,
                 {{2, "b", false}, {1, "a", true}, {3, "c", false}}},
        FileCase{"DuplicateSignaturesKeptInOrder",
                 "[7.60]\nSPRSignature=439852BE\n[7.70]\nSPRSignature=439852BE\n",
                 true,
                 {{0x439852BE, "7.60", false}, {0x439852BE, "7.70", false}}},
        FileCase{"DuplicateNamesAreSeparateEntries",
                 "[a]\nSPRSignature=1\n[a]\nSPRSignature=2\nsprite32=1\n",
                 true,
                 {{1, "a", false}, {2, "a", true}}},
        FileCase{"FirstOfDuplicateKeysCounts",
                 "[a]\nSPRSignature=1\nsprite32=1\nSPRSignature=2\nsprite32=0\n",
                 true,
                 {{1, "a", true}}},
        FileCase{"KeysBeforeFirstSectionIgnored",
                 "SPRSignature=1\nsprite32=1\n[a]\nSPRSignature=2\n",
                 true,
                 {{2, "a", false}}},
        FileCase{"OtherKeysIgnored",
                 "[a]\nname=x\nSPRSignature=4C220594\ncomment=yes\n",
                 true,
                 {{k860, "a", false}}},
        FileCase{"LongCommentLine",
                 "; " + std::string(5000, 'c') + "\n[a]\nSPRSignature=1\n",
                 true,
                 {{1, "a", false}}},
        FileCase{"SectionWithoutSignature",
                 "[a]\nSPRSignature=1\n[b]\nsprite32=1\n[c]\nSPRSignature=3\n",
                 false,
                 {}},
        FileCase{"SectionWithoutAnyKey", "[a]\n", false, {}},
        FileCase{"EmptySectionBeforeAnother", "[a]\n[b]\nSPRSignature=1\n", false, {}},
        FileCase{"EmptySectionAtEnd", "[a]\nSPRSignature=1\n[b]\n", false, {}},
        FileCase{"ConsecutiveSameNameOneEmpty", "[a]\nSPRSignature=1\n[a]\n", false, {}},
        FileCase{"UnclosedSectionName", "[a]\nSPRSignature=1\n[b\nSPRSignature=2\n", false, {}},
        FileCase{"EmptySectionName", "[]\nSPRSignature=1\n", false, {}},
        FileCase{"BlankSectionName", "[   ]\nSPRSignature=1\n", false, {}},
        FileCase{"TextAfterSectionName", "[a] b\nSPRSignature=1\n", false, {}},
        FileCase{"LineWithoutValue", "[a]\nSPRSignature=1\njust words\n", false, {}},
        FileCase{"OverlongValueLine",
                 "[a]\nSPRSignature=" + std::string(kMaxIniValueLine, '0') + "1\n",
                 false,
                 {}},
        FileCase{"ValueLineAtLengthLimit",
                 "[a]\nSPRSignature=" + std::string(kMaxIniValueLine - 14, '0') + "1\n",
                 true,
                 {{1, "a", false}}},
        FileCase{"NulByte", "[a]\nSPRSignature=1\n; \0\n"s, false, {}}),
    [](const auto& info) { return std::string(info.param.label); });

// ---- "SPRSignature" values ----

struct SignatureCase {
  const char* label;
  std::string value;
  bool ok;
  std::int32_t expected;
};

void PrintTo(const SignatureCase& c, std::ostream* out) { *out << c.label; }

class Signature : public ::testing::TestWithParam<SignatureCase> {};

// On success the one section gives one entry; on failure the section isn't kept at all.
TEST_P(Signature, ReadsAsUnsigned32Bit) {
  const SignatureCase& c = GetParam();
  const Loaded got = loadText("[v]\nSPRSignature=" + c.value + "\n");
  ASSERT_EQ(got.ok, c.ok) << got.reason;
  if (c.ok) {
    ASSERT_EQ(got.versions.size(), 1u);
    EXPECT_EQ(got.versions[0].spriteSignature, c.expected);
  } else {
    EXPECT_TRUE(got.versions.empty());
  }
}

// A signature is hexadecimal digits only, in either case, with any number of leading zeros. At
// most eight significant digits are allowed, read as unsigned 32 bits and stored signed, so
// FFFFFFFF gives -1 and 80000000 gives INT32_MIN. Zero in any length, prefixes, signs, inner
// blanks, quotes and suffixes are refused.
INSTANTIATE_TEST_SUITE_P(
    Values, Signature,
    ::testing::Values(
        SignatureCase{"Upper", "4C220594", true, k860},
        SignatureCase{"Lower", "4c220594", true, k860}, SignatureCase{"Short", "1", true, 1},
        SignatureCase{"AllF", "FFFFFFFF", true, -1},
        SignatureCase{"AllFLower", "ffffffff", true, -1},
        SignatureCase{"HighBit", "80000000", true, INT32_MIN},
        SignatureCase{"LeadingZeros", "0004C220594", true, k860},
        SignatureCase{"ManyLeadingZeros", "00000000000000000001", true, 1},
        SignatureCase{"Zero", "0", false, 0}, SignatureCase{"EightZeros", "00000000", false, 0},
        SignatureCase{"TwelveZeros", "000000000000", false, 0},
        SignatureCase{"DollarPrefix", "$4C220594", false, 0},
        SignatureCase{"HexPrefix", "0x4C220594", false, 0},
        SignatureCase{"Minus", "-4C220594", false, 0}, SignatureCase{"Plus", "+4C220594", false, 0},
        SignatureCase{"NineDigits", "14C220594", false, 0},
        SignatureCase{"BlankInside", "4C22 0594", false, 0}, SignatureCase{"Empty", "", false, 0},
        SignatureCase{"NotHex", "4G220594", false, 0},
        SignatureCase{"Quoted", "\"4C220594\"", false, 0},
        SignatureCase{"Suffix", "4C220594h", false, 0}),
    [](const auto& info) { return std::string(info.param.label); });

// A bad signature in [b] stops the reading: [a] before it stays in versions, [c] after it is never
// added, and the reason is this exact text, trailing blank included.
TEST(SignatureFailure, ZeroNamesItsReasonAndKeepsEarlierEntries) {
  const Loaded got = loadText("[a]\nSPRSignature=1\n[b]\nSPRSignature=0000\n[c]\nSPRSignature=3\n");
  EXPECT_FALSE(got.ok);
  EXPECT_EQ(got.reason, "Error: Invalid SPR Signature! ");
  EXPECT_EQ(got.versions, (std::vector<TVersionInfo>{{1, "a", false}}));
}

// A file with no sections at all fails with its own message.
TEST(SignatureFailure, NoSectionsNamesItsReason) {
  const Loaded got = loadText("; nothing here\n");
  EXPECT_FALSE(got.ok);
  EXPECT_EQ(got.reason, "No sprite Files versions configured!");
}

// ---- "sprite32" values ----

struct Sprite32Case {
  const char* label;
  // When null, the test leaves the sprite32 or alpha line out of the text entirely.
  const char* line;  // nullptr: the key is missing
  bool expected;
};

void PrintTo(const Sprite32Case& c, std::ostream* out) { *out << c.label; }

class Sprite32 : public ::testing::TestWithParam<Sprite32Case> {};

// A refused value reads as false rather than failing the file: ASSERT_TRUE holds for every case,
// "yes" and "" included.
TEST_P(Sprite32, TrueWhenLowestEightBitsAreSet) {
  const Sprite32Case& c = GetParam();
  std::string text = "[v]\nSPRSignature=4C220594\n";
  if (c.line) text += std::string("sprite32=") + c.line + "\n";
  const Loaded got = loadText(text);
  ASSERT_TRUE(got.ok) << got.reason;
  ASSERT_EQ(got.versions.size(), 1u);
  EXPECT_EQ(got.versions[0].sprite32, c.expected);
  EXPECT_FALSE(got.versions[0].alpha);
}

// "alpha" reads by the same rules, on its own: neither key changes the other.
TEST_P(Sprite32, AlphaFollowsTheSameRules) {
  const Sprite32Case& c = GetParam();
  std::string text = "[v]\nSPRSignature=4C220594\nsprite32=1\n";
  if (c.line) text += std::string("ALPHA=") + c.line + "\n";
  const Loaded got = loadText(text);
  ASSERT_TRUE(got.ok) << got.reason;
  ASSERT_EQ(got.versions.size(), 1u);
  EXPECT_EQ(got.versions[0].alpha, c.expected);
  EXPECT_TRUE(got.versions[0].sprite32);
  // layoutOf makes the sprite layout from the two flags, here always {true, alpha}.
  EXPECT_EQ(layoutOf(got.versions[0]), (TSprLayout{true, c.expected}));
}

// A flag is an integer, in decimal or in hexadecimal after 0x, 0X or $, with one optional sign
// before any prefix. It is true when its lowest eight bits are not all zero: 255 and -1 are true,
// while 256 and 0x100 are false. Values beyond 32 bits or past INT32_MAX in decimal are refused,
// yet $FFFFFFFF still fits.
INSTANTIATE_TEST_SUITE_P(
    Values, Sprite32,
    ::testing::Values(
        Sprite32Case{"One", "1", true}, Sprite32Case{"Two", "2", true},
        Sprite32Case{"MinusOne", "-1", true}, Sprite32Case{"PlusOne", "+1", true},
        Sprite32Case{"Hex0x10", "0x10", true}, Sprite32Case{"Hex0X10", "0X10", true},
        Sprite32Case{"HexDollar10", "$10", true}, Sprite32Case{"HexDollarLower", "$ff", true},
        Sprite32Case{"NegativeHex", "-0x10", true}, Sprite32Case{"Decimal255", "255", true},
        Sprite32Case{"LeadingZerosHex", "0x0000000001", true},
        Sprite32Case{"LeadingZerosDecimal", "0001", true},
        Sprite32Case{"Int32Max", "2147483647", true},
        Sprite32Case{"Int32MinPlusOne", "-2147483647", true},
        Sprite32Case{"AllBitsHex", "$FFFFFFFF", true}, Sprite32Case{"Zero", "0", false},
        Sprite32Case{"TwoFiftySix", "256", false}, Sprite32Case{"FiveTwelve", "512", false},
        Sprite32Case{"Hex100", "0x100", false}, Sprite32Case{"Yes", "yes", false},
        Sprite32Case{"True", "true", false}, Sprite32Case{"Empty", "", false},
        Sprite32Case{"PrefixOnly0x", "0x", false}, Sprite32Case{"PrefixOnlyDollar", "$", false},
        Sprite32Case{"Fraction", "1.0", false}, Sprite32Case{"BlankInside", "1 1", false},
        Sprite32Case{"DoubleSign", "--1", false}, Sprite32Case{"SignAfterPrefix", "0x-1", false},
        // Out of range is not a number, although wrapping would leave low bits set.
        Sprite32Case{"AboveInt32Max", "2147483649", false},
        Sprite32Case{"Above32Bits", "4294967297", false},
        Sprite32Case{"NineHexDigits", "$100000001", false},
        Sprite32Case{"Missing", nullptr, false}),
    [](const auto& info) { return std::string(info.param.label); });

// Flags belong to their own section: [rgba] keeps its first alpha=1 over alpha=0, and alpha needs
// no sprite32. [late] shows that a key before the signature is still read.
TEST(CatalogAlpha, EachSectionHasItsOwnAndTheFirstValueCounts) {
  const Loaded got = loadText(
      "[plain]\nSPRSignature=1\n[rgba]\nSPRSignature=2\nalpha=1\nalpha=0\n"
      "[wide]\nSPRSignature=3\nsprite32=1\nalpha=0x1\n[late]\nalpha=0\nSPRSignature=4\n");
  ASSERT_TRUE(got.ok) << got.reason;
  EXPECT_EQ(got.versions, (std::vector<TVersionInfo>{{1, "plain", false, false},
                                                     {2, "rgba", false, true},
                                                     {3, "wide", true, true},
                                                     {4, "late", false, false}}));
}

// ---- the object files of a version ----

struct ObjectKeysCase {
  const char* label;
  std::string keys;
  bool ok;
  std::optional<objects::TObjectLayout> layout;
  // Every value of a comma-separated DATSignature list, in the order written.
  std::vector<std::uint32_t> signatures;
  // The exact message expected when the keys are refused.
  std::string reason;  // when refused
};

void PrintTo(const ObjectKeysCase& c, std::ostream* out) { *out << c.label; }

class ObjectKeys : public ::testing::TestWithParam<ObjectKeysCase> {};

TEST_P(ObjectKeys, GiveTheLayoutAndSignatures) {
  const ObjectKeysCase& c = GetParam();
  std::vector<TVersionInfo> versions;
  std::string reason;
  // Parsed from a string, without any file; the one section gives signature 1 and name "v".
  const bool ok = parseVersionCatalog("[v]\nSPRSignature=1\n" + c.keys, versions, &reason);
  ASSERT_EQ(ok, c.ok) << reason;
  // A refused key fails the whole catalog, leaving versions empty and naming the section in the
  // reason.
  if (!ok) {
    EXPECT_EQ(reason, c.reason);
    EXPECT_TRUE(versions.empty());
    return;
  }
  ASSERT_EQ(versions.size(), 1u);
  // objectLayout is set only when DATFamily names a known family.
  EXPECT_EQ(versions[0].objectLayout, c.layout);
  EXPECT_EQ(versions[0].objectSignatures, c.signatures);
  // Nothing else changes.
  EXPECT_EQ(versions[0], (TVersionInfo{1, "v", false, false}));
}

using objects::TObjectFamily;
using objects::TObjectLayout;

// DATFamily must be one of the five ranges listed in the last reason. The DAT options read as
// sprite32 does (0x10 true, 256 and yes false) and count only with a family. DATSignature takes
// comma-separated hexadecimal values, blanks trimmed, in any case, with no prefix and no empty
// item. For a repeated key the first value counts, so "bogus" is never looked at.
INSTANTIATE_TEST_SUITE_P(
    Values, ObjectKeys,
    ::testing::Values(
        ObjectKeysCase{"None", "", true, std::nullopt, {}, {}},
        ObjectKeysCase{"FamilyOnly",
                       "DATFamily=7.55-7.72\n",
                       true,
                       TObjectLayout{TObjectFamily::V755, false, false, false},
                       {},
                       {}},
        ObjectKeysCase{"EveryOption",
                       "DATFamily=10.00-10.98\nDATExtended=1\nDATFrameDurations=1\n"
                       "DATFrameGroups=1\nDATSignature=42A3\n",
                       true,
                       TObjectLayout{TObjectFamily::V1000, true, true, true},
                       {0x42A3},
                       {}},
        ObjectKeysCase{"OptionsAsSprite32Reads",
                       "datfamily=8.60-9.86\ndatextended=0x10\nDATFrameDurations=256\n"
                       "DATFrameGroups=yes\n",
                       true,
                       TObjectLayout{TObjectFamily::V860, true, false, false},
                       {},
                       {}},
        ObjectKeysCase{"OptionsWithoutFamilyCountForNothing",
                       "DATExtended=1\nDATFrameGroups=1\n",
                       true,
                       std::nullopt,
                       {},
                       {}},
        ObjectKeysCase{"SeveralSignatures",
                       "DATSignature=4B28B89E, 4B1E2CAA ,4b0d46a9\n",
                       true,
                       std::nullopt,
                       {0x4B28B89E, 0x4B1E2CAA, 0x4B0D46A9},
                       {}},
        ObjectKeysCase{"FirstValueCounts",
                       "DATFamily=7.10-7.50\nDATFamily=bogus\n",
                       true,
                       TObjectLayout{TObjectFamily::V710, false, false, false},
                       {},
                       {}},
        ObjectKeysCase{"SignatureWithPrefix",
                       "DATSignature=0x42A3\n",
                       false,
                       std::nullopt,
                       {},
                       "[v]: \"DATSignature\" is not hexadecimal"},
        ObjectKeysCase{"EmptySignatureInList",
                       "DATSignature=42A3,,1\n",
                       false,
                       std::nullopt,
                       {},
                       "[v]: \"DATSignature\" is not hexadecimal"},
        ObjectKeysCase{"UnknownFamily",
                       "DATFamily=10.98\n",
                       false,
                       std::nullopt,
                       {},
                       "[v]: \"DATFamily\" is none of 7.10-7.50, 7.55-7.72, 7.80-8.54, "
                       "8.60-9.86, 10.00-10.98"}),
    [](const auto& info) { return std::string(info.param.label); });

// ---- the file itself ----

TEST(CatalogSource, MissingFileHasNoSections) {
  const TempDir dir;
  // Starts with a stale entry to show a failed read clears versions rather than appending to it.
  std::vector<TVersionInfo> versions{{1, "stale", true}};
  std::string reason;
  EXPECT_FALSE(readVersionCatalog(dir.file("config.ini"), versions, &reason));
  EXPECT_TRUE(versions.empty());
  // A missing file gives the same reason as a file with no sections.
  EXPECT_EQ(reason, "No sprite Files versions configured!");
}

TEST(CatalogSource, DirectoryInPlaceOfTheFileHasNoSections) {
  const TempDir dir;
  // A directory where the file should be reads as a missing file.
  std::filesystem::create_directory(dir.path() / "config.ini");
  std::vector<TVersionInfo> versions;
  EXPECT_FALSE(readVersionCatalog(dir.file("config.ini"), versions));
  EXPECT_TRUE(versions.empty());
}

TEST(CatalogSource, ReasonIsOptional) {
  std::vector<TVersionInfo> versions;
  // Without a reason pointer, the result is still returned either way.
  EXPECT_FALSE(parseVersionCatalog("[a]\n", versions));
  EXPECT_TRUE(parseVersionCatalog("[a]\nSPRSignature=1\n", versions));
}

TEST(CatalogSource, SizeLimit) {
  // 19 bytes: "[a]\n" is 4 and "SPRSignature=1\n" is 15.
  const std::string section = "[a]\nSPRSignature=1\n";
  // Two characters of "; ", 98 letters and a newline make 101.
  const std::string comment = "; " + std::string(98, 'c') + "\n";  // 101 bytes
  std::string text;
  while (text.size() + comment.size() + section.size() <= kMaxCatalogBytes) text += comment;
  // Newlines fill the gap left by the 101-byte steps, so that with the section the text is exactly
  // kMaxCatalogBytes.
  text += std::string(kMaxCatalogBytes - text.size() - section.size(), '\n');
  text += section;
  ASSERT_EQ(text.size(), kMaxCatalogBytes);
  EXPECT_TRUE(loadText(text).ok);
  // A text at the limit reads, while a single byte more makes it fail, so the limit is inclusive.
  EXPECT_FALSE(loadText("\n" + text).ok);
}

}  // namespace
}  // namespace tess
