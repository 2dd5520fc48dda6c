#pragma once

// What the editor's Save allows and how it stores pixels, for every front end that writes a
// sprite file (the editor's Save, tessaline-cli's convert, import and assets to-spr).

#include <cstddef>

#include "sprite/TSprLayout.h"

namespace tess {

// The most sprites a file that counts them in 16 bits gets from us, a little below the field's
// 65535.
inline constexpr std::size_t kMaxSprites16 = 65500;

[[nodiscard]] constexpr bool countFits(bool sprite32, std::size_t count) noexcept {
  return sprite32 || count <= kMaxSprites16;
}

// Sprites opened from a file without alpha are stored opaque, whatever alpha an image brought
// with it since; with alpha they are stored as they are.
[[nodiscard]] constexpr TSprSavedAlpha savedAlphaFor(bool openedWithAlpha) noexcept {
  return openedWithAlpha ? TSprSavedAlpha::AsItIs : TSprSavedAlpha::Opaque;
}

}  // namespace tess
