#pragma once

#include <string>
#include <vector>

#include "cli/CliContext.h"

namespace tess::cli {

// An action of a subcommand word such as "assets info".
struct TAction {
  const char* name;
  int (*run)(TCliContext&, const std::vector<std::string>& operands);
  std::vector<std::string> options;  // the subcommand's options this action takes
};

// Runs the action the first operand names. The options of all a subcommand's actions are
// parsed together, so each action refuses those that are not its own.
[[nodiscard]] int runAction(TCliContext& context, const char* subcommand,
                            const std::vector<TAction>& actions);

}  // namespace tess::cli
