/*
 * Adds new sprite sheets to a catalog. writeSheets checks the sprites' sizes and the ID range they
 * will take, then packs each group of cellsPerSheet sprites into its own sheet file on up to
 * `threads` threads, and finally rewrites the catalog with the new entries. Sheet files are named
 * by their content's hash and written atomically. CreatedFiles tracks the files this call wrote
 * and deletes them if a sheet or the catalog file fails to write. Only after the catalog file is
 * on disk is the catalog object replaced, by a fresh parse of the written text.
 */
#include "assets/sheetWriter.h"
#include "platform/platform.h"

#include <algorithm>
#include <filesystem>
#include <mutex>

#include "assets/parallelFor.h"
#include "assets/sheetFile.h"
#include "assets/sheetImage.h"
#include "fileio/AtomicFile.h"

namespace tess::assets {

namespace {

namespace fs = std::filesystem;

// What the clients use "area" for is not known here, and they read their sheets without it
// mattering to the pixels; 0 claims nothing about the sheet.
constexpr std::int64_t kArea = 0;

// Null entries are allowed and become empty cells; the numbers in reasons count from 1.
bool checkSprites(std::span<const TBitmap32* const> sprites, TSheetType type, std::string& reason) {
  for (std::size_t i = 0; i < sprites.size(); ++i) {
    const TBitmap32* const sprite = sprites[i];
    if (sprite && (sprite->Width() != cellWidth(type) || sprite->Height() != cellHeight(type))) {
      reason = "sprite " + std::to_string(i + 1) + " is " + std::to_string(sprite->Width()) + "x" +
               std::to_string(sprite->Height()) + ", not the " + std::to_string(cellWidth(type)) +
               "x" + std::to_string(cellHeight(type)) + " of a type " +
               std::to_string(static_cast<int>(type)) + " sheet";
      return false;
    }
  }
  return true;
}

// Two ranges overlap when each starts no later than the other ends. Example: 100-149 overlaps a
// sheet holding 140-199.
bool checkRange(const TAssetCatalog& catalog, std::int64_t first, std::int64_t last,
                std::string& reason) {
  const bool one = first == last;
  if (first < 0 || last > kMaxSpriteId) {
    reason = idsText(first, last) + (one ? " is" : " are") + " out of range";
    return false;
  }
  for (const TSheetEntry& sheet : catalog.sheets()) {
    if (sheet.firstId <= last && first <= sheet.lastId) {
      reason = idsText(first, last) + (one ? " overlaps" : " overlap") + " those of " + sheet.file +
               " (" + idSpan(sheet.firstId, sheet.lastId) + ")";
      return false;
    }
  }
  return true;
}

// Files this call created, removed again unless the whole write succeeds.
class CreatedFiles {
 public:
  CreatedFiles() = default;
  CreatedFiles(const CreatedFiles&) = delete;
  CreatedFiles& operator=(const CreatedFiles&) = delete;
  // Errors while removing are ignored.
  ~CreatedFiles() {
    std::error_code ignored;
    for (const std::string& path : FPaths) fs::remove(platform::pathFromUtf8(path), ignored);
  }
  // Locked because writeOne runs on several threads through parallelFor.
  void add(std::string path) {
    const std::lock_guard lock(FGuard);
    FPaths.push_back(std::move(path));
  }
  // After keep the destructor removes nothing.
  void keep() noexcept { FPaths.clear(); }

 private:
  std::mutex FGuard;
  std::vector<std::string> FPaths;
};

}  // namespace

bool writeSheets(TAssetCatalog& catalog, std::span<const TBitmap32* const> sprites, TSheetType type,
                 std::optional<std::int64_t> firstId, TSheetsWritten& written, std::string& reason,
                 unsigned threads) {
  if (sprites.empty()) {
    reason = "no sprites to write";
    return false;
  }
  if (!checkSprites(sprites, type, reason)) return false;
  // An empty catalog starts at 1, as the older files do: their ID 0 means "no sprite".
  const std::int64_t first = firstId.value_or(std::max<std::int64_t>(catalog.highestId() + 1, 1));
  const auto count = static_cast<std::int64_t>(sprites.size());
  // first + count - 1 is the last new ID; it must not pass kMaxSpriteId or touch any existing
  // sheet.
  if (!checkRange(catalog, first, first + count - 1, reason)) return false;

  const std::size_t perSheet = static_cast<std::size_t>(cellsPerSheet(type));
  // Rounds up. Example: 70 sprites at 32 cells a sheet make 3 sheets, the last holding 6.
  const std::size_t sheetCount = (sprites.size() + perSheet - 1) / perSheet;
  // Each thread fills only its own entry, so `entries` needs no lock.
  std::vector<TSheetEntry> entries(sheetCount);
  CreatedFiles created;
  const auto writeOne = [&](std::size_t index, std::string& why) {
    TBitmap32 sheet;
    // Cells that stay unused or get a null sprite remain transparent.
    sheet.SetSizeAndFill(kSheetSide, kSheetSide, clTransparentWhite32);
    const std::size_t begin = index * perSheet;
    const std::size_t end = std::min(sprites.size(), begin + perSheet);
    for (std::size_t i = begin; i < end; ++i) {
      if (sprites[i]) putCell(sheet, type, static_cast<int>(i - begin), *sprites[i]);
    }
    const std::vector<std::uint8_t> bmp = encodeSheetBmp(sheet);
    std::vector<std::uint8_t> file;
    if (!packSheet(bmp, file, why)) return false;
    TSheetEntry& entry = entries[index];
    entry.file = sheetFileName(bmp);
    entry.type = type;
    entry.firstId = first + static_cast<std::int64_t>(begin);
    entry.lastId = first + static_cast<std::int64_t>(end) - 1;
    entry.area = kArea;
    const std::string path = catalog.sheetPath(entry);
    std::error_code error;
    // The name is the content's hash: a file of that name already holds these pixels.
    if (fs::exists(platform::pathFromUtf8(path), error)) return true;
    try {
      writeFileAtomically(path, file.data(), file.size());
    } catch (const std::exception& failure) {
      why = failure.what();
      return false;
    }
    // Only files this call wrote are recorded, so an identical file that already existed is never
    // deleted.
    created.add(path);
    return true;
  };
  if (!parallelFor(sheetCount, threads, writeOne, reason)) return false;

  // The new entries follow the sheets' order, and therefore ascending ID order.
  const std::string text = catalog.withEntries(entries);
  try {
    writeFileAtomically(catalog.path(), text.data(), text.size());
  } catch (const std::exception& failure) {
    reason = catalog.path() + ": " + failure.what();
    return false;
  }
  // From here the catalog on disk names the new sheets, so they have to stay.
  created.keep();
  TAssetCatalog reread;
  // Parsing the written text, rather than adding entries to the old object, makes sheets() and
  // problems() exactly what a later read would give.
  if (!reread.parse(text, catalog.path(), reason)) return false;
  catalog = std::move(reread);
  written.sheets = std::move(entries);
  written.firstId = first;
  written.lastId = first + count - 1;
  return true;
}

}  // namespace tess::assets
