#include "ui/views/ObjectPictures.h"

#include <string>
#include <vector>

#include "sprite/TSprite.h"
#include "sprite/TSpriteFile.h"

namespace tess {

void TObjectPictures::setObjects(const objects::TObjectFile* file) {
  FFile = file;
  FCache.clear();
  FComposed = 0;
}

bool TObjectPictures::decode(std::size_t index, objects::TObject& object) const {
  if (!FFile || index >= FFile->size()) return false;
  std::string reason;
  return FFile->decode(index, object, reason);
}

std::shared_ptr<const TBitmap32> TObjectPictures::compose(const objects::TObject& object,
                                                          const objects::TObjectView& view) const {
  // The images are held until the picture is made: the sprite cache may let them go meanwhile.
  std::vector<std::shared_ptr<const TBitmap32>> held;
  const auto spriteImage = [&](std::uint32_t id) -> const TBitmap32* {
    if (id > static_cast<std::uint32_t>(INT32_MAX)) return nullptr;
    const TSprite* const sprite = FSprites.GetSpriteByID(static_cast<std::int32_t>(id));
    if (!sprite || sprite->isDUmmy || !sprite->hasImage()) return nullptr;
    held.push_back(sprite->image());
    return held.back().get();
  };
  auto picture = std::make_shared<TBitmap32>();
  if (!objects::composeObject(object, view, spriteImage, *picture)) return nullptr;
  return picture;
}

std::shared_ptr<const TBitmap32> TObjectPictures::gridPicture(std::size_t index) {
  if (auto found = FCache.find(index)) return found->empty() ? nullptr : found;
  objects::TObject object;
  std::shared_ptr<const TBitmap32> picture;
  if (decode(index, object)) picture = compose(object, objects::defaultView(object));
  ++FComposed;
  // An object that draws nothing is kept as an empty picture, so that it is not tried again.
  FCache.put(index, picture ? picture : std::make_shared<const TBitmap32>());
  return picture;
}

}  // namespace tess
