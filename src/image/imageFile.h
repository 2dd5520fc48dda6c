#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "bitmap/TBitmap32.h"
#include "image/imageAlpha.h"

namespace tess {

// Errors in this layer: the calls the editor and the command line make (loadImageFile,
// loadPngFile, savePngFile) return false with the reason beside it and throw nothing but
// std::bad_alloc. The decoders underneath them throw std::runtime_error with the reason, which
// those calls turn into their result.

enum class ImageKind { png, bmp, unknown };

// What the first bytes of a file say it is: the PNG signature, or "BM".
[[nodiscard]] ImageKind sniffImageKind(std::span<const std::uint8_t> head) noexcept;

// What the lower-cased whole path says: "png" anywhere means PNG, otherwise "bmp" anywhere means
// BMP. Only the ASCII letters A to Z are lowered.
[[nodiscard]] ImageKind imageKindFromName(const std::string& fileName);

// Why loadImageFile read no image.
struct ImageReadError {
  // The file was taken for a BMP, by its first bytes or its name, and did not read as one; the
  // editor reports that as an error, where any other failure is a file it does not read.
  bool brokenBmp = false;
  // In words: "Invalid BMP: the pixel data ends early", "not a PNG or BMP image", the system's
  // reason a file cannot be opened.
  std::string reason;
};

// Fills `bitmap` from an image file. The decoder is chosen by the file's first bytes, and by its
// name (imageKindFromName) only when they are neither a PNG signature nor "BM". False, with the
// reason in `error` when given, for a file that cannot be read, is of another kind, or does not
// decode; the bitmap is then untouched, except by a BMP that broke off while it was being read.
// `alpha` says how a PNG's partly transparent pixels come in; a BMP's alpha comes in as it is
// either way. Throws nothing but std::bad_alloc.
[[nodiscard]] bool loadImageFile(const std::string& fileName, TBitmap32& bitmap,
                                 ImportAlpha alpha = ImportAlpha::OverWhite,
                                 ImageReadError* error = nullptr);

}  // namespace tess
