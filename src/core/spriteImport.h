#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bitmap/TBitmap32.h"
#include "sprite/TSprite.h"

namespace tess {

// How a picture becomes sprites, for the editor's Add and sheet import and for the command
// line's import alike: one sprite fitted from a whole picture, or one per 32x32 tile of a sheet.

// Whether Add offers to cut a `width` x `height` picture into tiles instead of fitting it: it is
// larger than one sprite and a whole number of tiles.
[[nodiscard]] bool offersTiles(int width, int height) noexcept;

// The sprite image made of `picture` (fitToSprite, as Add and Replace take a picture), with what
// the user should know about it, named `name`, appended to `notes`: that it was cut or padded,
// or that it is fully transparent.
[[nodiscard]] std::unique_ptr<TBitmap32> fittedImage(TBitmap32& picture, const std::string& name,
                                                     std::vector<std::string>& notes);

// Appends to `sprites` the one sprite made of `picture` by fittedImage, with its notes.
void importWhole(TBitmap32& picture, const std::string& name,
                 std::vector<std::unique_ptr<TSprite>>& sprites, std::vector<std::string>& notes);

// Appends to `sprites` one sprite per tile of `sheet` (cutSheet), whose size must pass isSheetSize,
// leaving fully transparent tiles out when `skipTransparent`. Returns how many were left out.
// `progress` (may be empty) is told each tile row done and the number of rows.
std::size_t importTiles(const TBitmap32& sheet, bool skipTransparent,
                        std::vector<std::unique_ptr<TSprite>>& sprites,
                        const std::function<void(int row, int rows)>& progress = {});

}  // namespace tess
