// "usage FILE.spr FILE.dat": which objects draw a sprite, or which sprites no object draws.

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "cli/Commands.h"
#include "cli/ObjectFilesCli.h"
#include "objects/spriteUsage.h"

namespace tess::cli {

namespace {

using json = nlohmann::ordered_json;

// Group keys appear only for grouped uses, so other entries have no group fields. tileX and tileY
// come from place.w and place.h.
json useJson(const objects::TSpriteUse& use, bool grouped) {
  json entry = {{"category", std::string(objects::categoryName(use.category))}, {"id", use.id}};
  if (grouped) {
    entry["group"] = use.group;
    entry["groupType"] = use.groupType;
  }
  entry["frame"] = use.place.frame;
  entry["patternX"] = use.place.x;
  entry["patternY"] = use.place.y;
  entry["patternZ"] = use.place.z;
  entry["layer"] = use.place.layer;
  entry["tileX"] = use.place.w;
  entry["tileY"] = use.place.h;
  return entry;
}

std::string useText(const objects::TSpriteUse& use, bool grouped) {
  std::string text = objects::objectName(use.category, use.id) + ": ";
  if (grouped) {
    // groupType 0 reads as idle and 1 as moving; any other value is shown by number, so 2 gives
    // "type 2".
    text += "group " + std::to_string(use.group) + " (" +
            (use.groupType == 0   ? std::string("idle")
             : use.groupType == 1 ? std::string("moving")
                                  : "type " + std::to_string(use.groupType)) +
            "), ";
  }
  const objects::TSpritePlace& at = use.place;
  return text + "frame " + std::to_string(at.frame) + ", pattern " + std::to_string(at.x) + "," +
         std::to_string(at.y) + "," + std::to_string(at.z) + ", layer " + std::to_string(at.layer) +
         ", tile " + std::to_string(at.w) + "," + std::to_string(at.h);
}

}  // namespace

// Has three modes: --sprite lists the uses of one sprite, --unused lists sprites no object draws,
// and neither option prints a summary. Giving both options is refused before any file is read.
int runUsage(TCliContext& context) {
  const auto& operands = context.arguments().operands;
  if (operands.size() != 2) {
    context.usageError("usage takes FILE.spr and FILE.dat");
    return kExitTrouble;
  }
  const auto spriteOption = context.arguments().value("sprite");
  const bool unusedOption = context.arguments().has("unused");
  if (spriteOption && unusedOption) {
    context.usageError("usage takes --sprite or --unused, not both");
    return kExitTrouble;
  }
  const bool asJson = context.arguments().has("json");

  std::optional<TVersionInfo> chosen;
  // chosen may stay empty, in which case the object file is read with the version the sprite
  // file's head gives.
  if (!clientVersion(context, chosen)) return kExitTrouble;
  TSpriteFileHead sprites;
  if (!readSpriteFileHead(context, operands[0], sprites)) return kExitTrouble;
  const std::uint32_t count = sprites.count;
  std::optional<std::int64_t> sprite;
  if (spriteOption) {
    // IDs start at 1. An ID above the file's count is refused below, so --sprite 501 fails on a
    // 500-sprite file.
    sprite = parseNumber(*spriteOption, 1, INT32_MAX);
    if (!sprite) {
      context.usageError("--sprite takes a sprite ID of 1 or more, not \"" + *spriteOption + "\"");
      return kExitTrouble;
    }
    if (*sprite > count) {
      context.error(sprites.path, "has " + countOf(count, "sprite") + "; sprite " +
                                      std::to_string(*sprite) + " is beyond them");
      return kExitTrouble;
    }
  }
  TObjectFileRead read;
  if (!readObjectFile(context, operands[1], chosen ? chosen : sprites.version, read)) {
    return kExitTrouble;
  }
  // readObjectFile can succeed without the file opening; opened and reason carry that outcome
  // separately.
  if (!read.opened) {
    context.error(read.path, read.reason);
    return kExitTrouble;
  }
  const objects::TObjectFile& file = read.opening.file;
  // Built once from the object file and the sprite count, and used by all three modes.
  const objects::TSpriteUsage usage(file, count);

  if (sprite) {
    const auto id = static_cast<std::uint32_t>(*sprite);
    const std::vector<objects::TSpriteUse> uses = usage.usesOf(file, id);
    // Only outfit uses in a layout with frame groups carry group fields.
    const auto grouped = [&](const objects::TSpriteUse& use) {
      return use.category == objects::TObjectCategory::Outfit && file.layout().frameGroups;
    };
    if (asJson) {
      json list = json::array();
      for (const auto& use : uses) list.push_back(useJson(use, grouped(use)));
      context.print(jsonLine({{"sprite", id}, {"uses", std::move(list)}}));
    } else if (uses.empty()) {
      context.print("sprite " + std::to_string(id) + ": drawn by no object");
    } else {
      for (const auto& use : uses) context.print(useText(use, grouped(use)));
    }
    return kExitOk;
  }

  if (unusedOption) {
    const std::vector<std::uint32_t> unused = usage.unused();
    if (asJson) {
      context.print(
          jsonLine({{"sprites", count}, {"unusedCount", unused.size()}, {"unused", unused}}));
    } else {
      context.print(std::to_string(unused.size()) + " of " + countOf(count, "sprite") + " unused" +
                    (unused.empty() ? "" : ":"));
      if (!unused.empty()) {
        context.print(formatIdList(std::vector<std::int32_t>(unused.begin(), unused.end())));
      }
    }
    return kExitOk;
  }

  const objects::TReferenceSummary& summary = usage.summary();
  // used is the sprite count minus the unused count; for example, 500 sprites with 20 unused give
  // 480.
  const std::uint64_t used = count - usage.unusedCount();
  if (asJson) {
    context.print(jsonLine({{"sprites", count},
                            {"used", used},
                            {"unusedCount", usage.unusedCount()},
                            {"references", summary.references},
                            {"transparent", summary.transparent},
                            {"highestSpriteId", summary.highestId},
                            {"referencesBeyond", usage.referencesBeyond().size()},
                            {"layout", layoutJson(file.layout(), read.opening.layoutName)}}));
  } else {
    context.print("sprites: " + std::to_string(count));
    context.print("used: " + std::to_string(used));
    context.print("unused: " + std::to_string(usage.unusedCount()));
    context.print("references: " + std::to_string(summary.references) + " (" +
                  std::to_string(summary.transparent) + " transparent)");
    context.print("highest sprite ID: " + std::to_string(summary.highestId));
    context.print("references beyond the sprites: " +
                  std::to_string(usage.referencesBeyond().size()));
    context.print("object layout: " + read.opening.layoutName);
  }
  return kExitOk;
}

}  // namespace tess::cli
