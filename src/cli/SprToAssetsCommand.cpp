/*
 * Exports chosen sprites of a sprite file as new sheets in an asset folder's catalog.
 * runSprToAssets validates --type, --first-id and --ids before opening anything, then resolves the
 * IDs against the file's sprite count. It assembles the sprites into bitmaps for the sheet type
 * and has writeSheets add sheets to the catalog that targetCatalog read or created. The result is
 * reported as JSON or as one line of text.
 */
#include <filesystem>

#include <nlohmann/json.hpp>
#include "platform/platform.h"

#include "assets/assetImport.h"
#include "assets/sheetWriter.h"
#include "cli/AssetsCli.h"
#include "cli/Commands.h"

namespace tess::cli {

namespace {

namespace fs = std::filesystem;

// The catalog in `folder`, or a new empty one (and the folder) when there is none yet.
bool targetCatalog(TCliContext& context, const std::string& folder,
                   assets::TAssetCatalog& catalog) {
  // Through the error_code overload, a path whose existence cannot be determined counts as absent
  // and falls to the creation branch.
  std::error_code error;
  const std::string path = inFolder(folder, assets::kCatalogFileName);
  std::string reason;
  if (fs::exists(platform::pathFromUtf8(path), error)) {
    if (catalog.read(path, reason)) return true;
    context.error(path, reason);
    return false;
  }
  if (!folderToWriteInto(context, folder) || !createFolder(context, folder)) return false;
  // A new catalog starts as an empty JSON array, parsed under the catalog's path.
  if (!catalog.parse("[]\n", path, reason)) {
    context.error(path, reason);
    return false;
  }
  return true;
}

int runSprToAssets(TCliContext& context, const std::vector<std::string>& operands) {
  const auto& arguments = context.arguments();
  if (operands.size() != 2 || !arguments.has("ids") || !arguments.has("type")) {
    context.usageError("spr to-assets takes FILE.spr DIR --ids LIST --type 0..3");
    return kExitTrouble;
  }
  // Bounds the type to 0 through kSheetTypeCount - 1.
  const auto type = parseNumber(*arguments.value("type"), 0, assets::kSheetTypeCount - 1);
  if (!type) {
    context.usageError("--type takes 0 (32x32), 1 (32x64), 2 (64x32) or 3 (64x64)");
    return kExitTrouble;
  }
  std::optional<std::int64_t> firstId;
  if (const auto text = arguments.value("first-id")) {
    // Optional; when it is absent, firstId stays empty as it goes to writeSheets.
    firstId = parseNumber(*text, 0, assets::kMaxSpriteId);
    if (!firstId) {
      context.usageError("--first-id takes a number from 0 to " +
                         std::to_string(assets::kMaxSpriteId));
      return kExitTrouble;
    }
  }
  TIdList list;
  std::string reason;
  if (!TIdList::parse(*arguments.value("ids"), list, reason)) {
    context.usageError(reason);
    return kExitTrouble;
  }
  TOpenedFile opened;
  if (!openSpriteFile(context, operands[0], opened)) return kExitTrouble;
  const auto count = static_cast<std::int32_t>(opened.file->Sprites.size());
  std::int64_t beyond = 0;
  // An ID past the last sprite sets beyond to a nonzero value, which is reported and stops the
  // command before any sheet is written.
  const std::vector<std::int32_t> ids = list.resolve(count, beyond);
  if (beyond != 0) {
    context.error(opened.path, "has " + countOf(count, "sprite") + "; ID " +
                                   std::to_string(beyond) + " is beyond the last");
    return kExitTrouble;
  }
  // The dereference relies on type lying within the range checked above.
  const auto sheetType = *assets::sheetTypeFrom(*type);
  std::vector<TBitmap32> sprites;
  if (!assets::assembleSprSprites(*opened.file, ids, sheetType, sprites, reason)) {
    context.error(opened.path, reason);
    return kExitTrouble;
  }
  assets::TAssetCatalog catalog;
  if (!targetCatalog(context, operands[1], catalog)) return kExitTrouble;
  // writeSheets receives pointers into sprites, so sprites must keep its size until writeSheets
  // returns.
  std::vector<const TBitmap32*> pointers;
  pointers.reserve(sprites.size());
  for (const TBitmap32& sprite : sprites) pointers.push_back(&sprite);
  assets::TSheetsWritten written;
  if (!assets::writeSheets(catalog, pointers, sheetType, firstId, written, reason,
                           workerThreads())) {
    context.error(catalog.path(), reason);
    return kExitTrouble;
  }
  if (arguments.has("json")) {
    nlohmann::ordered_json json;
    json["catalog"] = catalog.path();
    json["sprites"] = sprites.size();
    json["firstId"] = written.firstId;
    json["lastId"] = written.lastId;
    json["sheets"] = nlohmann::ordered_json::array();
    for (const assets::TSheetEntry& sheet : written.sheets) json["sheets"].push_back(sheet.file);
    context.printJson(json);
  } else {
    context.print(catalog.path() + ": " + countOf(sprites.size(), "sprite") + " in " +
                  countOf(written.sheets.size(), "new sheet") + " of type " +
                  std::to_string(*type) + ", " + idSpan(written.firstId, written.lastId));
  }
  return kExitOk;
}

}  // namespace

int runSpr(TCliContext& context) {
  return runAction(context, "spr",
                   {{"to-assets", runSprToAssets, {"ids", "type", "first-id", "json"}}});
}

}  // namespace tess::cli
