/*
 * Writes sprites of one file out as PNG images: either one file per sprite, named by its ID,
 * inside a folder, or all selected sprites tiled into one sheet. runExport checks the operands,
 * and selectedIds turns --ids into IDs within the file. exportFiles or exportSheet then check
 * every output with mayReplace before writing through writePng. Files written per sprite are not
 * flushed one by one, while a sheet is written durably.
 */
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "cli/Commands.h"
#include "fileio/AtomicFile.h"
#include "image/PNG.h"
#include "image/imageLimits.h"
#include "image/spriteSheet.h"

namespace tess::cli {

namespace {

// The selected IDs of the opened file, or false (after saying why) when the list names IDs the
// file does not have.
bool selectedIds(TCliContext& context, const TOpenedFile& opened, std::vector<std::int32_t>& ids) {
  // Without --ids, every sprite is selected.
  TIdList list = TIdList::all();
  if (const auto text = context.arguments().value("ids")) {
    std::string reason;
    if (!TIdList::parse(*text, list, reason)) {
      context.usageError(reason);
      return false;
    }
  }
  const auto count = static_cast<std::int32_t>(opened.file->Sprites.size());
  std::int64_t beyond = 0;
  // resolve puts an ID past count, if the list has one, into beyond. Any non-zero value stops the
  // export before anything is written.
  ids = list.resolve(count, beyond);
  if (beyond != 0) {
    context.error(opened.path, "has " + countOf(count, "sprite") + "; ID " +
                                   std::to_string(beyond) + " is beyond the last");
    return false;
  }
  return true;
}

// Writes the PNG the editor's export writes for `bitmap`.
bool writePng(TCliContext& context, const TBitmap32& bitmap, const std::string& path,
              bool durable) {
  try {
    const std::optional<std::vector<std::uint8_t>> png = bitmapToPng(bitmap);
    // An encoding failure is raised as an exception so it reaches the same report as a failed
    // write.
    if (!png) throw std::runtime_error("the image could not be encoded");
    writeFileAtomically(path, png->data(), png->size(), durable);
    return true;
  } catch (const std::exception& error) {
    context.error(path, error.what());
    return false;
  }
}

bool mayReplace(TCliContext& context, const std::string& input, const std::string& path) {
  std::string reason;
  // The input check comes first, so the input is refused even with --force.
  if (sameFile(input, path)) {
    context.error(path, "is the input file; export never changes its input");
    return false;
  }
  if (!mayWrite(path, context.arguments().has("force"), reason)) {
    context.error(path, reason);
    return false;
  }
  return true;
}

int exportSheet(TCliContext& context, const TOpenedFile& opened,
                const std::vector<std::int32_t>& ids, const std::string& path) {
  if (ids.empty()) {
    context.error(opened.path, "no sprites selected for the sheet");
    return kExitTrouble;
  }
  int columns = defaultSheetColumns(ids.size());
  if (const auto text = context.arguments().value("columns")) {
    // The upper bound keeps one row of tiles within kMaxImageSide.
    const auto number = parseNumber(*text, 1, kMaxImageSide / kSheetTile);
    if (!number) {
      context.usageError("--columns takes a number from 1 to " +
                         std::to_string(kMaxImageSide / kSheetTile));
      return kExitTrouble;
    }
    columns = static_cast<int>(*number);
  }
  // A sheet with fewer sprites than columns is only as wide as its sprites. Rows round up: 10
  // sprites in 4 columns give a sheet 4 tiles wide and 3 rows high, and the last row holds 2.
  const std::int64_t shown = std::min<std::int64_t>(columns, static_cast<std::int64_t>(ids.size()));
  const std::int64_t rows =
      (static_cast<std::int64_t>(ids.size()) + columns - 1) / static_cast<std::int64_t>(columns);
  // The size is checked before the output is, so a sheet that is too large touches nothing on
  // disk.
  if (!imageSizeAllowed(shown * kSheetTile, rows * kSheetTile)) {
    context.error(path, "a sheet of " + std::to_string(shown * kSheetTile) + "x" +
                            std::to_string(rows * kSheetTile) +
                            " pixels is too large; select fewer sprites or other columns");
    return kExitTrouble;
  }
  if (!mayReplace(context, opened.path, path)) return kExitTrouble;
  std::vector<const TBitmap32*> tiles;
  std::vector<std::shared_ptr<const TBitmap32>> held;  // the images, while the sheet is made
  tiles.reserve(ids.size());
  held.reserve(ids.size());
  // There is one entry per selected ID, in order. A missing or dummy sprite gets a null tile, so
  // later tiles keep their places.
  for (const std::int32_t id : ids) {
    const TSprite* const sprite = opened.file->GetSpriteByID(id);
    held.push_back(sprite && !sprite->isDUmmy ? sprite->image() : nullptr);
    tiles.push_back(held.back().get());
  }
  try {
    // assembleSheet can throw, hence the try around it.
    const TBitmap32 sheet = assembleSheet(tiles, columns);
    if (!writePng(context, sheet, path, true)) return kExitTrouble;
  } catch (const std::exception& error) {
    context.error(path, error.what());
    return kExitTrouble;
  }
  context.print(path + ": " + countOf(ids.size(), "sprite") + " in " + countOf(columns, "column"));
  return kExitOk;
}

int exportFiles(TCliContext& context, const TOpenedFile& opened,
                const std::vector<std::int32_t>& ids, const std::string& folder) {
  // The folder is checked before any path inside it.
  if (!folderToWriteInto(context, folder)) return kExitTrouble;
  std::vector<const TSprite*> sprites;
  std::vector<std::string> paths;
  for (const std::int32_t id : ids) {
    const TSprite* const sprite = opened.file->GetSpriteByID(id);
    // Missing, dummy and imageless sprites are skipped, so the printed count can be lower than the
    // number of selected IDs.
    if (!sprite || sprite->isDUmmy || !sprite->hasImage()) continue;
    sprites.push_back(sprite);
    paths.push_back(inFolder(folder, std::to_string(id) + ".png"));
  }
  // Nothing is written when any file would be refused, so a refused export leaves no half.
  for (const std::string& path : paths) {
    if (!mayReplace(context, opened.path, path)) return kExitTrouble;
  }
  // The folder is made only after every output has passed, so a refused export creates no folder.
  if (!createFolder(context, folder)) return kExitTrouble;
  TProgress progress("exporting", context.showProgress());
  for (std::size_t i = 0; i < sprites.size(); ++i) {
    // Exported sprites can always be written again, so, as in the editor, they are not flushed
    // to the disk one by one.
    if (!writePng(context, *sprites[i]->image(), paths[i], false)) return kExitTrouble;
    progress.step(static_cast<std::int32_t>(i + 1), static_cast<std::int32_t>(sprites.size()));
  }
  context.print(folder + ": " + countOf(sprites.size(), "sprite") + " exported");
  return kExitOk;
}

}  // namespace

int runExport(TCliContext& context) {
  const auto& operands = context.arguments().operands;
  const auto sheet = context.arguments().value("sheet");
  // Accepted forms are FILE DIR, FILE --sheet OUT and FILE DIR --sheet OUT. One operand without
  // --sheet, or three operands, are refused.
  if (operands.empty() || operands.size() > 2 || (!sheet && operands.size() != 2)) {
    context.usageError("export takes FILE DIR, or FILE [DIR] --sheet OUT.png");
    return kExitTrouble;
  }
  if (!sheet && context.arguments().has("columns")) {
    context.usageError("--columns goes with --sheet");
    return kExitTrouble;
  }
  TOpenedFile opened;
  if (!openSpriteFile(context, operands[0], opened)) return kExitTrouble;
  std::vector<std::int32_t> ids;
  if (!selectedIds(context, opened, ids)) return kExitTrouble;
  // Without --sheet, the check above guarantees that operands[1] exists.
  if (!sheet) return exportFiles(context, opened, ids, operands[1]);
  if (operands.size() == 1) return exportSheet(context, opened, ids, *sheet);
  // With DIR the sheet goes into that folder, made when needed; an absolute OUT stays where it
  // names.
  const std::string& folder = operands[1];
  if (!folderToWriteInto(context, folder)) return kExitTrouble;
  if (!createFolder(context, folder)) return kExitTrouble;
  return exportSheet(context, opened, ids, inFolder(folder, *sheet));
}

}  // namespace tess::cli
