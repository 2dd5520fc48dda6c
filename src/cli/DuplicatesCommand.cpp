/*
 * Lists the groups of sprites in one file that findDuplicates reports as duplicates, either as
 * JSON or as one line of comma-joined IDs per group, such as "3,7,12". It exits with kExitNegative
 * when any group is found.
 */
#include <string>

#include <nlohmann/json.hpp>

#include "cli/Commands.h"
#include "core/spriteAnalysis.h"

namespace tess::cli {

int runDuplicates(TCliContext& context) {
  const auto& operands = context.arguments().operands;
  if (operands.size() != 1) {
    context.usageError("duplicates takes one FILE");
    return kExitTrouble;
  }
  TOpenedFile opened;
  if (!openSpriteFile(context, operands[0], opened)) return kExitTrouble;
  const TDuplicateGroups groups = findDuplicates(opened.file->Sprites);

  if (context.arguments().has("json")) {
    nlohmann::ordered_json json;
    json["groups"] = groups;
    context.printJson(json);
  } else if (groups.empty()) {
    context.print("no duplicates");
  } else {
    for (const auto& group : groups) {
      std::string line;
      for (const std::int32_t id : group) {
        // The comma goes before every ID but the first, so no line ends in a separator.
        if (!line.empty()) line += ',';
        line += std::to_string(id);
      }
      context.print(line);
    }
  }
  return groups.empty() ? kExitOk : kExitNegative;
}

}  // namespace tess::cli
