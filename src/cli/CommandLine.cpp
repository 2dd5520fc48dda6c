#include "cli/CommandLine.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <optional>
#include <utility>

namespace tess::cli {

namespace {

TOptionTable commonOptions() { return {{"client", "config"}, {"quiet", "help", "version"}}; }

// The options of one table as CLI11 holds them, with their names. Each keeps every value given,
// so that one given twice can be told from one given once.
struct TRegistered {
  std::string name;
  bool flag = false;
  CLI::Option* option = nullptr;
};

void registerOptions(CLI::App& app, const TOptionTable& table, std::vector<TRegistered>& into) {
  for (const std::string& name : table.valued) {
    into.push_back(
        {name, false,
         app.add_option("--" + name)->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)});
  }
  for (const std::string& name : table.flags) {
    into.push_back(
        {name, true,
         app.add_flag("--" + name)->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)});
  }
}

// A subcommand's operands. CLI11 hands the words after "--" back to the tool once a subcommand's
// positionals are filled; these never are, so "--" keeps every later word an operand, as it
// always was.
CLI::Option* addOperands(CLI::App& app) {
  return app.add_option("operands")
      ->expected(CLI::detail::expected_max_vector_size, CLI::detail::expected_max_vector_size)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
}

// An option as a message names it: "--name" without any "=value", or a short word as given.
std::string shownOption(const std::string& word) {
  return word.rfind("--", 0) == 0 ? word.substr(0, word.find('=')) : word;
}

// Adds what CLI11 read for the table's options to `arguments`; false with the reason for a flag
// given a value or an option given twice.
bool collectOptions(const std::vector<TRegistered>& registered,
                    const std::vector<std::string>& words, TArguments& arguments,
                    std::string& error) {
  for (const TRegistered& entry : registered) {
    const std::vector<std::string>& results = entry.option->results();
    if (results.empty()) continue;
    // A flag reads "true" when written alone, and so does "--json=true" or "--json="; a flag
    // read more often than it stands alone among the words was written with a value.
    const auto alone =
        static_cast<std::size_t>(std::count(words.begin(), words.end(), "--" + entry.name));
    if (entry.flag && (results.size() > alone ||
                       std::any_of(results.begin(), results.end(),
                                   [](const std::string& value) { return value != "true"; }))) {
      error = "option --" + entry.name + " takes no value";
      return false;
    }
    if (results.size() > 1 ||
        !arguments.options.emplace(entry.name, entry.flag ? std::string() : results[0]).second) {
      error = "option --" + entry.name + " given twice";
      return false;
    }
  }
  return true;
}

// An option that CLI11 found before the subcommand's name, where only the common ones are known:
// one of the subcommand's own is taken as it would be after the name.
bool takeEarlyOption(const std::string& word, const TOptionTable& table, TArguments& arguments,
                     std::string& error) {
  std::string name;
  std::string value;
  const bool withValue = word.find('=') != std::string::npos;
  if (!CLI::detail::split_long(word, name, value) ||
      (table.valued.count(name) == 0 && table.flags.count(name) == 0)) {
    error = "unknown option " + shownOption(word);
    return false;
  }
  const bool flag = table.flags.count(name) != 0;
  if (flag == withValue) {
    // A value before the name would be taken for the subcommand, so only "--name=value" holds one.
    error = "option --" + name + (flag ? " takes no value" : " needs a value");
    return false;
  }
  if (!arguments.options.emplace(name, value).second) {
    error = "option --" + name + " given twice";
    return false;
  }
  return true;
}

// The usage or the version, when --help or --version was given: the first of them counts.
TCommandLine::TRequest requested(const CLI::App& app, const std::vector<TRegistered>& common) {
  for (const CLI::Option* const option : app.parse_order()) {
    for (const TRegistered& entry : common) {
      if (entry.option != option) continue;
      if (entry.name == "help") return TCommandLine::TRequest::Help;
      if (entry.name == "version") return TCommandLine::TRequest::Version;
    }
  }
  return TCommandLine::TRequest::Run;
}

}  // namespace

bool isCommonOption(const std::string& name) {
  const TOptionTable common = commonOptions();
  return common.valued.count(name) != 0 || common.flags.count(name) != 0;
}

bool parseCommandLine(const std::vector<std::string>& words,
                      const std::vector<TCommandSpec>& commands, TCommandLine& line,
                      std::string& error) {
  CLI::App app("", "tessaline-cli");
  // The usage is the tool's own text; and a path never reads as a Windows-style "/option".
  app.set_help_flag();
  app.allow_windows_style_options(false);
  // Unknown options and words are kept, to be named in the tool's own messages.
  app.allow_extras();
  // Once a subcommand is named, a later word that names another is an operand.
  app.require_subcommand(0, 1);
  std::vector<TRegistered> common;
  registerOptions(app, commonOptions(), common);

  struct TParsedCommand {
    const TCommandSpec* spec;
    CLI::App* app;
    std::vector<TRegistered> options;
    CLI::Option* operands;
  };
  std::vector<TParsedCommand> parsed;
  parsed.reserve(commands.size());
  for (const TCommandSpec& spec : commands) {
    CLI::App* const sub = app.add_subcommand(spec.name);
    // The common options stand after the subcommand's name too.
    sub->fallthrough();
    TParsedCommand entry{&spec, sub, {}, nullptr};
    registerOptions(*sub, spec.options, entry.options);
    entry.operands = addOperands(*sub);
    parsed.push_back(std::move(entry));
  }

  // CLI11 takes the words last first, and leaves those it has not come to. A valued option that
  // runs out of words is the last word; nothing else is expected to throw.
  std::vector<std::string> reversed(words.rbegin(), words.rend());
  std::optional<std::string> thrown;
  bool valueMissing = false;
  try {
    app.parse(reversed);
  } catch (const CLI::ParseError& failure) {
    valueMissing = reversed.empty();
    thrown = failure.what();
  }

  // --help and --version win over anything else wrong.
  line.request = requested(app, common);
  if (line.request != TCommandLine::TRequest::Run) return true;

  // Words CLI11 could not place: those before the subcommand's name, and unknown options.
  const std::vector<std::string> unplaced = app.remaining();
  const auto firstWord = std::find_if(unplaced.begin(), unplaced.end(), [](const std::string& w) {
    return w.empty() || w.front() != '-';
  });
  if (firstWord != unplaced.end()) {
    error = "unknown command \"" + *firstWord + "\"";
    return false;
  }
  // A subcommand named after "--" is not among those CLI11 lists as parsed, but counts its parse.
  const auto found = std::find_if(parsed.begin(), parsed.end(),
                                  [](const TParsedCommand& c) { return c.app->count() > 0; });
  if (found == parsed.end()) {
    error = "no command given";
    return false;
  }
  const TParsedCommand& command = *found;
  line.command = command.spec->name;
  const std::string prefix = line.command + ": ";
  if (valueMissing) {
    error = prefix + "option " + shownOption(words.back()) + " needs a value";
    return false;
  }
  if (thrown) {
    error = prefix + *thrown;
    return false;
  }

  TArguments& arguments = line.arguments;
  for (const std::string& word : unplaced) {
    if (word == "-") {
      // A lone "-" is an operand, wherever it stands.
      arguments.operands.push_back(word);
    } else if (word != "--" && !takeEarlyOption(word, command.spec->options, arguments, error)) {
      error = prefix + error;
      return false;
    }
  }
  const std::vector<std::string>& operands = command.operands->results();
  // CLI11 reads a word such as "-5" as a negative number; without "--" the tool has always
  // taken every word that starts with "-" for an option.
  const std::vector<std::string> marks = command.app->remaining();
  if (std::find(marks.begin(), marks.end(), "--") == marks.end()) {
    const auto dashed = std::find_if(operands.begin(), operands.end(), [](const std::string& w) {
      return w.size() > 1 && w.front() == '-';
    });
    if (dashed != operands.end()) {
      error = prefix + "unknown option " + shownOption(*dashed);
      return false;
    }
  }
  arguments.operands.insert(arguments.operands.end(), operands.begin(), operands.end());
  if (!collectOptions(common, words, arguments, error) ||
      !collectOptions(command.options, words, arguments, error)) {
    error = prefix + error;
    return false;
  }
  return true;
}

}  // namespace tess::cli
