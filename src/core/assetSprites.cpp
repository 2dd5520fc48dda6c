/*
 * Turns asset sprites into document sprites in one append. cutAssetSprites yields, per asset ID,
 * its tiles in order. Each tile becomes a sprite, and a null tile becomes an empty sprite. All of
 * them go to appendSprites at once. Each asset ID is then mapped to the consecutive sprite IDs its
 * tiles took, starting at the first ID the append returned.
 */
#include "core/assetSprites.h"

#include <memory>
#include <vector>

#include "assets/assetTiles.h"
#include "core/spriteEdits.h"

namespace tess {

bool appendAssetSprites(TSpriteDocument& document, const assets::TAssetStore& store,
                        std::span<const std::int64_t> ids, assets::TAssetImport& imported,
                        std::string& reason, unsigned threads) {
  std::vector<std::vector<std::unique_ptr<TBitmap32>>> tiles;
  if (!assets::cutAssetSprites(store, ids, tiles, reason, threads)) return false;

  std::vector<std::unique_ptr<TSprite>> sprites;
  assets::TAssetImport result;
  result.map.reserve(ids.size());
  std::size_t total = 0;
  for (const auto& parts : tiles) total += parts.size();
  sprites.reserve(total);
  for (auto& parts : tiles) {
    for (auto& tile : parts) {
      sprites.push_back(tile ? spriteWithImage(std::move(tile)) : std::make_unique<TSprite>());
    }
    // Clearing drops the emptied pointer slots as soon as each asset's tiles are moved.
    parts.clear();
  }
  const std::int32_t first = document.appendSprites(sprites);
  std::int32_t next = first;
  for (std::size_t i = 0; i < ids.size(); ++i) {
    // The mapping assumes each asset took tilesPerSprite tiles, in `ids` order. With ids {A, B}, 4
    // and 1 tiles, and first 101, A maps to 101-104 and B to 105.
    const int count = assets::tilesPerSprite(store.catalog().sheetOf(ids[i])->type);
    std::vector<std::int32_t> sprIds(static_cast<std::size_t>(count));
    for (std::int32_t& id : sprIds) id = next++;
    result.map.emplace_back(ids[i], std::move(sprIds));
  }
  result.sprites = total;
  // `imported` is only assigned here, so an early failure leaves it untouched.
  imported = std::move(result);
  return true;
}

}  // namespace tess
