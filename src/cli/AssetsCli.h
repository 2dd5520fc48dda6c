#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "assets/assetStore.h"
#include "cli/CliActions.h"
#include "cli/CliContext.h"

namespace tess::cli {

// The actions of "assets", each given the operands after the action's name.
[[nodiscard]] int runAssetsInfo(TCliContext& context, const std::vector<std::string>& operands);
[[nodiscard]] int runAssetsExport(TCliContext& context, const std::vector<std::string>& operands);
[[nodiscard]] int runAssetsToSpr(TCliContext& context, const std::vector<std::string>& operands);

// Opens a client's assets folder or catalog; false after reporting the path and the reason.
[[nodiscard]] bool openAssets(TCliContext& context, const std::string& path,
                              assets::TAssetStore& store);

// The asset sprites --ids selects (every one the catalog lists without it), ascending. IDs in
// gaps between sheets are passed over; false after reporting when the list goes beyond the
// highest ID or selects no sprite at all.
[[nodiscard]] bool selectAssetIds(TCliContext& context, const assets::TAssetStore& store,
                                  std::vector<std::int64_t>& ids);

// The threads that decode or compress sheets side by side: one per core, up to 8.
[[nodiscard]] unsigned workerThreads() noexcept;

}  // namespace tess::cli
