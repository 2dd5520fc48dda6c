#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "assets/assetLayout.h"
#include "assets/assetStore.h"
#include "bitmap/TBitmap32.h"
#include "sprite/TSpriteFile.h"

// Moving sprites between a client's sheets and an older sprite file. This joins the assets
// layer with the sprite file, so it is built as a library of its own above both; appending to
// the editor's document as one edit is the core's (core/assetSprites.h).

namespace tess::assets {

// Which sprite-file IDs each asset sprite became, in the order the asset sprites were given.
struct TAssetImport {
  std::vector<std::pair<std::int64_t, std::vector<std::int32_t>>> map;
  std::size_t sprites = 0;  // sprite-file sprites appended
};

// The asset sprites `ids` cut into tiles (cutIntoTiles order), one list per ID in the order
// given; a fully transparent tile is nullptr. The sheets involved are decoded on up to `threads`
// threads, each once. False with `reason` (naming the sheet's file) for an ID no sheet holds or a
// sheet that cannot be read.
[[nodiscard]] bool cutAssetSprites(const TAssetStore& store, std::span<const std::int64_t> ids,
                                   std::vector<std::vector<std::unique_ptr<TBitmap32>>>& tiles,
                                   std::string& reason, unsigned threads = 2);

// Writes a sprite file at `path`: the sprites of `file`, then the asset sprites `ids` cut into
// tiles as cutAssetSprites cuts them, with the IDs appendAssetSprites would give them. The
// file is written as it is made: a few sheets at a time are decoded, on up to `threads` threads,
// and their tiles encoded straight to disk, so memory stays bounded whatever the catalog holds.
// `alpha` as TSpriteFile::save takes it. All or nothing: false with `reason` and the file on
// disk as it was; `sheetFailed` tells a sheet that could not be read (its reason naming its
// file) from a file that could not be written.
[[nodiscard]] bool writeWithAssetSprites(const TSpriteFile& file, const TAssetStore& store,
                                         std::span<const std::int64_t> ids, const std::string& path,
                                         std::int32_t signature, TSprLayout layout,
                                         TSprSavedAlpha alpha, TAssetImport& imported,
                                         std::string& reason, bool& sheetFailed,
                                         unsigned threads = 2);

// The map as JSON: {"<asset id>": [sprite-file IDs...], ...}.
[[nodiscard]] std::string assetMapJson(const TAssetImport& imported);

// Puts the sprite-file sprites `ids` back together as sprites of `type`: every
// tilesPerSprite(type) consecutive entries of `ids` make one, in cutIntoTiles order. An empty
// sprite, or one without an image, leaves its tile transparent. False with `reason` when `ids`
// does not divide into whole sprites or names a sprite the file lacks.
[[nodiscard]] bool assembleSprSprites(const TSpriteFile& file, std::span<const std::int32_t> ids,
                                      TSheetType type, std::vector<TBitmap32>& sprites,
                                      std::string& reason);

}  // namespace tess::assets
