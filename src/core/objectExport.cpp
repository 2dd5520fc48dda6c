/*
 * Chooses objects of an object file by per-category ID lists, and moves chosen objects between
 * pairs of sprite and object files. chooseObjects turns each category's list into IDs checked
 * against that category's range. The resulting choice feeds planObjectImport, which serves both
 * saveExportedPair and planPairImport. saveExportedPair writes the choice as a new pair built from
 * an empty object file of the version. planPairImport merges the choice into the open pair without
 * changing it. readSourcePair loads the other pair those imports take from, detecting its version
 * from the sprite file.
 */
#include "core/objectExport.h"

#include <utility>

#include "core/idList.h"
#include "core/objectPair.h"
#include "core/saveRules.h"
#include "core/spriteObjects.h"
#include "core/versionDetect.h"
#include "objects/objectTypes.h"

namespace tess {

bool chooseObjects(const TChoiceLists& lists, const objects::TObjectFile& from,
                   TObjectChoice& chosen, TChoiceProblem& problem) {
  TObjectChoice choice;
  for (std::size_t c = 0; c < objects::kObjectCategoryCount; ++c) {
    if (!lists[c]) continue;
    // The category is set before parsing, so the problem names it for a bad list and for a missing
    // ID alike.
    problem.category = c;
    TIdList list;
    if (!TIdList::parse(*lists[c], list, problem.text)) {
      problem.badList = true;
      return false;
    }
    problem.badList = false;
    const objects::TObjectCategory category = objects::kObjectCategories[c];
    const std::uint32_t first = objects::firstIdOf(category);
    // IDs run from first to first + count - 1: first 100 and count 50 give last 149. Resolving up
    // to `last` sends higher IDs to `beyond`.
    const std::uint32_t last = first + from.header().count(category) - 1;
    std::int64_t beyond = 0;
    for (const std::int32_t id : list.resolve(static_cast<std::int32_t>(last), beyond)) {
      // resolve counts from 1, but a category may start higher: with first 100, a listed 5 is
      // refused here.
      if (static_cast<std::uint32_t>(id) < first) {
        problem.text = objects::objectName(category, static_cast<std::uint32_t>(id)) +
                       " does not exist: they start at " + std::to_string(first);
        return false;
      }
      choice[c].push_back(static_cast<std::uint32_t>(id));
    }
    // `beyond` holds the smallest listed ID above the category's last one.
    if (beyond != 0) {
      problem.text = "has no " + objects::objectName(category, static_cast<std::uint32_t>(beyond));
      return false;
    }
  }
  // `chosen` is written only once every category has passed; on failure it keeps what it held.
  chosen = std::move(choice);
  return true;
}

bool saveExportedPair(const TSpriteFile& fromSprites, const objects::TObjectFile& from,
                      const TObjectChoice& chosen, const TVersionInfo& version,
                      const std::string& spritePath, const std::string& objectPath,
                      const std::vector<TonLoadSprite>& progress, TExport& result,
                      std::string& reason) {
  // Reset so that the stage reads Plan until planning has succeeded.
  result = TExport{};
  // A new pair of the version, with no objects and no sprites yet, that the chosen objects are
  // brought into as into any other.
  objects::TObjectFile empty;
  // The source's signature and layout with no objects, converted next to the version's layout.
  if (!objects::TObjectFile::build(from.header().signature, from.layout(), {}, empty, reason)) {
    return false;
  }
  TObjectsForVersion target;
  if (!objectsForVersion(empty, version, target, reason)) return false;
  // The new sprite file starts empty, so planObjectImport finds nothing to reuse and appends each
  // distinct drawn sprite once.
  TSpriteFile sprites(fromSprites.host());
  sprites.loaded = true;
  sprites.signature = version.spriteSignature;
  if (!planObjectImport(sprites, target.file, fromSprites, from, chosen, result.plan, reason)) {
    return false;
  }
  if (result.plan.appended.empty()) {
    result.stage = TExportStage::NoSprites;
    reason = "the chosen objects draw no sprite, and a sprite file needs one";
    return false;
  }
  result.stage = TExportStage::Objects;
  objects::TObjectFile exported;
  if (!withImportedObjects(target.file, result.plan, exported, reason)) return false;
  const TSprLayout layout = layoutOf(version);
  // The message names kMaxSprites16 as the version's limit.
  if (!countFits(layout.sprite32, result.plan.appended.size())) {
    reason = "the chosen objects draw " + std::to_string(result.plan.appended.size()) +
             " sprites; version " + version.name + " holds at most " +
             std::to_string(kMaxSprites16);
    return false;
  }
  result.stage = TExportStage::Write;
  // Numbered from 1, as these are the only sprites in the new file.
  sprites.Sprites = importedSprites(fromSprites, result.plan, 1);
  sprites.onLoadSprite = progress;
  if (!savePair(sprites, spritePath, version.spriteSignature, layout, savedAlphaFor(version.alpha),
                exported, objectPath, reason)) {
    return false;
  }
  result.stage = TExportStage::Done;
  return true;
}

bool readSourcePair(IEditorHost& host, const std::string& spritePath, const std::string& objectPath,
                    const std::vector<TVersionInfo>& versions, TSourcePair& pair,
                    std::string& reason) {
  // Only the sprite file decides the version; the object file is then opened with that version
  // first.
  const std::optional<TVersionInfo> version = detectCatalogVersion(spritePath, versions);
  if (!version) {
    reason = fileNameOf(spritePath) + ": no version in config.ini reads it";
    return false;
  }
  TSourcePair read;
  read.version = *version;
  read.sprites = std::make_unique<TSpriteFile>(host);
  if (!read.sprites->load(spritePath, layoutOf(*version))) {
    reason = fileNameOf(spritePath) + ": " + read.sprites->errorString();
    return false;
  }
  std::string why;
  if (!TOpenObjects::open(objectPath, version, versions, read.objects, why)) {
    reason = fileNameOf(objectPath) + ": " + why;
    return false;
  }
  // With a limit of 1, only the first object naming a missing sprite is reported.
  const std::vector<std::string> problems = pairProblems(
      read.objects->file(), static_cast<std::uint32_t>(read.sprites->Sprites.size()), 1);
  if (!problems.empty()) {
    reason = fileNameOf(objectPath) + ": " + problems.front();
    return false;
  }
  // `pair` is written only when both files read and agree.
  pair = std::move(read);
  return true;
}

bool planPairImport(const TSpriteFile& sprites, const TOpenObjects& objects,
                    const TVersionInfo& version, const TSourcePair& source,
                    const TObjectChoice& chosen, const std::vector<TVersionInfo>& versions,
                    TPairImport& result, std::string& reason) {
  TPairImport planned;
  if (!planObjectImport(sprites, objects.file(), *source.sprites, source.objects->file(), chosen,
                        planned.plan, reason)) {
    return false;
  }
  // The open file's sprites plus those appended: 65000 present and 600 appended give 65600.
  const std::size_t total = sprites.Sprites.size() + planned.plan.appended.size();
  if (!countFits(version.sprite32, total)) {
    reason = "the sprite file would have " + std::to_string(total) + " sprites; version " +
             version.name + " holds at most " + std::to_string(kMaxSprites16);
    return false;
  }
  objects::TObjectFile merged;
  if (!withImportedObjects(objects.file(), planned.plan, merged, reason)) return false;
  // The appended sprites take IDs after the open file's last, matching the IDs planObjectImport
  // gave them.
  planned.sprites = importedSprites(*source.sprites, planned.plan,
                                    static_cast<std::int32_t>(sprites.Sprites.size()) + 1);
  // The merged objects keep the open file's path and are marked edited, so they count as unsaved
  // work.
  planned.objects = std::make_unique<TOpenObjects>(objects.path(),
                                                   openingOf(std::move(merged), version, versions));
  planned.objects->markEdited();
  // `result` is written only on success; the open pair itself is left as it was.
  result = std::move(planned);
  return true;
}

}  // namespace tess
