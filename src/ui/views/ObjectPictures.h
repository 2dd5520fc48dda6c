#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "bitmap/TBitmap32.h"
#include "objects/objectFile.h"
#include "objects/objectPictureCache.h"
#include "objects/objectView.h"

namespace tess {

class TSpriteFile;

// Objects of an object file drawn whole from the sprites of the open sprite file. The grid's
// pictures (each object's default view) are kept in a cache bounded in bytes; pictures of other
// views are composed each time. Sprites beyond the sprite file's count, and empty ones, leave
// their tiles transparent.
class TObjectPictures {
 public:
  explicit TObjectPictures(const TSpriteFile& sprites) : FSprites(sprites) {}

  // The file whose objects are drawn (nullptr: none); the cache starts anew.
  void setObjects(const objects::TObjectFile* file);
  const objects::TObjectFile* objects() const noexcept { return FFile; }
  // The sprites changed: pictures composed from them go.
  void spritesChanged() { FCache.clear(); }

  // Object `index` decoded; false for one that does not decode or outside the file.
  [[nodiscard]] bool decode(std::size_t index, objects::TObject& object) const;
  // The object as `view` shows it, or nullptr when it draws nothing.
  [[nodiscard]] std::shared_ptr<const TBitmap32> compose(const objects::TObject& object,
                                                         const objects::TObjectView& view) const;
  // The grid's picture of object `index`: its default view, from the cache or composed into it.
  [[nodiscard]] std::shared_ptr<const TBitmap32> gridPicture(std::size_t index);

  objects::TObjectPictureCache& cache() noexcept { return FCache; }
  // How many pictures were composed for the grid since the file was set (the cache's misses).
  std::size_t composed() const noexcept { return FComposed; }

 private:
  const TSpriteFile& FSprites;
  const objects::TObjectFile* FFile = nullptr;
  objects::TObjectPictureCache FCache;
  std::size_t FComposed = 0;
};

}  // namespace tess
