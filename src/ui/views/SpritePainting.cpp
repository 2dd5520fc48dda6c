/*
 * Painting helpers for sprite bitmaps in the views. They paint a checkerboard behind pictures,
 * wrap a TBitmap32's pixels in a QImage without copying, and draw such a bitmap into a target
 * rectangle with smoothing switched off. When the file keeps no partial alpha, the image drawn is
 * a copy whose pixels have passed through storedPixel, so the view shows what a save would store.
 * A bitmap without partial alpha is drawn from its own memory in either case.
 */
#include "ui/views/SpritePainting.h"

#include <QBrush>
#include <QPainter>
#include <QPixmap>
#include <algorithm>
#include <cstdint>

#include "bitmap/TBitmap32.h"

namespace tess {

namespace {

// Two squares by two, tiled by the brush.
QImage checkerTile() {
  QImage tile(2 * kCheckerSquare, 2 * kCheckerSquare, QImage::Format_RGB32);
  tile.fill(kCheckerLight);
  for (int y = 0; y < tile.height(); ++y) {
    for (int x = 0; x < tile.width(); ++x) {
      // A pixel is dark when its square's column plus row is odd, so the top-left and bottom-right
      // squares of the tile stay light.
      if ((x / kCheckerSquare + y / kCheckerSquare) % 2 == 1)
        tile.setPixelColor(x, y, kCheckerDark);
    }
  }
  return tile;
}

}  // namespace

void paintCheckerboard(QPainter& painter, const QRect& rect) {
  // The static brush builds the tile once, on the first call.
  static const QBrush brush(checkerTile());
  const QPoint origin = painter.brushOrigin();
  // Moving the brush origin to the rectangle's corner starts the pattern with a light square
  // there, wherever the rectangle lies; the old origin is restored afterwards.
  painter.setBrushOrigin(rect.topLeft());
  painter.fillRect(rect, brush);
  painter.setBrushOrigin(origin);
}

QImage bitmapImage(const TBitmap32& bitmap) {
  const TColor32* bits = bitmap.FBits();
  if (!bits || bitmap.empty()) return {};
  // The memory layout of TColor32 is that of Format_ARGB32 (B, G, R, A); the image only reads it.
  return QImage(reinterpret_cast<const uchar*>(bits), bitmap.Width(), bitmap.Height(),
                bitmap.Width() * static_cast<int>(sizeof(TColor32)), QImage::Format_ARGB32);
}

namespace {

bool hasPartialAlpha(const TBitmap32& bitmap) {
  const TColor32* const bits = bitmap.FBits();
  // The scan stops at the first pixel whose alpha is neither 0 nor 255.
  return std::any_of(bits, bits + bitmap.pixelCount(), [](TColor32 pixel) {
    const std::uint32_t alpha = pixel >> 24;
    return alpha != 0 && alpha != 0xFF;
  });
}

// The bitmap as a file without alpha stores it; a copy only when some pixel differs.
QImage storedImage(const TBitmap32& bitmap) {
  QImage image = bitmapImage(bitmap);
  if (image.isNull() || !hasPartialAlpha(bitmap)) return image;
  // Copying detaches the image from the bitmap's memory, so the storedPixel writes never change
  // the sprite.
  QImage opaque = image.copy();
  for (int y = 0; y < opaque.height(); ++y) {
    auto* line = reinterpret_cast<std::uint32_t*>(opaque.scanLine(y));
    for (int x = 0; x < opaque.width(); ++x) line[x] = storedPixel(line[x], false);
  }
  return opaque;
}

}  // namespace

void drawBitmapSharp(QPainter& painter, const QRect& target, const TBitmap32& bitmap,
                     bool storesAlpha) {
  if (bitmap.empty() || !bitmap.FBits()) return;
  const QImage image = storesAlpha ? bitmapImage(bitmap) : storedImage(bitmap);
  if (image.isNull()) return;
  const bool smooth = painter.testRenderHint(QPainter::SmoothPixmapTransform);
  // With smoothing off, drawImage scales by nearest neighbour, so the pixels stay sharp; the
  // caller's hint is restored afterwards.
  painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
  painter.drawImage(target, image);
  painter.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
}

}  // namespace tess
