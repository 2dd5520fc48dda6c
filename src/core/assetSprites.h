#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "assets/assetImport.h"
#include "assets/assetStore.h"
#include "core/spriteDocument.h"

namespace tess {

// Appends the asset sprites `ids` to the document's file as one edit: each is cut into tiles
// (assets::cutAssetSprites), a fully transparent tile becomes an empty sprite. All or nothing:
// false with `reason` (naming the sheet's file) for an ID no sheet holds or a sheet that cannot
// be read, and the file unchanged.
[[nodiscard]] bool appendAssetSprites(TSpriteDocument& document, const assets::TAssetStore& store,
                                      std::span<const std::int64_t> ids,
                                      assets::TAssetImport& imported, std::string& reason,
                                      unsigned threads = 2);

}  // namespace tess
