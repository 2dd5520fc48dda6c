/*
 * Prints the header facts of one sprite file, as lines or as one JSON object: its signature, the
 * version it was read as, the catalog version it belongs to, count width, alpha, sprite count,
 * empty sprites and size in bytes. Once the file opens, it always exits with kExitOk.
 */
#include <string>

#include <nlohmann/json.hpp>

#include "cli/Commands.h"
#include "core/versionDetect.h"

namespace tess::cli {

int runInfo(TCliContext& context) {
  const auto& operands = context.arguments().operands;
  if (operands.size() != 1) {
    context.usageError("info takes one FILE");
    return kExitTrouble;
  }
  TOpenedFile opened;
  if (!openSpriteFile(context, operands[0], opened)) return kExitTrouble;

  // The sprites marked isDUmmy are the ones counted as empty.
  std::size_t empty = 0;
  for (const auto& sprite : opened.file->Sprites) {
    if (sprite->isDUmmy) ++empty;
  }
  const std::string version = opened.version ? opened.version->name : "unknown";
  // The config.ini section the version is, or is a layout variant of.
  const std::string catalogName =
      opened.version ? catalogNameOf(*opened.version, context.versions()) : std::string();
  const std::size_t sprites = opened.file->Sprites.size();
  if (context.arguments().has("json")) {
    nlohmann::ordered_json json;
    json["signature"] = signatureHex(opened.signature);
    json["version"] = version;
    json["catalogVersion"] =
        catalogName.empty() ? nlohmann::ordered_json() : nlohmann::ordered_json(catalogName);
    json["countBits"] = opened.layout.countBits();
    json["alpha"] = opened.layout.alpha;
    json["sprites"] = sprites;
    json["empty"] = empty;
    json["bytes"] = opened.bytes;
    context.printJson(json);
    return kExitOk;
  }
  context.print("signature: " + signatureHex(opened.signature));
  context.print("version: " + version);
  // The catalog line appears only when it names something other than the version itself.
  if (!catalogName.empty() && catalogName != version) {
    context.print("catalog version: " + catalogName + " (in another layout)");
  }
  context.print("count width: " + std::to_string(opened.layout.countBits()) + " bits");
  context.print(std::string("alpha: ") + (opened.layout.alpha ? "yes" : "no"));
  context.print("sprites: " + std::to_string(sprites));
  context.print("empty: " + std::to_string(empty));
  context.print("bytes: " + std::to_string(opened.bytes));
  return kExitOk;
}

}  // namespace tess::cli
