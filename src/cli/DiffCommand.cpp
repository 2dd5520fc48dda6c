/*
 * Compares two sprite files ID by ID and reports three lists, as text or JSON: IDs whose pixels
 * differ, IDs only the second file has, and IDs only the first has. Both files are opened the same
 * way. The shared ID range is compared with samePixels, and the tail of the longer file becomes
 * added or removed. Differences of signature or layout are noted, but they do not count toward the
 * exit code.
 */
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli/Commands.h"
#include "core/spriteAnalysis.h"
#include "core/versionDetect.h"

namespace tess::cli {

namespace {

// Builds the inclusive run first..last. When first is past last, as it is for the shorter side,
// the run is empty.
std::vector<std::int32_t> idRange(std::size_t first, std::size_t last) {
  std::vector<std::int32_t> ids;
  for (std::size_t id = first; id <= last; ++id) ids.push_back(static_cast<std::int32_t>(id));
  return ids;
}

}  // namespace

int runDiff(TCliContext& context) {
  const auto& operands = context.arguments().operands;
  if (operands.size() != 2) {
    context.usageError("diff takes two files, A and B");
    return kExitTrouble;
  }
  TOpenedFile a;
  TOpenedFile b;
  if (!openSpriteFile(context, operands[0], a) || !openSpriteFile(context, operands[1], b)) {
    return kExitTrouble;
  }
  const auto& left = a.file->Sprites;
  const auto& right = b.file->Sprites;
  const std::size_t common = std::min(left.size(), right.size());
  std::vector<std::int32_t> changed;
  // Sprite IDs are 1-based, so index i is reported as ID i + 1.
  for (std::size_t i = 0; i < common; ++i) {
    if (!samePixels(*left[i], *right[i])) changed.push_back(static_cast<std::int32_t>(i + 1));
  }
  // With 10 sprites in A and 12 in B, added is {11, 12} and removed is idRange(13, 10), which is
  // empty.
  const std::vector<std::int32_t> added = idRange(left.size() + 1, right.size());
  const std::vector<std::int32_t> removed = idRange(right.size() + 1, left.size());
  const bool differ = !changed.empty() || !added.empty() || !removed.empty();
  // Equal sprites in files of another signature or layout: no difference of pixels, but the
  // files are not interchangeable.
  const bool sameSignature = a.signature == b.signature;
  const bool sameLayout = a.layout == b.layout;
  if (!sameSignature) {
    context.note({}, "the signatures differ: " + signatureHex(a.signature) + " and " +
                         signatureHex(b.signature));
  }
  if (!sameLayout) {
    context.note(
        {}, "the layouts differ: " + describeLayout(a.layout) + " and " + describeLayout(b.layout));
  }

  if (context.arguments().has("json")) {
    nlohmann::ordered_json json;
    json["changed"] = changed;
    json["added"] = added;
    json["removed"] = removed;
    json["sameSignature"] = sameSignature;
    json["sameLayout"] = sameLayout;
    context.printJson(json);
  } else if (!differ) {
    context.print("no differences");
  } else {
    if (!changed.empty()) context.print("changed: " + formatIdList(changed));
    if (!added.empty()) context.print("added: " + formatIdList(added));
    if (!removed.empty()) context.print("removed: " + formatIdList(removed));
  }
  // Only pixel or count differences set kExitNegative. Files that differ only in signature or
  // layout exit with kExitOk after the notes.
  return differ ? kExitNegative : kExitOk;
}

}  // namespace tess::cli
