/*
 * Keeps a bitmap as one contiguous row-major array of 32-bit pixels, and sizes, fills, copies and
 * blends it. Every resize goes through reallocate, which frees the old pixels before allocating
 * new ones. The public resizers differ only in whether they skip an unchanged size and how they
 * fill afterwards. Draw clips a source rectangle against this bitmap, then copies rows or blends
 * them pixel by pixel, depending on the source's DrawMode. The free functions rewrite pixels in
 * place over pixelCount() entries.
 */
#include "bitmap/TBitmap32.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <new>

namespace tess {

namespace {

// One channel of the blend: weights 256 - a and a over 256, rounded half up.
inline std::uint32_t blendChannel(std::uint32_t d, std::uint32_t s, std::uint32_t a) noexcept {
  // Worked example: d = 0, s = 255, a = 128 gives (0 + 32640 + 128) >> 8 = 128. The +128 rounds
  // the division by 256 instead of truncating it.
  return (d * (256 - a) + s * a + 128) >> 8;
}

// The source's top byte weights all four bytes, the alpha byte included, so the destination alpha
// is blended too. Alpha 0 and 255 return the destination or source exactly, without the rounding
// of blendChannel.
inline TColor32 blendPixel(TColor32 d, TColor32 s) noexcept {
  const std::uint32_t a = s >> 24;
  if (a == 0) return d;
  if (a == 255) return s;
  TColor32 result = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    result |= blendChannel((d >> shift) & 0xFF, (s >> shift) & 0xFF, a) << shift;
  }
  return result;
}

}  // namespace

void TBitmap32::reallocate(int newWidth, int newHeight) {
  // Drop the old pixels first so that a failed allocation leaves the bitmap empty.
  FPixels.reset();
  FWidth = 0;
  FHeight = 0;
  if (newWidth > 0 && newHeight > 0) {
    const auto count = static_cast<std::size_t>(newWidth) * static_cast<std::size_t>(newHeight);
    // Pixel indices are plain ints (GetPixel), so the array must stay addressable by one.
    if (count > static_cast<std::size_t>(INT_MAX)) throw std::bad_alloc();
    FPixels = std::make_unique_for_overwrite<TColor32[]>(count);
  }
  // These are reached only after the count check and the allocation have succeeded. If either
  // throws, both stay 0 from the reset above, matching the promise that a failure leaves the
  // bitmap empty.
  FWidth = newWidth;
  FHeight = newHeight;
}

bool TBitmap32::SetSize(int newWidth, int newHeight) {
  newWidth = std::max(newWidth, 0);
  newHeight = std::max(newHeight, 0);
  // The clamping comes first, so SetSize(-5, 3) on a 0x3 bitmap counts as the same size and
  // returns false.
  if (newWidth == FWidth && newHeight == FHeight) return false;
  reallocate(newWidth, newHeight);
  // For an empty bitmap, pixelCount() is 0, so nothing is written through the null pointer.
  std::fill_n(FPixels.get(), pixelCount(), clOpaqueBlack32);
  return true;
}

void TBitmap32::SetSizeAndFill(int newWidth, int newHeight, TColor32 fill) {
  // The fill runs even when SetSizeForOverwrite kept the old size, so existing pixels are
  // overwritten too.
  SetSizeForOverwrite(newWidth, newHeight);
  std::fill_n(FPixels.get(), pixelCount(), fill);
}

void TBitmap32::SetSizeForOverwrite(int newWidth, int newHeight) {
  newWidth = std::max(newWidth, 0);
  newHeight = std::max(newHeight, 0);
  if (newWidth != FWidth || newHeight != FHeight) reallocate(newWidth, newHeight);
}

void TBitmap32::Draw(int x, int y, const TBitmap32* source) noexcept {
  if (source == nullptr || source->empty() || empty()) return;

  // Clip in 64 bits: x + width may not fit an int for extreme offsets.
  const long long left = std::max<long long>(x, 0);
  const long long top = std::max<long long>(y, 0);
  const long long right = std::min<long long>(static_cast<long long>(x) + source->FWidth, FWidth);
  const long long bottom =
      std::min<long long>(static_cast<long long>(y) + source->FHeight, FHeight);
  if (left >= right || top >= bottom) return;

  // Example: x = -3, source width 10, destination width 5. Then left = 0 and right = min(7, 5) =
  // 5, so 5 pixels per row are read, starting at source column left - x = 3.
  const auto rowLength = static_cast<std::size_t>(right - left);
  const bool blend = source->DrawMode == dmBlend;
  for (long long row = top; row < bottom; ++row) {
    TColor32* dst = FPixels.get() + row * FWidth + left;
    const TColor32* src =
        source->FPixels.get() + (row - y) * source->FWidth + (left - static_cast<long long>(x));
    if (blend) {
      for (std::size_t i = 0; i < rowLength; ++i) dst[i] = blendPixel(dst[i], src[i]);
    } else {
      std::copy_n(src, rowLength, dst);
    }
  }
}

void TBitmap32::ResetAlpha() noexcept {
  TColor32* const bits = FBits();
  const std::size_t count = pixelCount();
  // The OR forces only the top byte, so the colour bytes are kept.
  for (std::size_t i = 0; i < count; ++i) bits[i] |= 0xFF000000u;
}

void clearTransparent(TBitmap32& bitmap) noexcept {
  std::fill_n(bitmap.FBits(), bitmap.pixelCount(), clTransparentWhite32);
}

void keyOutMagenta(TBitmap32& bitmap) noexcept {
  TColor32* const bits = bitmap.FBits();
  // Only pixels whose 32 bits all match are replaced, so magenta with any other alpha stays.
  std::replace(bits, bits + bitmap.pixelCount(), clMagenta32, clTransparentWhite32);
}

}  // namespace tess
