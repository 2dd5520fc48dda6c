/*
 * Turns asset sprites from a client's sheets into sprite-file tiles, and back again.
 * cutAssetSprites and writeWithAssetSprites both begin with groupBySheet, which folds the wanted
 * IDs into runs that share a sheet. Each run's sheet is then loaded once, the groups are decoded
 * through parallelFor, and each wanted cell is cut with cutIntoTiles. writeWithAssetSprites does
 * this inside the producer it hands to writeSprFileStreamed, a batch of groups at a time: the
 * file's own sprites go first, then each tile as soon as it is cut, and a TAssetImport records
 * which new IDs each asset sprite took. assetMapJson prints that record, and assembleSprSprites
 * joins consecutive sprite-file tiles back into cell-sized sprites.
 */
#include "assets/assetImport.h"

#include <algorithm>
#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "assets/assetTiles.h"
#include "assets/parallelFor.h"
#include "assets/sheetImage.h"
#include "sprite/TSprStreamWriter.h"

namespace tess::assets {

namespace {

// A run of the wanted IDs that lie in one sheet: `ids` positions begin .. end - 1.
struct SheetGroup {
  const TSheetEntry* sheet;
  std::size_t begin;
  std::size_t end;
};

// Only IDs that are next to each other and lie in the same sheet are merged. A sheet that comes up
// again after another sheet starts a new group. Example: ids 5, 6, 900, 7, with 5-7 in sheet A and
// 900 in sheet B, give the groups A[0,2), B[2,3) and A[3,4). The call stops at the first ID no
// sheet holds, and the groups built so far stay in `groups`.
bool groupBySheet(const TAssetCatalog& catalog, std::span<const std::int64_t> ids,
                  std::vector<SheetGroup>& groups, std::string& reason) {
  for (std::size_t i = 0; i < ids.size(); ++i) {
    const TSheetEntry* const sheet = catalog.sheetOf(ids[i]);
    if (!sheet) {
      reason = "no sheet holds sprite " + std::to_string(ids[i]);
      return false;
    }
    if (!groups.empty() && groups.back().sheet == sheet && groups.back().end == i) {
      ++groups.back().end;
    } else {
      groups.push_back({sheet, i, i + 1});
    }
  }
  return true;
}

}  // namespace

bool cutAssetSprites(const TAssetStore& store, std::span<const std::int64_t> ids,
                     std::vector<std::vector<std::unique_ptr<TBitmap32>>>& tiles,
                     std::string& reason, unsigned threads) {
  std::vector<SheetGroup> groups;
  if (!groupBySheet(store.catalog(), ids, groups, reason)) return false;
  // Each ID's tiles go to their own slot, indexed by the ID's position in `ids`. Threads working
  // on different groups therefore write different elements and need no lock.
  std::vector<std::vector<std::unique_ptr<TBitmap32>>> cut(ids.size());
  const auto decodeGroup = [&](std::size_t index, std::string& why) {
    const SheetGroup& group = groups[index];
    TBitmap32 sheet;
    if (!store.loadSheet(*group.sheet, sheet, why)) return false;
    for (std::size_t i = group.begin; i < group.end; ++i) {
      // The cell is the ID's offset within its sheet: ID 1005 in a sheet starting at 1000 is cell
      // 5. sheetOf only returns a sheet with firstId <= id <= lastId, so the offset is never
      // negative.
      const int cell = static_cast<int>(ids[i] - group.sheet->firstId);
      cut[i] = cutIntoTiles(cellOfSheet(sheet, group.sheet->type, cell));
    }
    return true;
  };
  if (!parallelFor(groups.size(), threads, decodeGroup, reason)) return false;
  // `tiles` is replaced only after every group was decoded; on any failure it keeps what it held.
  tiles = std::move(cut);
  return true;
}

bool writeWithAssetSprites(const TSpriteFile& file, const TAssetStore& store,
                           std::span<const std::int64_t> ids, const std::string& path,
                           std::int32_t signature, TSprLayout layout, TSprSavedAlpha alpha,
                           TAssetImport& imported, std::string& reason, bool& sheetFailed,
                           unsigned threads) {
  // Starts false, so only a grouping failure or a sheet that fails inside the producer sets it.
  sheetFailed = false;
  std::vector<SheetGroup> groups;
  if (!groupBySheet(store.catalog(), ids, groups, reason)) {
    sheetFailed = true;
    return false;
  }
  // The total is counted up front because writeSprFileStreamed takes it before the producer runs.
  // sheetOf cannot be null here, since groupBySheet just found a sheet for every ID.
  std::size_t tiles = 0;
  for (const std::int64_t id : ids) {
    tiles += static_cast<std::size_t>(tilesPerSprite(store.catalog().sheetOf(id)->type));
  }
  const std::size_t total = file.Sprites.size() + tiles;
  TAssetImport result;
  result.map.reserve(ids.size());
  result.sprites = tiles;
  // Sprite-file IDs count from 1 and the existing sprites keep theirs. A file of 300 sprites
  // therefore gives the new tiles 301, 302 and so on.
  auto next = static_cast<std::int32_t>(file.Sprites.size() + 1);

  // Enough sheets at a time to keep every thread busy, few enough that their tiles cost little.
  const std::size_t batch = 4 * std::max(1u, threads);
  // Declared outside the producer, and each slot is emptied once its tiles are written, so only
  // one batch's tiles are held at a time.
  std::vector<std::vector<std::unique_ptr<TBitmap32>>> parts(ids.size());
  // Kept apart from `reason` so that, after the writer fails, a sheet's failure can be told from a
  // disk failure.
  std::string failure;
  const auto produce = [&](TSprStreamWriter& writer) {
    for (const auto& sprite : file.Sprites) writer.add(*sprite);
    // Example: threads 2 gives a batch of 8 groups, so 20 groups are decoded as 8, then 8, then 4.
    for (std::size_t from = 0; from < groups.size(); from += batch) {
      const std::size_t count = std::min(batch, groups.size() - from);
      const auto decodeGroup = [&](std::size_t index, std::string& why) {
        const SheetGroup& group = groups[from + index];
        TBitmap32 sheet;
        if (!store.loadSheet(*group.sheet, sheet, why)) return false;
        for (std::size_t i = group.begin; i < group.end; ++i) {
          const int cell = static_cast<int>(ids[i] - group.sheet->firstId);
          parts[i] = cutIntoTiles(cellOfSheet(sheet, group.sheet->type, cell));
        }
        return true;
      };
      if (!parallelFor(count, threads, decodeGroup, failure)) {
        // The exception leaves the producer, while the sheet's reason stays in `failure` for the
        // check after writeSprFileStreamed.
        throw std::runtime_error(failure);
      }
      // One TSprite is reused for every tile: setImage takes over each image in turn, and isDUmmy
      // marks a null (fully transparent) tile.
      TSprite tile;
      for (std::size_t g = from; g < from + count; ++g) {
        for (std::size_t i = groups[g].begin; i < groups[g].end; ++i) {
          std::vector<std::int32_t> sprIds;
          sprIds.reserve(parts[i].size());
          for (auto& image : parts[i]) {
            tile.isDUmmy = !image;
            tile.setImage(std::move(image));
            writer.add(tile);
            sprIds.push_back(next++);
          }
          // shrink_to_fit also frees the vector's storage, not just the moved-from pointers.
          parts[i].clear();
          parts[i].shrink_to_fit();
          // Groups cover consecutive positions of `ids` in order, so the map follows the order the
          // IDs were given.
          result.map.emplace_back(ids[i], std::move(sprIds));
        }
      }
    }
  };
  if (!writeSprFileStreamed(path, signature, layout, total, alpha, produce, reason)) {
    // A sheet's own reason names its file; the writer's says what failed on disk.
    if (!failure.empty()) {
      reason = failure;
      sheetFailed = true;
    }
    return false;
  }
  imported = std::move(result);
  return true;
}

// JSON object keys must be strings, so each asset ID is turned into text before nlohmann quotes
// it. An empty map gives "{\n}\n".
std::string assetMapJson(const TAssetImport& imported) {
  // One asset sprite to a line, which reads better than one number to a line for a map of
  // hundreds of thousands of entries.
  std::string text = "{";
  for (std::size_t i = 0; i < imported.map.size(); ++i) {
    const auto& [assetId, sprIds] = imported.map[i];
    text += i == 0 ? "\n  " : ",\n  ";
    text += nlohmann::json(std::to_string(assetId)).dump() + ": " + nlohmann::json(sprIds).dump();
  }
  return text + "\n}\n";
}

bool assembleSprSprites(const TSpriteFile& file, std::span<const std::int32_t> ids, TSheetType type,
                        std::vector<TBitmap32>& sprites, std::string& reason) {
  const auto perSprite = static_cast<std::size_t>(tilesPerSprite(type));
  // Example: with tilesPerSprite 4, ten ids leave two over and are refused, as are no ids at all.
  if (ids.empty() || ids.size() % perSprite != 0) {
    reason = std::to_string(ids.size()) + " sprites do not make whole sprites of " +
             std::to_string(perSprite) + (perSprite == 1 ? " tile" : " tiles") + " for type " +
             std::to_string(static_cast<int>(type));
    return false;
  }
  std::vector<TBitmap32> result;
  result.reserve(ids.size() / perSprite);
  std::vector<const TBitmap32*> tiles(perSprite);
  // The tiles' images, held while their sheet sprite is assembled.
  std::vector<std::shared_ptr<const TBitmap32>> held(perSprite);
  for (std::size_t at = 0; at < ids.size(); at += perSprite) {
    for (std::size_t k = 0; k < perSprite; ++k) {
      const TSprite* const sprite = file.GetSpriteByID(ids[at + k]);
      if (!sprite) {
        reason = "has no sprite " + std::to_string(ids[at + k]);
        return false;
      }
      // A dummy sprite gives a null tile, which assembleFromTiles receives as is.
      held[k] = !sprite->isDUmmy ? sprite->image() : nullptr;
      tiles[k] = held[k].get();
    }
    result.push_back(assembleFromTiles(tiles, cellWidth(type), cellHeight(type)));
  }
  // `sprites` is replaced only after every ID was found.
  sprites = std::move(result);
  return true;
}

}  // namespace tess::assets
