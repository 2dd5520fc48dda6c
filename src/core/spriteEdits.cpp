/*
 * Turns pictures into 32x32 sprite images and words what the fitting did. fitToSprite and
 * spriteWithImage build a shown sprite from a picture. copySprite duplicates a sprite either by
 * sharing its file record or by copying its pixels into a new image.
 */
#include "core/spriteEdits.h"

#include <algorithm>

namespace tess {

std::unique_ptr<TBitmap32> fitToSprite(TBitmap32& picture) {
  auto bitmap = std::make_unique<TBitmap32>();
  bitmap->SetSizeAndFill(kSpriteSide, kSpriteSide, clOpaqueBlack32);
  // The caller's picture is set to draw opaquely, so its alpha replaces the black instead of
  // blending with it. This is why the parameter is not const.
  picture.DrawMode = dmOpaque;
  bitmap->Draw(0, 0, &picture);
  return bitmap;
}

std::string fitNote(const std::string& name, int width, int height) {
  const bool cut = width > kSpriteSide || height > kSpriteSide;
  const bool padded = width < kSpriteSide || height < kSpriteSide;
  if (!cut && !padded) return {};
  // Worked case: 40x30 is cut, since 40 > 32, and padded, since 30 < 32, so it gives "cut and
  // padded to 32x32 with black".
  const std::string how = cut && padded ? "cut and padded to 32x32 with black"
                          : cut         ? "cut to 32x32"
                                        : "padded to 32x32 with black";
  return name + " is " + std::to_string(width) + "x" + std::to_string(height) + ": " + how;
}

std::string transparentNote(const std::string& name, const TBitmap32& image) {
  const TColor32* const pixels = image.FBits();
  if (pixels == nullptr) return {};
  // A pixel counts as transparent when its top byte is zero. An image without pixel storage gives
  // no note.
  const bool transparent = std::all_of(pixels, pixels + image.pixelCount(),
                                       [](TColor32 pixel) { return (pixel >> 24) == 0; });
  return transparent ? name + ": every pixel is transparent; the sprite is empty" : std::string();
}

std::unique_ptr<TSprite> spriteWithImage(std::unique_ptr<TBitmap32> image) {
  auto sprite = std::make_unique<TSprite>();
  sprite->isDUmmy = false;
  sprite->setImage(std::move(image));
  return sprite;
}

std::unique_ptr<TSprite> copySprite(const TSprite& source) {
  auto copy = std::make_unique<TSprite>();
  // A sprite marked empty or holding no image is copied as an empty sprite, so any hidden image is
  // dropped.
  copy->isDUmmy = source.isDUmmy || !source.hasImage();
  if (copy->isDUmmy) return copy;
  // A sprite still tied to its file record shares that record and copies no pixels.
  if (TRecordRef record = source.record()) {
    copy->setRecord(std::move(record));
    return copy;
  }
  // Holding the shared pointer keeps the source image alive while `from` refers to it.
  const std::shared_ptr<const TBitmap32> held = source.image();
  const TBitmap32& from = *held;
  auto image = std::make_shared<TBitmap32>();
  if (from.Width() == kSpriteSide && from.Height() == kSpriteSide) {
    // Every pixel is copied, so none needs a fill first.
    image->SetSizeForOverwrite(kSpriteSide, kSpriteSide);
    std::copy_n(from.FBits(), image->pixelCount(), image->FBits());
  } else {
    // What lies within 32x32 of an image of another size, on transparent white.
    image->SetSizeAndFill(kSpriteSide, kSpriteSide, clTransparentWhite32);
    // Worked case: a 40x30 source copies 32 pixels from each of rows 0 to 29, starting each row at
    // y*40. Rows 30 and 31 stay transparent white.
    const int width = std::min(from.Width(), kSpriteSide);
    for (int y = 0; y < std::min(from.Height(), kSpriteSide); ++y) {
      std::copy_n(from.FBits() + static_cast<std::ptrdiff_t>(y) * from.Width(), width,
                  image->FBits() + y * kSpriteSide);
    }
  }
  copy->setImage(std::move(image));
  return copy;
}

}  // namespace tess
