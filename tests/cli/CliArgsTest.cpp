/*
 * Checks how TIdList parses ID lists, resolves them against a sprite count and formats ID runs. It
 * also checks how parseCommandLine splits words into a command, its options and its operands,
 * using the kCommands table. In that table the first set of each command lists options that take a
 * value and the second lists flags. The tests also rely on --config and --client taking values and
 * --quiet being a flag, whatever the command. Failures return false and set an exact error text.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/CliArgs.h"
#include "cli/CommandLine.h"

namespace tess::cli {
namespace {

struct ListCase {
  // beyond is the smallest listed ID past the count, or 0 when none is. An open range such as "9-"
  // runs to the count.
  const char* text;
  std::int32_t count;
  std::vector<std::int32_t> ids;
  std::int64_t beyond;
};

TEST(IdListTest, ResolvesIdsAndRangesAgainstTheSpriteCount) {
  // Example: "8-,2-4,3" with count 9 merges 8-9, 2-4 and 3 into 2, 3, 4, 8, 9, each ID once.
  // "9-12" with count 10 keeps 9 and 10 and reports 11.
  const std::vector<ListCase> cases = {
      {"1-3,7,9-", 10, {1, 2, 3, 7, 9, 10}, 0},
      {"5", 10, {5}, 0},
      {"3-3", 10, {3}, 0},
      {"8-,2-4,3", 9, {2, 3, 4, 8, 9}, 0},  // unordered and overlapping, each ID once
      {"1-", 0, {}, 1},                     // even an open range needs its first ID
      {"9-12", 10, {9, 10}, 11},            // a closed range past the end
      {"12-", 10, {}, 12},                  // an open range that starts past the end
      {"4,15,11", 10, {4}, 11},             // the smallest ID beyond the end is named
      {"2147483647", 3, {}, 2147483647},
  };
  for (const ListCase& c : cases) {
    SCOPED_TRACE(c.text);
    TIdList list;
    std::string error;
    ASSERT_TRUE(TIdList::parse(c.text, list, error)) << error;
    std::int64_t beyond = -1;
    EXPECT_EQ(list.resolve(c.count, beyond), c.ids);
    EXPECT_EQ(beyond, c.beyond);
  }
}

TEST(IdListTest, RefusesWhatIsNotAnIdList) {
  // Refused: empty parts, 0, a sign, spaces, a range that runs backwards, double dashes, and any
  // number past 2147483647, the largest int32.
  for (const char* text : {"", ",", "1,", ",1", "0", "-5", "5-3", "a", "1-2-3", "1 ,2", "+4",
                           "2147483648", "99999999999999999999", "1--"}) {
    SCOPED_TRACE(text);
    TIdList list;
    std::string error;
    EXPECT_FALSE(TIdList::parse(text, list, error));
    EXPECT_NE(error.find("bad ID list"), std::string::npos);
  }
}

TEST(IdListTest, FormatsConsecutiveIdsAsRanges) {
  EXPECT_EQ(formatIdList({}), "");
  EXPECT_EQ(formatIdList({4}), "4");
  // Runs of consecutive IDs collapse to "first-last": 1, 2, 3 gives "1-3" and 7, 8 gives "7-8".
  EXPECT_EQ(formatIdList({1, 2, 3, 5, 7, 8}), "1-3,5,7-8");
}

const std::vector<TCommandSpec> kCommands = {
    {"convert", {{"to"}, {"force", "json"}}},
    {"info", {{}, {"json"}}},
    {"export", {{"sheet"}, {}}},
    {"import", {{}, {"sheet"}}},
};

TEST(ArgumentsTest, SortsOptionsFromOperandsWhereverTheyStand) {
  TCommandLine line;
  std::string error;
  // Options may come before or after the command name and in --name=value form. Every word after
  // "--" is an operand, even "--json" and "info".
  ASSERT_TRUE(parseCommandLine({"--config", "c.ini", "convert", "--force", "in.spr", "--to", "8.60",
                                "out.spr", "--client=auto", "--", "--json", "-x", "info"},
                               kCommands, line, error))
      << error;
  EXPECT_EQ(line.request, TCommandLine::TRequest::Run);
  EXPECT_EQ(line.command, "convert");
  const TArguments& arguments = line.arguments;
  EXPECT_EQ(arguments.operands,
            (std::vector<std::string>{"in.spr", "out.spr", "--json", "-x", "info"}));
  EXPECT_TRUE(arguments.has("force"));
  EXPECT_FALSE(arguments.has("json"));
  EXPECT_EQ(arguments.value("to"), "8.60");
  EXPECT_EQ(arguments.value("client"), "auto");
  EXPECT_EQ(arguments.value("config"), "c.ini");
  // A flag that was given reads back with an empty value.
  EXPECT_EQ(arguments.value("force"), "");
}

TEST(ArgumentsTest, ReadsEachSubcommandsOwnOptions) {
  // --sheet takes a value in one subcommand and is a flag in another.
  TCommandLine line;
  std::string error;
  // For export, --sheet takes the next word as its value. For import, --sheet is a flag, so a.spr
  // stays an operand.
  ASSERT_TRUE(parseCommandLine({"export", "a.spr", "--sheet", "s.png"}, kCommands, line, error));
  EXPECT_EQ(line.arguments.value("sheet"), "s.png");
  EXPECT_EQ(line.arguments.operands, std::vector<std::string>{"a.spr"});
  line = {};
  ASSERT_TRUE(parseCommandLine({"import", "--sheet", "a.spr", "b.png"}, kCommands, line, error));
  EXPECT_EQ(line.arguments.value("sheet"), "");
  EXPECT_EQ(line.arguments.operands, (std::vector<std::string>{"a.spr", "b.png"}));
  // A word that names a subcommand is an operand once one is named; so are "-" and what an
  // option's value holds.
  line = {};
  // The second "info" is an operand. "--quiet" becomes --client's value and is not read as an
  // option.
  ASSERT_TRUE(parseCommandLine({"--json", "info", "info", "-", "--client", "--quiet"}, kCommands,
                               line, error))
      << error;
  EXPECT_EQ(line.command, "info");
  EXPECT_EQ(line.arguments.operands, (std::vector<std::string>{"info", "-"}));
  EXPECT_TRUE(line.arguments.has("json"));
  EXPECT_EQ(line.arguments.value("client"), "--quiet");
  EXPECT_FALSE(line.arguments.has("quiet"));
}

TEST(ArgumentsTest, HelpAndVersionWinWhereverTheyStand) {
  // --help or --version is honoured even beside an unknown command, an unknown option or an option
  // that lacks its value.
  const struct {
    std::vector<std::string> words;
    TCommandLine::TRequest request;
  } cases[] = {
      {{"--help"}, TCommandLine::TRequest::Help},
      {{"frobnicate", "--bogus", "--help"}, TCommandLine::TRequest::Help},
      {{"convert", "in", "--version", "--to"}, TCommandLine::TRequest::Version},
      {{"--version", "info", "--help"}, TCommandLine::TRequest::Version},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.words.back());
    TCommandLine line;
    std::string error;
    EXPECT_TRUE(parseCommandLine(c.words, kCommands, line, error)) << error;
    EXPECT_EQ(line.request, c.request);
  }
  // After "--" they are operands.
  TCommandLine line;
  std::string error;
  ASSERT_TRUE(parseCommandLine({"info", "--", "--help", "-5"}, kCommands, line, error));
  EXPECT_EQ(line.request, TCommandLine::TRequest::Run);
  EXPECT_EQ(line.arguments.operands, (std::vector<std::string>{"--help", "-5"}));
  // Before the subcommand's name, "--" does not hide it.
  line = {};
  // A "--" given before any command does not turn the command name into an operand.
  ASSERT_TRUE(parseCommandLine({"--", "info", "a"}, kCommands, line, error)) << error;
  EXPECT_EQ(line.command, "info");
  EXPECT_EQ(line.arguments.operands, std::vector<std::string>{"a"});
}

TEST(ArgumentsTest, RefusesUnknownMissingAndRepeatedOptions) {
  // Before a command is named, --to is not known to take a value, so "8.60" is read as the
  // command. A lone "--to convert", by contrast, makes convert the command and leaves --to without
  // a value. An option repeated on both sides of the command name is still caught as given twice.
  const struct {
    std::vector<std::string> words;
    std::string error;
  } cases[] = {
      {{}, "no command given"},
      {{"--client", "x"}, "no command given"},
      {{"--bogus"}, "no command given"},
      {{"frobnicate", "info"}, "unknown command \"frobnicate\""},
      {{"--to", "8.60", "convert"}, "unknown command \"8.60\""},
      {{"convert", "--bogus"}, "convert: unknown option --bogus"},
      {{"convert", "--bogus=3"}, "convert: unknown option --bogus"},
      {{"--bogus", "convert"}, "convert: unknown option --bogus"},
      {{"convert", "-f"}, "convert: unknown option -f"},
      {{"info", "--to", "8.60"}, "info: unknown option --to"},
      {{"convert", "--to"}, "convert: option --to needs a value"},
      {{"convert", "x", "--client"}, "convert: option --client needs a value"},
      {{"--to", "convert"}, "convert: option --to needs a value"},
      {{"convert", "--force=yes"}, "convert: option --force takes no value"},
      {{"convert", "--force=true"}, "convert: option --force takes no value"},
      {{"convert", "--force="}, "convert: option --force takes no value"},
      {{"convert", "-5"}, "convert: unknown option -5"},
      {{"convert", "a", "---x"}, "convert: unknown option ---x"},
      {{"--json=1", "info"}, "info: option --json takes no value"},
      {{"convert", "--force", "--force"}, "convert: option --force given twice"},
      {{"convert", "--to", "a", "--to=b"}, "convert: option --to given twice"},
      {{"--to=a", "convert", "--to=b"}, "convert: option --to given twice"},
      {{"--quiet", "info", "--quiet"}, "info: option --quiet given twice"},
      {{"--client", "a", "info", "--client", "b"}, "info: option --client given twice"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    TCommandLine line;
    std::string error;
    EXPECT_FALSE(parseCommandLine(c.words, kCommands, line, error));
    EXPECT_EQ(error, c.error);
  }
}

}  // namespace
}  // namespace tess::cli
