/*
 * Implements the "assets info" action and helpers shared by the other "assets" actions, and
 * dispatches those actions through runAction. An action first opens the store with openAssets,
 * then picks sprite IDs with selectAssetIds against the store's catalog. Both helpers report their
 * own errors, so callers just return kExitTrouble. Info walks the catalog's sheets to count types,
 * sprites and missing files, and finds the ID gaps between neighbouring sheets. It prints them as
 * text or JSON. The exit status tells whether any problem was found.
 */
#include <algorithm>
#include <array>
#include <filesystem>
#include <thread>

#include <nlohmann/json.hpp>
#include "platform/platform.h"

#include "assets/assetLayout.h"
#include "cli/AssetsCli.h"
#include "cli/Commands.h"

namespace tess::cli {

namespace {

namespace fs = std::filesystem;
using assets::TSheetEntry;

// Ranges of IDs between sheets that no sheet holds.
std::vector<std::pair<std::int64_t, std::int64_t>> gapsOf(std::span<const TSheetEntry> sheets) {
  std::vector<std::pair<std::int64_t, std::int64_t>> gaps;
  // Only neighbouring entries are compared, in the order the span gives them. Example: sheets
  // 1-100 and 150-200 yield the gap (101, 149), while sheets 1-100 and 101-200 yield none.
  for (std::size_t i = 1; i < sheets.size(); ++i) {
    if (sheets[i].firstId > sheets[i - 1].lastId + 1) {
      gaps.emplace_back(sheets[i - 1].lastId + 1, sheets[i].firstId - 1);
    }
  }
  return gaps;
}

}  // namespace

unsigned workerThreads() noexcept {
  const unsigned cores = std::thread::hardware_concurrency();
  // hardware_concurrency returns 0 when the count is unknown; two threads are used then.
  return cores == 0 ? 2 : std::min(cores, 8u);
}

bool openAssets(TCliContext& context, const std::string& path, assets::TAssetStore& store) {
  std::string reason;
  if (store.open(path, reason)) return true;
  context.error(path, reason);
  return false;
}

bool selectAssetIds(TCliContext& context, const assets::TAssetStore& store,
                    std::vector<std::int64_t>& ids) {
  const assets::TAssetCatalog& catalog = store.catalog();
  ids.clear();
  const auto text = context.arguments().value("ids");
  if (!text) {
    // Without --ids, every ID of every sheet is taken, sheet by sheet in the catalog's order.
    for (const TSheetEntry& sheet : catalog.sheets()) {
      for (std::int64_t id = sheet.firstId; id <= sheet.lastId; ++id) ids.push_back(id);
    }
  } else {
    TIdList list;
    std::string reason;
    if (!TIdList::parse(*text, list, reason)) {
      context.usageError(reason);
      return false;
    }
    // A negative highest ID counts as 0. The value is narrowed to the 32-bit type that resolve
    // takes.
    const auto highest = static_cast<std::int32_t>(std::max<std::int64_t>(catalog.highestId(), 0));
    std::int64_t beyond = 0;
    for (const std::int32_t id : list.resolve(highest, beyond)) {
      // IDs that fall in a gap or outside every sheet are dropped here without a message.
      if (catalog.sheetOf(id)) ids.push_back(id);
    }
    // This check runs after the loop, so one ID beyond the highest fails the whole selection even
    // if the other IDs were valid.
    if (beyond != 0) {
      context.error(catalog.path(), "its highest sprite ID is " + std::to_string(highest) +
                                        "; ID " + std::to_string(beyond) + " is beyond it");
      return false;
    }
  }
  if (ids.empty()) {
    context.error(catalog.path(), "no sprites selected");
    return false;
  }
  return true;
}

int runAssetsInfo(TCliContext& context, const std::vector<std::string>& operands) {
  if (operands.size() != 1) {
    context.usageError("assets info takes one DIR");
    return kExitTrouble;
  }
  assets::TAssetStore store;
  if (!openAssets(context, operands[0], store)) return kExitTrouble;
  const assets::TAssetCatalog& catalog = store.catalog();
  const auto sheets = catalog.sheets();
  std::array<std::size_t, assets::kSheetTypeCount> perType{};
  std::int64_t sprites = 0;
  std::vector<std::string> problems = catalog.problems();
  for (const TSheetEntry& sheet : sheets) {
    // Indexed by the sheet's numeric type, so the array has one counter per type value.
    ++perType[static_cast<std::size_t>(sheet.type)];
    sprites += sheet.count();
    // Only the files' presence: decoding every sheet is what export and to-spr do.
    std::error_code error;
    // The error_code overload makes a path that cannot be examined count as missing instead of
    // throwing.
    if (!fs::is_regular_file(platform::pathFromUtf8(catalog.sheetPath(sheet)), error)) {
      problems.push_back(sheet.file + ": missing");
    }
  }
  const auto gaps = gapsOf(sheets);
  if (context.arguments().has("json")) {
    nlohmann::ordered_json json;
    json["catalog"] = catalog.path();
    json["sheets"] = sheets.size();
    json["sheetsByType"] = perType;
    json["sprites"] = sprites;
    // With no sheets, firstId and lastId become JSON null rather than a number.
    json["firstId"] =
        sheets.empty() ? nlohmann::ordered_json() : nlohmann::ordered_json(sheets.front().firstId);
    json["lastId"] =
        sheets.empty() ? nlohmann::ordered_json() : nlohmann::ordered_json(sheets.back().lastId);
    // Each gap as [first, last].
    json["gaps"] = gaps;
    json["problems"] = problems;
    context.printJson(json);
  } else {
    context.print("catalog: " + catalog.path());
    std::string byType;
    for (std::size_t type = 0; type < perType.size(); ++type) {
      if (type) byType += ", ";
      byType += "type " + std::to_string(type) + ": " + std::to_string(perType[type]);
    }
    context.print("sheets: " + std::to_string(sheets.size()) + " (" + byType + ")");
    context.print("sprites: " + std::to_string(sprites));
    context.print("IDs: " + (sheets.empty() ? std::string("none")
                                            : std::to_string(sheets.front().firstId) + "-" +
                                                  std::to_string(sheets.back().lastId)));
    std::int64_t missing = 0;
    // Each gap counts both of its ends: the gap (101, 149) adds 49.
    for (const auto& [from, to] : gaps) missing += to - from + 1;
    context.print("gaps: " + std::to_string(gaps.size()) + " (" + std::to_string(missing) +
                  " IDs)");
    context.print("problems: " + std::to_string(problems.size()));
    for (const std::string& problem : problems) context.print("  " + problem);
  }
  // kExitTrouble was returned earlier for usage and open failures; here the status only separates
  // no problems from some.
  return problems.empty() ? kExitOk : kExitNegative;
}

int runAssets(TCliContext& context) {
  // Each action lists only the options it accepts. The "assets" entry in the command table allows
  // the union of these.
  return runAction(context, "assets",
                   {{"info", runAssetsInfo, {"json"}},
                    {"export", runAssetsExport, {"ids", "force"}},
                    {"to-spr", runAssetsToSpr, {"ids", "out", "map", "force", "new", "json"}}});
}

}  // namespace tess::cli
