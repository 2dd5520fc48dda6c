// "compact IN.spr IN.dat OUT.spr OUT.dat [--dedupe]": the pair without the sprites no object
// draws, written both or neither.

#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>

#include "cli/Commands.h"
#include "cli/ObjectFilesCli.h"
#include "cli/SpriteIo.h"
#include "core/objectPair.h"
#include "core/pairCompact.h"
#include "core/saveRules.h"
#include "platform/platform.h"

namespace tess::cli {

namespace {

// The size of the file at a UTF-8 path, or 0 when it cannot be read, so the bytes-saved figure
// never makes the command fail; a file that cannot be sized counts as empty.
std::uint64_t sizeOf(const std::string& path) {
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(platform::pathFromUtf8(path), error);
  return error ? 0 : size;
}

}  // namespace

int runCompact(TCliContext& context) {
  const auto& operands = context.arguments().operands;
  if (operands.size() != 4) {
    context.usageError("compact takes IN.spr IN.dat OUT.spr OUT.dat");
    return kExitTrouble;
  }
  const TPairPaths in{operands[0], operands[1]};
  const TPairPaths out{operands[2], operands[3]};
  TPairInput input;
  // openPairToWrite checks both output paths and opens both inputs before anything is written;
  // when it fails, it returns without a message of its own here.
  if (!openPairToWrite(context, in, out, input)) return kExitTrouble;
  TSpriteFile& sprites = *input.sprites.file;
  const objects::TObjectFile& objects = input.objects.opening.file;
  const bool dedupe = context.arguments().has("dedupe");
  // The input's sprite count, taken before the save, for the "N of before" part of the report.
  const std::size_t before = sprites.Sprites.size();

  TProgress progress("writing " + out.sprites, context.showProgress());
  TCompaction compaction;
  std::string reason;
  if (!saveCompactedPair(sprites, objects, dedupe, out.sprites, sprites.signature,
                         input.sprites.layout, TSprSavedAlpha::AsItIs, out.objects,
                         {TonLoadSprite(&progress, &TProgress::onSprite)}, compaction, reason)) {
    // The cause is read from how far the compaction got. No kept sprites means the objects draw
    // none of the sprites. Kept sprites but no objects counted, while the input has objects,
    // points at the object file, and the reason is shown as given. Anything else is put down to
    // writing out.sprites.
    if (compaction.plan.kept.empty()) {
      context.error(in.objects, "draws no sprite of " + in.sprites +
                                    "; a sprite file needs one at least, nothing was written");
    } else if (compaction.objects == 0 && objects.size() > 0) {
      context.error(in.objects, reason + "; nothing was written");
    } else {
      context.error(out.sprites, writeFailureReason(out.sprites, reason));
    }
    return kExitTrouble;
  }
  const TCompactPlan& plan = compaction.plan;
  const std::uint64_t oldBytes = sizeOf(in.sprites) + sizeOf(in.objects);
  const std::uint64_t newBytes = sizeOf(out.sprites) + sizeOf(out.objects);
  // Signed, so a pair that grew prints a negative saving; e.g. 900 + 100 bytes in and 950 + 120
  // out give -70.
  const std::int64_t saved =
      static_cast<std::int64_t>(oldBytes) - static_cast<std::int64_t>(newBytes);
  if (context.arguments().has("json")) {
    context.printJson(
        {{"sprites", {{"path", out.sprites}, {"before", before}, {"after", plan.kept.size()}}},
         {"objects", {{"path", out.objects}, {"count", compaction.objects}}},
         {"removed", {{"unused", plan.unused}, {"duplicates", plan.duplicates}}},
         {"bytesSaved", saved}});
    return kExitOk;
  }
  // The text names the duplicates only with --dedupe; e.g. 3 unused and 2 duplicates make removed
  // 5 and why "3 drawn by no object, 2 equal to a lower one".
  const std::size_t removed = plan.unused + plan.duplicates;
  std::string why = std::to_string(plan.unused) + " drawn by no object";
  if (dedupe) why += ", " + std::to_string(plan.duplicates) + " equal to a lower one";
  context.print(out.sprites + ": " + countOf(plan.kept.size(), "sprite") + " of " +
                std::to_string(before) + "; " + countOf(removed, "sprite") + " removed (" + why +
                "), " + std::to_string(saved) + " bytes saved");
  context.print(out.objects + ": " + countOf(compaction.objects, "object") + " renumbered");
  return kExitOk;
}

}  // namespace tess::cli
