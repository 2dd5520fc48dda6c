#pragma once

#include <set>
#include <string>
#include <vector>

#include "cli/CliArgs.h"

namespace tess::cli {

// Which options a subcommand takes: those with a value ("--to 8.60" or "--to=8.60") and flags.
struct TOptionTable {
  std::set<std::string> valued;
  std::set<std::string> flags;
};

// A subcommand as the command line knows it: its name and its own options. Every subcommand
// takes the common options too (--client, --config, --quiet, --help, --version).
struct TCommandSpec {
  std::string name;
  TOptionTable options;
};

// What a command line asks for: the usage, the program's version, or a subcommand run with its
// operands and options (the common ones among them).
struct TCommandLine {
  enum class TRequest { Run, Help, Version };
  TRequest request = TRequest::Run;
  std::string command;
  TArguments arguments;
};

// Whether `name` is one of the options every subcommand takes.
[[nodiscard]] bool isCommonOption(const std::string& name);

// Reads `words`, the command-line words after the program name. The subcommand is the first word
// that is neither an option nor a common option's value; its own options follow it, the common
// ones stand anywhere, and "--" makes every later word an operand. --help or --version anywhere
// before "--" asks for the usage or the version, whatever else the words hold. False, with
// `error` saying why, for no or an unknown subcommand, an unknown option, a missing value, a
// value given to a flag, or an option given twice.
[[nodiscard]] bool parseCommandLine(const std::vector<std::string>& words,
                                    const std::vector<TCommandSpec>& commands, TCommandLine& line,
                                    std::string& error);

}  // namespace tess::cli
