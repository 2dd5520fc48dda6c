/*
 * Builds sprites from pictures for every import path. A whole picture goes through fitToSprite,
 * and its cut, padded or transparent notes are collected. A sheet is split by cutSheet into one
 * sprite per tile, appended to the caller's list.
 */
#include "core/spriteImport.h"

#include <utility>

#include "core/spriteEdits.h"
#include "image/spriteSheet.h"

namespace tess {

bool offersTiles(int width, int height) noexcept {
  return (width > kSheetTile || height > kSheetTile) && isSheetSize(width, height);
}

std::unique_ptr<TBitmap32> fittedImage(TBitmap32& picture, const std::string& name,
                                       std::vector<std::string>& notes) {
  std::unique_ptr<TBitmap32> image = fitToSprite(picture);
  // The note is worked out from the picture's own size, read after fitting, since the fitted image
  // is always 32x32.
  if (std::string note = fitNote(name, picture.Width(), picture.Height()); !note.empty()) {
    notes.push_back(std::move(note));
  }
  if (std::string note = transparentNote(name, *image); !note.empty()) {
    notes.push_back(std::move(note));
  }
  return image;
}

void importWhole(TBitmap32& picture, const std::string& name,
                 std::vector<std::unique_ptr<TSprite>>& sprites, std::vector<std::string>& notes) {
  sprites.push_back(spriteWithImage(fittedImage(picture, name, notes)));
}

std::size_t importTiles(const TBitmap32& sheet, bool skipTransparent,
                        std::vector<std::unique_ptr<TSprite>>& sprites,
                        const std::function<void(int row, int rows)>& progress) {
  // Only whole tiles count: the integer division drops a partial edge row or column.
  const std::size_t tiles = static_cast<std::size_t>(sheet.Width() / kSheetTile) *
                            static_cast<std::size_t>(sheet.Height() / kSheetTile);
  std::vector<std::unique_ptr<TBitmap32>> cut = cutSheet(sheet, skipTransparent, progress);
  sprites.reserve(sprites.size() + cut.size());
  for (auto& tile : cut) sprites.push_back(spriteWithImage(std::move(tile)));
  // Worked case: a sheet 3 tiles wide and 2 tall holds 6 tiles. If cutSheet returns 4, then 2
  // transparent tiles were skipped.
  return tiles - cut.size();
}

}  // namespace tess
