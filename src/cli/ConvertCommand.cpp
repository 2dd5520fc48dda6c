/*
 * Writes a sprite file, or a sprite and object file pair, in the layout of a target version from
 * the catalog. runConvert checks the operands and --to, resolves the version, then either hands
 * over to convertPair or writes the sprite file alone after refusing an output that is the input
 * or may not be written. Both paths refuse a sprite count the target cannot hold, feed a progress
 * line during the write, and print what they wrote. Only the pair path converts objects and
 * reports, as notes or JSON, what that conversion dropped or made up.
 */
#include <optional>
#include <string>

#include "core/objectPair.h"
#include "core/objectVersion.h"
#include "core/saveRules.h"
#include "core/spriteAnalysis.h"
#include "core/wording.h"

#include "cli/Commands.h"
#include "cli/ObjectFilesCli.h"
#include "cli/SpriteIo.h"
#include "objects/objectConvert.h"

namespace tess::cli {

namespace {

// What the object file's move to the target left out or made up, as notes and as JSON.
nlohmann::ordered_json reportJson(const objects::TConversionReport& report) {
  // Empty maps still give "properties": {} and "values": {}, so the JSON keeps the same shape
  // whatever the report holds.
  nlohmann::ordered_json dropped;
  dropped["properties"] = nlohmann::ordered_json::object();
  for (const auto& [name, count] : report.droppedProperties) dropped["properties"][name] = count;
  dropped["values"] = nlohmann::ordered_json::object();
  for (const auto& [name, count] : report.droppedValues) dropped["values"][name] = count;
  dropped["idleGroups"] = report.droppedIdleGroups;
  dropped["frameDurations"] = report.droppedDurations;
  nlohmann::ordered_json made;
  made["frameDurations"] = report.madeDurations;
  made["movingGroups"] = report.madeGroups;
  return {{"dropped", dropped}, {"made", made}};
}

void noteReport(const TCliContext& context, const std::string& out,
                const objects::TConversionReport& report) {
  // conversionNotes words the report using countOf; each note is attached to the output object
  // file.
  for (const std::string& line : conversionNotes(report, countOf)) context.note(out, line);
}

// "convert IN.spr OUT.spr --to VERSION --dat IN.dat OUT.dat": both files for the target, written
// as one pair once the objects have moved and every sprite ID is known to exist.
int convertPair(TCliContext& context, const TVersionInfo& target) {
  const auto& operands = context.arguments().operands;
  const std::string& in = operands[0];
  const std::string& out = operands[1];
  // Dereferenced without a check, because runConvert comes here only when --dat is given.
  const std::string inDat = *context.arguments().value("dat");
  const std::string& outDat = operands[2];
  // Checked before anything is opened, so a version without an object layout writes nothing and
  // leaves the input files unread.
  if (!target.objectLayout) {
    context.error(
        {}, "version " + target.name + " gives no object file layout in the catalog (DATFamily)");
    return kExitTrouble;
  }
  TPairInput input;
  if (!openPairToWrite(context, {in, inDat}, {out, outDat}, input)) return kExitTrouble;
  TOpenedFile& opened = input.sprites;
  std::string reason;
  const TSprLayout layout = layoutOf(target);
  const std::size_t count = opened.file->Sprites.size();
  // Checked before the objects are converted, so an oversized sprite file fails with neither
  // output written.
  if (!countFits(layout.sprite32, count)) {
    context.error(in, "has " + countOf(count, "sprite") + "; version " + target.name +
                          " counts them in 16 bits and holds at most " +
                          std::to_string(kMaxSprites16));
    return kExitTrouble;
  }
  TObjectsForVersion converted;
  // The objects move to the target before any saving starts, so a conversion failure also leaves
  // both outputs untouched.
  if (!objectsForVersion(input.objects.opening.file, target, converted, reason)) {
    context.error(inDat, reason + "; nothing was written");
    return kExitTrouble;
  }
  const objects::TConversionReport& report = converted.report;
  TProgress progress("writing " + out, context.showProgress());
  // The progress object outlives the save, so the callback registered here stays valid while
  // savePair goes through the sprites.
  opened.file->onLoadSprite.push_back(TonLoadSprite(&progress, &TProgress::onSprite));
  if (!savePair(*opened.file, out, target.spriteSignature, layout,
                savedAlphaFor(opened.layout.alpha), converted.file, outDat, reason)) {
    context.error(out, writeFailureReason(out, reason));
    return kExitTrouble;
  }
  if (context.arguments().has("json")) {
    nlohmann::ordered_json json;
    json["version"] = target.name;
    json["sprites"] = {{"path", out}, {"count", count}};
    json["objects"] = {{"path", outDat}, {"count", converted.file.size()}};
    // update merges "dropped" and "made" at the top level, beside version, sprites and objects.
    json.update(reportJson(report));
    context.printJson(json);
    return kExitOk;
  }
  noteReport(context, outDat, report);
  context.print(out + ": " + countOf(count, "sprite") + " written as " + target.name);
  context.print(outDat + ": " + countOf(converted.file.size(), "object") + " written as " +
                objectLayoutName(*target.objectLayout, target, converted.file.header().signature,
                                 context.versions()));
  return kExitOk;
}

}  // namespace

int runConvert(TCliContext& context) {
  const auto& operands = context.arguments().operands;
  const auto to = context.arguments().value("to");
  const bool pair = context.arguments().has("dat");
  // The pair form needs three operands (IN.spr, OUT.spr and OUT.dat, while IN.dat comes from
  // --dat); the single form needs two. Both forms require --to.
  if (operands.size() != (pair ? 3u : 2u) || !to) {
    context.usageError(
        "convert takes IN OUT --to VERSION, or IN.spr OUT.spr --to VERSION --dat "
        "IN.dat OUT.dat");
    return kExitTrouble;
  }
  // Only the pair path builds JSON; the single-file path prints text only, so --json there is
  // refused rather than ignored.
  if (!pair && context.arguments().has("json")) {
    context.usageError("convert gives --json only with --dat");
    return kExitTrouble;
  }
  const std::string& in = operands[0];
  const std::string& out = operands[1];
  const std::optional<TVersionInfo> target = context.resolveVersion(*to);
  if (!target) {
    context.error({}, noVersionReason(*to));
    return kExitTrouble;
  }
  if (pair) return convertPair(context, *target);
  // These two checks belong to the single-file path; the pair path leaves them to openPairToWrite.
  if (sameFile(in, out)) {
    context.error(out, "is the input file; convert never changes its input");
    return kExitTrouble;
  }
  std::string reason;
  if (!mayWrite(out, context.arguments().has("force"), reason)) {
    context.error(out, reason);
    return kExitTrouble;
  }
  TOpenedFile opened;
  if (!openSpriteFile(context, in, opened)) return kExitTrouble;
  const TSprLayout layout = layoutOf(*target);
  const std::size_t count = opened.file->Sprites.size();
  // The same limit as in convertPair, checked before writing; e.g. a 32-bit input with more than
  // kMaxSprites16 sprites cannot go to a 16-bit target.
  if (!countFits(layout.sprite32, count)) {
    context.error(in, "has " + countOf(count, "sprite") + "; version " + target->name +
                          " counts them in 16 bits and holds at most " +
                          std::to_string(kMaxSprites16));
    return kExitTrouble;
  }
  // Only a note: the write still goes ahead, and partly transparent pixels are counted only when
  // alpha is actually lost.
  if (opened.layout.alpha && !layout.alpha) {
    // The target stores every coloured pixel opaque.
    const TPartialAlpha partial = countPartialAlpha(opened.file->Sprites);
    if (partial.pixels > 0) {
      context.note(in, counted(partial.pixels, "partly transparent pixel") + " in " +
                           counted(partial.sprites, "sprite") + " become opaque in " +
                           target->name);
    }
  }
  TProgress progress("writing " + out, context.showProgress());
  opened.file->onLoadSprite.push_back(TonLoadSprite(&progress, &TProgress::onSprite));
  // Given both the target layout and the input's layout; on failure, the reason comes from the
  // file's errorString.
  if (!saveAs(*opened.file, out, target->spriteSignature, layout, opened.layout)) {
    context.error(out, writeFailureReason(out, opened.file->errorString()));
    return kExitTrouble;
  }
  context.print(out + ": " + countOf(count, "sprite") + " written as " + target->name);
  return kExitOk;
}

}  // namespace tess::cli
