// "objects import|export": chosen objects of one pair brought into another, or written out with
// just their sprites as a small new pair.

#include <string>
#include <vector>

#include "cli/CliActions.h"
#include "cli/CliArgs.h"
#include "cli/Commands.h"
#include "cli/ObjectFilesCli.h"
#include "core/objectExport.h"
#include "core/objectImport.h"
#include "core/objectPair.h"
#include "core/saveRules.h"

namespace tess::cli {

namespace {

// The array is indexed by object category: lists[c] and problem.category both pick their option
// name here. Its order must therefore follow the category numbering, and its length must equal
// kObjectCategoryCount.
constexpr const char* kChoiceOptions[] = {"items", "outfits", "effects", "missiles"};

// The objects --items, --outfits, --effects and --missiles name, each within what `from` has.
// False (after reporting it) for a list that does not read or names an ID `from` lacks, or for no
// list at all.
bool chosenObjects(TCliContext& context, const std::string& path, const objects::TObjectFile& from,
                   TObjectChoice& chosen) {
  TChoiceLists lists;
  bool any = false;
  for (std::size_t c = 0; c < objects::kObjectCategoryCount; ++c) {
    lists[c] = context.arguments().value(kChoiceOptions[c]);
    // any stays false only when none of the four options was given.
    any = any || lists[c].has_value();
  }
  if (!any) {
    context.usageError("name the objects with --items, --outfits, --effects or --missiles");
    return false;
  }
  TChoiceProblem problem;
  if (chooseObjects(lists, from, chosen, problem)) return true;
  // A list that does not parse is a usage error naming its option. An ID the source lacks is
  // reported against the object file.
  if (problem.badList) {
    context.usageError(std::string("--") + kChoiceOptions[problem.category] + ": " + problem.text);
  } else {
    context.error(path, problem.text);
  }
  return false;
}

// What the objects' move left out or made up.
void noteReport(const TCliContext& context, const std::string& out,
                const objects::TConversionReport& report) {
  // conversionNotes gets countOf to word its counts.
  for (const std::string& line : conversionNotes(report, countOf)) context.note(out, line);
}

// What was brought over, as --json gives it.
nlohmann::ordered_json planJson(const TObjectImport& plan) {
  nlohmann::ordered_json json;
  json["objects"] = plan.objects.size();
  json["spritesAdded"] = plan.appended.size();
  json["spritesReused"] = plan.reused;
  // The key is always present, as an empty object when nothing was dropped.
  json["droppedProperties"] = nlohmann::ordered_json::object();
  for (const auto& [name, count] : plan.report.droppedProperties)
    json["droppedProperties"][name] = count;
  return json;
}

// "OUT.dat: 3 objects imported; 40 sprites added to OUT.spr, 2 found there already", or the JSON.
int reportPlan(TCliContext& context, const TObjectImport& plan, const TPairPaths& out,
               const std::string& verb) {
  if (context.arguments().has("json")) {
    context.printJson(planJson(plan));
    return kExitOk;
  }
  noteReport(context, out.objects, plan.report);
  context.print(out.objects + ": " + countOf(plan.objects.size(), "object") + " " + verb + "; " +
                countOf(plan.appended.size(), "sprite") + " added to " + out.sprites + ", " +
                std::to_string(plan.reused) + " found there already");
  return kExitOk;
}

// Brings the plan's objects and sprites into `target`'s pair and writes it to `out`.
int writeImport(TCliContext& context, TPairInput& target, TSpriteFile& fromSprites,
                const TObjectImport& plan, const TPairPaths& out, const std::string& verb) {
  // merged is built apart from the target's object file, so a failing merge leaves the target pair
  // untouched.
  objects::TObjectFile merged;
  std::string reason;
  if (!withImportedObjects(target.objects.opening.file, plan, merged, reason)) {
    context.error(out.objects, reason + "; nothing was written");
    return kExitTrouble;
  }
  TSpriteFile& sprites = *target.sprites.file;
  // The count is checked before any sprite is appended, so a refused import changes nothing in
  // memory.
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
  // savePair writes the sprite file and the object file together, with the merged objects and the
  // sprite file's own signature and layout.
  if (!savePair(sprites, out.sprites, sprites.signature, target.sprites.layout,
                savedAlphaFor(target.sprites.layout.alpha), merged, out.objects, reason)) {
    context.error(out.sprites, writeFailureReason(out.sprites, reason));
    return kExitTrouble;
  }
  return reportPlan(context, plan, out, verb);
}

// ---- import -------------------------------------------------------------------------------

int runObjectsImport(TCliContext& context, const std::vector<std::string>& operands) {
  // Four operands rewrite DEST in place. Five put the result in --out OUT.spr and the fifth
  // operand.
  if (operands.size() != 4 && operands.size() != 5) {
    context.usageError(
        "objects import takes DEST.spr DEST.dat FROM.spr FROM.dat, and OUT.dat with --out OUT.spr");
    return kExitTrouble;
  }
  const TPairPaths dest{operands[0], operands[1]};
  const TPairPaths from{operands[2], operands[3]};
  const bool elsewhere = context.arguments().has("out");
  // --out and the fifth operand must come together; either one without the other is a usage error.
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
  // In place, openPairToWrite skips the same-kind checks between DEST and OUT, which are then the
  // same pair.
  if (!openPairToWrite(context, dest, out, target, !elsewhere)) return kExitTrouble;
  TPairInput source;
  // The source is read without the output checks, since nothing is written over it.
  if (!openSpriteFile(context, from.sprites, source.sprites)) return kExitTrouble;
  // The source object file is tried first in the version its sprite file was read as.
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
  // planObjectImport works out which objects and sprites come over and which sprites the target
  // already holds, before anything is merged or written.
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
  // --to is required, since without it there is no target version.
  if (operands.size() != 4 || !to) {
    context.usageError("objects export takes FROM.spr FROM.dat OUT.spr OUT.dat --to VERSION");
    return kExitTrouble;
  }
  const std::optional<TVersionInfo> version = context.resolveVersion(*to);
  if (!version) {
    context.error({}, noVersionReason(*to));
    return kExitTrouble;
  }
  // A version without an object layout cannot receive objects, so it is refused before any file is
  // read.
  if (!version->objectLayout) {
    context.error(
        {}, "version " + version->name + " gives no object file layout in the catalog (DATFamily)");
    return kExitTrouble;
  }
  const TPairPaths from{operands[0], operands[1]};
  const TPairPaths out{operands[2], operands[3]};
  TPairInput source;
  // Here the outputs are always new files, so inPlace stays false.
  if (!openPairToWrite(context, from, out, source)) return kExitTrouble;
  TObjectChoice chosen;
  if (!chosenObjects(context, from.objects, source.objects.opening.file, chosen)) {
    return kExitTrouble;
  }
  TProgress progress("writing " + out.sprites, context.showProgress());
  TExport exported;
  std::string reason;
  if (!saveExportedPair(*source.sprites.file, source.objects.opening.file, chosen, *version,
                        out.sprites, out.objects, {TonLoadSprite(&progress, &TProgress::onSprite)},
                        exported, reason)) {
    // Plan, NoSprites and Objects fail before writing, and the Plan and Objects messages say that
    // nothing was written. Write and Done point at the sprite output with the write failure.
    switch (exported.stage) {
      case TExportStage::Plan:
        context.error(from.objects, reason + "; nothing was written");
        break;
      case TExportStage::NoSprites:
        context.error(from.objects, "the chosen objects draw no sprite; a sprite file needs one");
        break;
      case TExportStage::Objects:
        context.error(out.objects, reason + "; nothing was written");
        break;
      case TExportStage::Write:
      case TExportStage::Done:
        context.error(out.sprites, writeFailureReason(out.sprites, reason));
        break;
    }
    return kExitTrouble;
  }
  return reportPlan(context, exported.plan, out, "exported");
}

}  // namespace

int runObjects(TCliContext& context) {
  // Both actions take the four choice options and --json. Import adds --out, export adds --to, and
  // both allow --force.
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
