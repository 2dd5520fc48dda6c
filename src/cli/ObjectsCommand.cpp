// "objects import|export": chosen objects of one pair brought into another, or written out with
// just their sprites as a small new pair.

#include <string>
#include <vector>

#include "cli/CliActions.h"
#include "cli/CliArgs.h"
#include "cli/Commands.h"
#include "cli/ObjectFilesCli.h"
#include "core/objectImport.h"
#include "core/objectPair.h"
#include "core/saveRules.h"

namespace tess::cli {

namespace {

constexpr const char* kChoiceOptions[] = {"items", "outfits", "effects", "missiles"};

// The objects --items, --outfits, --effects and --missiles name, each within what `from` has.
// False (after reporting it) for a list that does not read or names an ID `from` lacks, or for no
// list at all.
bool chosenObjects(TCliContext& context, const std::string& path, const objects::TObjectFile& from,
                   TObjectChoice& chosen) {
  bool any = false;
  for (std::size_t c = 0; c < objects::kObjectCategoryCount; ++c) {
    const std::optional<std::string> text = context.arguments().value(kChoiceOptions[c]);
    if (!text) continue;
    any = true;
    TIdList list;
    std::string error;
    if (!TIdList::parse(*text, list, error)) {
      context.usageError(std::string("--") + kChoiceOptions[c] + ": " + error);
      return false;
    }
    const objects::TObjectCategory category = objects::kObjectCategories[c];
    const std::uint32_t first = objects::firstIdOf(category);
    const std::uint32_t last = first + from.header().count(category) - 1;
    std::int64_t beyond = 0;
    for (const std::int32_t id : list.resolve(static_cast<std::int32_t>(last), beyond)) {
      if (static_cast<std::uint32_t>(id) < first) {
        context.error(path, objects::objectName(category, static_cast<std::uint32_t>(id)) +
                                " does not exist: " + std::string(kChoiceOptions[c]) +
                                " start at " + std::to_string(first));
        return false;
      }
      chosen[c].push_back(static_cast<std::uint32_t>(id));
    }
    if (beyond != 0) {
      context.error(path,
                    "has no " + objects::objectName(category, static_cast<std::uint32_t>(beyond)));
      return false;
    }
  }
  if (!any) context.usageError("name the objects with --items, --outfits, --effects or --missiles");
  return any;
}

// Brings the plan's objects and sprites into `target`'s pair and writes it to `out`.
int writeImport(TCliContext& context, TPairInput& target, TSpriteFile& fromSprites,
                const TObjectImport& plan, const TPairPaths& out, const std::string& verb) {
  objects::TObjectFile merged;
  std::string reason;
  if (!withImportedObjects(target.objects.opening.file, plan, merged, reason)) {
    context.error(out.objects, reason + "; nothing was written");
    return kExitTrouble;
  }
  TSpriteFile& sprites = *target.sprites.file;
  const std::size_t total = sprites.Sprites.size() + plan.appended.size();
  if (!countFits(target.sprites.layout.sprite32, total)) {
    context.error(out.sprites, "would have " + countOf(total, "sprite") +
                                   "; its count is 16 bits wide and holds at most " +
                                   std::to_string(kMaxSprites16));
    return kExitTrouble;
  }
  for (auto& sprite :
       importedSprites(fromSprites, plan, static_cast<std::int32_t>(sprites.Sprites.size()) + 1)) {
    sprites.Sprites.push_back(std::move(sprite));
  }
  if (!savePair(sprites, out.sprites, sprites.signature, target.sprites.layout,
                savedAlphaFor(target.sprites.layout.alpha), merged, out.objects, reason)) {
    context.error(out.sprites, writeFailureReason(out.sprites, reason));
    return kExitTrouble;
  }
  for (const auto& [name, count] : plan.report.droppedProperties) {
    context.note(out.objects, "property " + name + " dropped from " + countOf(count, "object"));
  }
  if (context.arguments().has("json")) {
    nlohmann::ordered_json json;
    json["objects"] = plan.objects.size();
    json["spritesAdded"] = plan.appended.size();
    json["spritesReused"] = plan.reused;
    json["droppedProperties"] = nlohmann::ordered_json::object();
    for (const auto& [name, count] : plan.report.droppedProperties)
      json["droppedProperties"][name] = count;
    context.printJson(json);
    return kExitOk;
  }
  context.print(out.objects + ": " + countOf(plan.objects.size(), "object") + " " + verb + "; " +
                countOf(plan.appended.size(), "sprite") + " added to " + out.sprites + ", " +
                std::to_string(plan.reused) + " found there already");
  return kExitOk;
}

// ---- import -------------------------------------------------------------------------------

int runObjectsImport(TCliContext& context, const std::vector<std::string>& operands) {
  if (operands.size() != 4 && operands.size() != 5) {
    context.usageError(
        "objects import takes DEST.spr DEST.dat FROM.spr FROM.dat, and OUT.dat with --out OUT.spr");
    return kExitTrouble;
  }
  const TPairPaths dest{operands[0], operands[1]};
  const TPairPaths from{operands[2], operands[3]};
  const bool elsewhere = context.arguments().has("out");
  if (elsewhere != (operands.size() == 5)) {
    context.usageError("--out OUT.spr goes with a fifth operand, OUT.dat");
    return kExitTrouble;
  }
  if (!elsewhere && !context.arguments().has("force")) {
    context.error(dest.sprites,
                  "objects import replaces the pair only with --force; or name another with --out");
    return kExitTrouble;
  }
  const TPairPaths out =
      elsewhere ? TPairPaths{*context.arguments().value("out"), operands[4]} : dest;
  TPairInput target;
  if (!openPairToWrite(context, dest, out, target, !elsewhere)) return kExitTrouble;
  TPairInput source;
  if (!openSpriteFile(context, from.sprites, source.sprites)) return kExitTrouble;
  if (!readObjectFile(context, from.objects, source.sprites.version, source.objects)) {
    return kExitTrouble;
  }
  if (!source.objects.opened) {
    context.error(from.objects, source.objects.reason);
    return kExitTrouble;
  }
  TObjectChoice chosen;
  if (!chosenObjects(context, from.objects, source.objects.opening.file, chosen)) {
    return kExitTrouble;
  }
  TObjectImport plan;
  std::string reason;
  if (!planObjectImport(*target.sprites.file, target.objects.opening.file, *source.sprites.file,
                        source.objects.opening.file, chosen, plan, reason)) {
    context.error(from.objects, reason + "; nothing was written");
    return kExitTrouble;
  }
  return writeImport(context, target, *source.sprites.file, plan, out, "imported");
}

// ---- export -------------------------------------------------------------------------------

int runObjectsExport(TCliContext& context, const std::vector<std::string>& operands) {
  const auto to = context.arguments().value("to");
  if (operands.size() != 4 || !to) {
    context.usageError("objects export takes FROM.spr FROM.dat OUT.spr OUT.dat --to VERSION");
    return kExitTrouble;
  }
  const std::optional<TVersionInfo> version = context.resolveVersion(*to);
  if (!version) {
    context.error({}, noVersionReason(*to));
    return kExitTrouble;
  }
  if (!version->objectLayout) {
    context.error(
        {}, "version " + version->name + " gives no object file layout in the catalog (DATFamily)");
    return kExitTrouble;
  }
  const TPairPaths from{operands[0], operands[1]};
  const TPairPaths out{operands[2], operands[3]};
  TPairInput source;
  if (!openPairToWrite(context, from, out, source)) return kExitTrouble;
  TObjectChoice chosen;
  if (!chosenObjects(context, from.objects, source.objects.opening.file, chosen)) {
    return kExitTrouble;
  }
  // A new pair of the version, with no objects and no sprites yet.
  TPairInput target;
  target.sprites.file = std::make_unique<TSpriteFile>(context.host());
  target.sprites.file->signature = version->spriteSignature;
  target.sprites.layout = layoutOf(*version);
  const std::uint32_t signature = version->objectSignatures.empty()
                                      ? source.objects.opening.file.header().signature
                                      : version->objectSignatures.front();
  std::string reason;
  if (!objects::TObjectFile::build(signature, *version->objectLayout, {},
                                   target.objects.opening.file, reason)) {
    context.error(out.objects, reason);
    return kExitTrouble;
  }
  TObjectImport plan;
  if (!planObjectImport(*target.sprites.file, target.objects.opening.file, *source.sprites.file,
                        source.objects.opening.file, chosen, plan, reason)) {
    context.error(from.objects, reason + "; nothing was written");
    return kExitTrouble;
  }
  if (plan.appended.empty()) {
    context.error(from.objects, "the chosen objects draw no sprite; a sprite file needs one");
    return kExitTrouble;
  }
  return writeImport(context, target, *source.sprites.file, plan, out, "exported");
}

}  // namespace

int runObjects(TCliContext& context) {
  const std::vector<std::string> choice = {"items", "outfits", "effects", "missiles", "json"};
  std::vector<std::string> importOptions = choice;
  importOptions.insert(importOptions.end(), {"out", "force"});
  std::vector<std::string> exportOptions = choice;
  exportOptions.insert(exportOptions.end(), {"to", "force"});
  return runAction(
      context, "objects",
      {{"import", runObjectsImport, importOptions}, {"export", runObjectsExport, exportOptions}});
}

}  // namespace tess::cli
