/*
 * Dispatches a subcommand's action word. The first operand picks a TAction by name, and any option
 * that is neither common nor in that action's own list is refused as a usage error. The chosen
 * action then runs on the remaining operands; a missing or unknown action word also reports a
 * usage error and yields kExitTrouble.
 */
#include "cli/CliActions.h"

#include <algorithm>

#include "cli/CommandLine.h"

namespace tess::cli {

int runAction(TCliContext& context, const char* subcommand, const std::vector<TAction>& actions) {
  const auto& operands = context.arguments().operands;
  if (operands.empty()) {
    context.usageError(std::string(subcommand) + " needs an action");
    return kExitTrouble;
  }
  // The first action whose name matches wins, so a later entry with the same name is never
  // reached.
  for (const TAction& action : actions) {
    if (operands[0] != action.name) continue;
    for (const auto& [name, value] : context.arguments().options) {
      if (!isCommonOption(name) &&
          std::find(action.options.begin(), action.options.end(), name) == action.options.end()) {
        context.usageError(std::string(subcommand) + " " + action.name + " does not take --" +
                           name);
        return kExitTrouble;
      }
    }
    return action.run(context, {operands.begin() + 1, operands.end()});
  }
  context.usageError("unknown action \"" + operands[0] + "\" of " + subcommand);
  return kExitTrouble;
}

}  // namespace tess::cli
