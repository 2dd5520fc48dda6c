// Writes the seed corpora of the fuzz targets: small valid files of every kind the readers
// take, made with the program's own writers where it has them (sprite files, exported PNGs)
// and otherwise with libpng or by hand (the PNG colour types and BMP kinds the program only
// reads, and config.ini texts).
//
// Usage: tess_fuzz_seeds <corpus folder> [shipped config.ini]

#include <png.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "assets/assetCatalog.h"
#include "assets/sheetFile.h"
#include "assets/sheetImage.h"
#include "bitmap/TBitmap32.h"
#include "core/versionCatalog.h"
#include "image/PNG.h"
#include "image/imageFile.h"
#include "objects/objectFile.h"
#include "objects/objectProperties.h"
#include "recovery/TJournalReader.h"
#include "recovery/TJournalSteps.h"
#include "recovery/TJournalWriter.h"
#include "sprite/TSpriteFile.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Truncation means a rerun replaces an older seed of the same name. The stream state is tested
// after the write, so a folder that cannot be opened and a short write both become a
// runtime_error, which main prints before it exits with 1.
void writeFile(const fs::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

// Reads the whole file as raw bytes. readsBack uses it for object seeds, whose first byte is not
// part of the file proper.
Bytes readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeText(const fs::path& path, const std::string& text) {
  writeFile(path, Bytes(text.begin(), text.end()));
}

// Writes the low 16 bits, low byte first. Anything above bit 15 of value is dropped, so callers
// pass values that fit.
void putLe16(Bytes& out, std::uint32_t value) {
  out.push_back(static_cast<std::uint8_t>(value));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}

// The low half goes first through putLe16, so 0x12345678 becomes the bytes 78 56 34 12.
void putLe32(Bytes& out, std::uint32_t value) {
  putLe16(out, value & 0xFFFF);
  putLe16(out, value >> 16);
}

// ---- sprite files ---------------------------------------------------------------------------

std::unique_ptr<tess::TSprite> spriteFrom(const std::array<tess::TColor32, 1024>& pixels) {
  // The 32x32 image takes the 1024 pixels in row-major order, index y*32+x. isDUmmy is set to
  // false here instead of being left at the default.
  auto sprite = std::make_unique<tess::TSprite>();
  sprite->isDUmmy = false;
  sprite->setImage(std::make_unique<tess::TBitmap32>());
  sprite->editImage()->SetSize(32, 32);
  std::copy(pixels.begin(), pixels.end(), sprite->editImage()->FBits());
  return sprite;
}

std::unique_ptr<tess::TSprite> emptySprite() { return std::make_unique<tess::TSprite>(); }

// Calls pixelAt for every (x, y) of a 32x32 grid and stores the result at y*32+x. This is the
// order spriteFrom copies, so one pattern function fully describes a sprite.
std::array<tess::TColor32, 1024> picture(tess::TColor32 (*pixelAt)(int x, int y)) {
  std::array<tess::TColor32, 1024> pixels{};
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) pixels[static_cast<std::size_t>(y * 32 + x)] = pixelAt(x, y);
  }
  return pixels;
}

// x and y run from 0 to 31, so x*8 and y*8 stay within 0..248 and fit the byte casts. Blue is
// fixed at 0x40 and alpha at 0xFF, so every pixel is opaque. makeAssetSheetSeeds passes x/2 and
// y/2 for its 64-pixel squares to keep inside this range.
tess::TColor32 gradient(int x, int y) {
  return tess::PackColor32(static_cast<std::uint8_t>(x * 8), static_cast<std::uint8_t>(y * 8), 0x40,
                           0xFF);
}
// Alternates on the parity of x+y. Even cells such as (0,0) and (1,1) are transparent white and
// odd cells are opaque, so the sprite is made of single-pixel runs.
tess::TColor32 checkerboard(int x, int y) {
  return (x + y) % 2 == 0 ? tess::clTransparentWhite32 : tess::PackColor32(0x80, 0x10, 0x20, 0xFF);
}
tess::TColor32 clearAll(int, int) { return tess::clTransparentWhite32; }
// Pixels strictly inside radius 10 of (15,15) get alpha 0x80. For example, (15,24) has dy 9 and 81
// < 100, so it is coloured; (15,25) gives 100 and is not. This partial alpha is what the -alpha
// seeds keep.
tess::TColor32 disc(int x, int y) {
  const int dx = x - 15;
  const int dy = y - 15;
  return dx * dx + dy * dy < 100 ? tess::PackColor32(0x20, 0xA0, 0x30, 0x80)
                                 : tess::clTransparentWhite32;
}
// Only rows 0 to 2 are opaque, which is 96 pixels; the rest are transparent white.
tess::TColor32 topRows(int, int y) {
  return y < 3 ? tess::PackColor32(0xFF, 0x00, 0xFF, 0xFF) : tess::clTransparentWhite32;
}

// The layout a seed's name gives: "-32" for a 32-bit count, "-alpha" for pixels with alpha.
tess::TSprLayout layoutNamed(const std::string& name) {
  // Substring tests on the file name: "mixed-32-alpha.spr" gives a 32-bit count with alpha, and
  // "two-sprites-16.spr" gives neither. readsBack calls the same function, so a seed is reloaded
  // in the layout it was saved in.
  return {name.find("-32") != std::string::npos, name.find("-alpha") != std::string::npos};
}

// IDs are renumbered 1..n by position before every save, because the sprites are built without
// IDs. The layout comes from the file name, so one TSpriteFile can be written once per layout. A
// failed save throws and ends seed generation.
void saveSprites(tess::TSpriteFile& file, const fs::path& path, std::int32_t signature) {
  for (std::size_t k = 0; k < file.Sprites.size(); ++k)
    file.Sprites[k]->setID(static_cast<std::int32_t>(k + 1));
  if (!file.save(path.string(), signature, layoutNamed(path.filename().string())))
    throw std::runtime_error("cannot save " + path.string());
}

void makeSpriteSeeds(const fs::path& folder) {
  // One QuietHost serves both blocks, and each block builds its own TSpriteFile. The hand-made
  // files at the end do not go through the writer at all.
  tess::fuzz::QuietHost host;
  {
    // Two sprites: two opaque pixels at indices 1 and 2, then an empty one.
    tess::TSpriteFile file(host);
    // The sprite starts fully transparent white, so only the two pixels set next, at indices 1 and
    // 2 of row 0, are opaque.
    std::array<tess::TColor32, 1024> pixels{};
    pixels.fill(tess::clTransparentWhite32);
    pixels[1] = tess::PackColor32(0x10, 0x20, 0x30, 0xFF);
    pixels[2] = tess::PackColor32(0x40, 0x50, 0x60, 0xFF);
    file.Sprites.push_back(spriteFrom(pixels));
    file.Sprites.push_back(emptySprite());
    // The same two sprites are saved with both count widths, each under its own signature.
    saveSprites(file, folder / "two-sprites-16.spr", 0x3DFF4AEB);
    saveSprites(file, folder / "two-sprites-32.spr", 0x57BBD603);
  }
  {
    tess::TSpriteFile file(host);
    file.Sprites.push_back(spriteFrom(picture(gradient)));
    file.Sprites.push_back(spriteFrom(picture(checkerboard)));
    file.Sprites.push_back(emptySprite());
    file.Sprites.push_back(spriteFrom(picture(clearAll)));
    file.Sprites.push_back(spriteFrom(picture(disc)));
    // The topRows picture is used twice: first flagged as cleared, then as an ordinary sprite.
    auto hidden = spriteFrom(picture(topRows));
    hidden->isDUmmy = true;  // a cleared sprite that keeps its image
    file.Sprites.push_back(std::move(hidden));
    file.Sprites.push_back(spriteFrom(picture(topRows)));
    saveSprites(file, folder / "mixed-16.spr", 0x41B9EA86);
    saveSprites(file, folder / "mixed-32.spr", 0x4E12DAFF);
    // The disc's partial alpha is kept as it is in these.
    saveSprites(file, folder / "mixed-16-alpha.spr", 0x41B9EA86);
    saveSprites(file, folder / "mixed-32-alpha.spr", 0x4E12DAFF);
  }
  // Written by hand: records in reverse order, a foreign colour key, a run pair with no
  // coloured pixels at the end of a record, and a record of size 0.
  for (const bool sprite32 : {false, true}) {
    // Header: a 32-bit signature, then the count 3 as 16 or 32 bits, then a table of three 32-bit
    // record offsets.
    Bytes out;
    putLe32(out, 0x439D5A33);
    if (sprite32) {
      putLe32(out, 3);
    } else {
      putLe16(out, 3);
    }
    // Worked offsets for the 16-bit count: the table starts at 6 and takes 12 bytes, so records
    // start at 18. The size-zero record is at 18, the second at 23, and the first at 23 + 19 = 42.
    // With a 32-bit count every offset is 2 higher.
    const std::uint32_t tableStart = sprite32 ? 8 : 6;
    const std::uint32_t recordsAt = tableStart + 12;
    const std::uint32_t sizeZeroAt = recordsAt;     // 5 bytes
    const std::uint32_t secondAt = sizeZeroAt + 5;  // 5 + 4 + 6 + 4 bytes
    const std::uint32_t firstAt = secondAt + 5 + 4 + 6 + 4;
    // The table lists firstAt, secondAt, sizeZeroAt in that order, so sprite 1 points at the last
    // record in the file and sprite 3 at the first.
    putLe32(out, firstAt);
    putLe32(out, secondAt);
    putLe32(out, sizeZeroAt);
    // Each record opens with three bytes and a 16-bit length of what follows. Here the length is
    // 0, so this record carries no run data.
    out.insert(out.end(), {0x11, 0x22, 0x33, 0x00, 0x00});
    // Length 14 covers the 4 + 6 + 4 bytes after these five: the pair 30, 2, then six bytes, then
    // the pair 5, 0 with nothing after it.
    out.insert(out.end(), {0x00, 0x00, 0x00, 14, 0x00});
    putLe16(out, 30);
    putLe16(out, 2);
    out.insert(out.end(), {1, 2, 3, 4, 5, 6});
    putLe16(out, 5);
    putLe16(out, 0);
    // Length 7 covers the pair 1020, 1 and the three bytes that follow it.
    out.insert(out.end(), {0xFF, 0x00, 0xFF, 7, 0x00});
    putLe16(out, 1020);
    putLe16(out, 1);
    out.insert(out.end(), {9, 8, 7});
    writeFile(folder / (sprite32 ? "hand-made-32.spr" : "hand-made-16.spr"), out);
  }
}

// ---- PNG ------------------------------------------------------------------------------------

struct PngSpec {
  // name is both the seed's file name (with ".png" added) and the text in a libpng failure
  // message.
  std::string name;
  // The defaults give an 8x8, 8-bit RGB image with no interlacing, palette, transparency or gamma.
  // Each spec overrides only what differs.
  int width = 8;
  int height = 8;
  int colorType = PNG_COLOR_TYPE_RGB;
  int bitDepth = 8;
  bool interlaced = false;
  int paletteSize = 0;
  std::vector<std::uint8_t> paletteAlpha;  // tRNS for colour type 3
  std::vector<std::uint16_t> transparent;  // tRNS for colour types 0 (1 value) and 2 (3)
  // A gamma of 0 or less writes no gAMA chunk.
  double gamma = 0;
};

// Samples per pixel for each colour type. The palette type stores one index per pixel, which is
// what the default branch returns.
int channelsOf(int colorType) {
  switch (colorType) {
    case PNG_COLOR_TYPE_GRAY:
      return 1;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
      return 2;
    case PNG_COLOR_TYPE_RGB:
      return 3;
    case PNG_COLOR_TYPE_RGB_ALPHA:
      return 4;
    default:
      return 1;  // palette
  }
}

// libpng write callback. The io pointer is the Bytes given to png_set_write_fn, and each block of
// output is appended to it, so the whole PNG is built in memory.
void appendToBytes(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

// Samples follow a simple pattern, packed at the image's own depth.
Bytes encodePng(const PngSpec& spec) {
  Bytes out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  // If the write struct cannot be made, info stays null, so one check covers both allocations.
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) throw std::runtime_error("libpng cannot start");
  // Holds pointers to both handles and destroys them on every exit, including the throw after a
  // libpng error.
  struct Release {
    png_structp* png;
    png_infop* info;
    ~Release() { png_destroy_write_struct(png, info); }
  } release{&png, &info};
  // libpng reports errors by longjmp back to this setjmp. The non-zero return becomes an exception
  // that names the spec.
  if (setjmp(png_jmpbuf(png))) throw std::runtime_error("libpng failed on " + spec.name);

  png_set_write_fn(png, &out, appendToBytes, nullptr);
  png_set_IHDR(png, info, static_cast<png_uint_32>(spec.width),
               static_cast<png_uint_32>(spec.height), spec.bitDepth, spec.colorType,
               spec.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  std::vector<png_color> palette;
  if (spec.colorType == PNG_COLOR_TYPE_PALETTE) {
    // Entry i gets (i*37, 255 - i*11, i*5), truncated to bytes. Entry 0 is then replaced by
    // 0xFF00FF, the same value rgb-8-trns marks as transparent.
    for (int i = 0; i < spec.paletteSize; ++i) {
      palette.push_back({static_cast<png_byte>(i * 37), static_cast<png_byte>(255 - i * 11),
                         static_cast<png_byte>(i * 5)});
    }
    palette[0] = {0xFF, 0x00, 0xFF};
    png_set_PLTE(png, info, palette.data(), spec.paletteSize);
    // A palette's tRNS lists alpha for its first entries only. "palette-4-trns-one" gives 0 to
    // entry 0 and 255 to entries 1 and 2; entries without a value are opaque by the PNG format.
    if (!spec.paletteAlpha.empty()) {
      png_set_tRNS(png, info, spec.paletteAlpha.data(), static_cast<int>(spec.paletteAlpha.size()),
                   nullptr);
    }
  } else if (!spec.transparent.empty()) {
    // For grey and RGB types, tRNS names one exact sample value that counts as transparent. Grey
    // uses only the first element; RGB uses the first three.
    png_color_16 colour{};
    if (spec.colorType == PNG_COLOR_TYPE_GRAY) {
      colour.gray = spec.transparent[0];
    } else {
      colour.red = spec.transparent[0];
      colour.green = spec.transparent[1];
      colour.blue = spec.transparent[2];
    }
    png_set_tRNS(png, info, nullptr, 0, &colour);
  }
  if (spec.gamma > 0) png_set_gAMA(png, info, spec.gamma);

  const int channels = channelsOf(spec.colorType);
  // Values stay below sampleMax + 1. For palettes that keeps indices under paletteSize; for other
  // types it keeps samples within the bit depth, for example at most 3 for a 2-bit grey image.
  const int sampleMax =
      spec.colorType == PNG_COLOR_TYPE_PALETTE ? spec.paletteSize - 1 : (1 << spec.bitDepth) - 1;
  // Rows are bit-packed. grey-4 with width 5 needs 5 * 1 * 4 = 20 bits, rounded up to 3 bytes per
  // row.
  const std::size_t rowBits = static_cast<std::size_t>(spec.width) * channels * spec.bitDepth;
  std::vector<Bytes> rows(static_cast<std::size_t>(spec.height), Bytes((rowBits + 7) / 8));
  for (int y = 0; y < spec.height; ++y) {
    Bytes& row = rows[static_cast<std::size_t>(y)];
    std::size_t bit = 0;
    for (int x = 0; x < spec.width; ++x) {
      for (int c = 0; c < channels; ++c) {
        // Gives a fixed but varied sample. For x=1, y=0, c=0 at 4 bits: (7 * 97) % 16 = 679 % 16 =
        // 7.
        const int value = ((x * 7 + y * 13 + c * 29) * 97) % (sampleMax + 1);
        // Bits go most significant first into the highest free bit of each byte. That is PNG's
        // order for sub-byte samples, and it also produces big-endian 16-bit samples.
        for (int b = spec.bitDepth - 1; b >= 0; --b, ++bit) {
          if ((value >> b) & 1) row[bit / 8] |= static_cast<std::uint8_t>(0x80 >> (bit % 8));
        }
      }
    }
  }
  // The row pointers must stay valid through png_write_png; both rows and pointers live until the
  // function returns.
  std::vector<png_bytep> pointers;
  for (Bytes& row : rows) pointers.push_back(row.data());
  png_set_rows(png, info, pointers.data());
  // PNG_TRANSFORM_IDENTITY writes the rows exactly as packed here, with no conversion by libpng.
  png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  return out;
}

void makePngSeeds(const fs::path& folder) {
  // Covers every colour type, bit depths from 1 to 16, tRNS in each form, gamma and Adam7
  // interlacing. Odd sizes such as 5x3, 9x9 and 11x5 leave partly filled bytes and partial
  // interlace passes.
  const std::vector<PngSpec> specs = {
      {.name = "grey-1", .colorType = PNG_COLOR_TYPE_GRAY, .bitDepth = 1},
      {.name = "grey-2", .colorType = PNG_COLOR_TYPE_GRAY, .bitDepth = 2},
      {.name = "grey-4", .width = 5, .height = 3, .colorType = PNG_COLOR_TYPE_GRAY, .bitDepth = 4},
      {.name = "grey-8-trns", .colorType = PNG_COLOR_TYPE_GRAY, .transparent = {0x40}},
      {.name = "grey-16-trns",
       .colorType = PNG_COLOR_TYPE_GRAY,
       .bitDepth = 16,
       .transparent = {0x1234}},
      {.name = "rgb-8-trns", .transparent = {255, 0, 255}},
      {.name = "rgb-16", .bitDepth = 16},
      {.name = "rgb-8-gamma", .gamma = 1.0},
      {.name = "palette-1", .colorType = PNG_COLOR_TYPE_PALETTE, .bitDepth = 1, .paletteSize = 2},
      {.name = "palette-2", .colorType = PNG_COLOR_TYPE_PALETTE, .bitDepth = 2, .paletteSize = 4},
      {.name = "palette-4-trns-one",
       .colorType = PNG_COLOR_TYPE_PALETTE,
       .bitDepth = 4,
       .paletteSize = 16,
       .paletteAlpha = {0, 255, 255}},
      {.name = "palette-8-trns-half",
       .colorType = PNG_COLOR_TYPE_PALETTE,
       .paletteSize = 20,
       .paletteAlpha = {0, 128}},
      {.name = "palette-8-trns-opaque",
       .colorType = PNG_COLOR_TYPE_PALETTE,
       .paletteSize = 6,
       .paletteAlpha = {255, 255}},
      {.name = "grey-alpha-8", .colorType = PNG_COLOR_TYPE_GRAY_ALPHA},
      {.name = "grey-alpha-16", .colorType = PNG_COLOR_TYPE_GRAY_ALPHA, .bitDepth = 16},
      {.name = "rgba-16", .colorType = PNG_COLOR_TYPE_RGB_ALPHA, .bitDepth = 16},
      {.name = "rgba-8-interlaced",
       .width = 9,
       .height = 9,
       .colorType = PNG_COLOR_TYPE_RGB_ALPHA,
       .interlaced = true},
      {.name = "palette-4-interlaced",
       .width = 11,
       .height = 5,
       .colorType = PNG_COLOR_TYPE_PALETTE,
       .bitDepth = 4,
       .interlaced = true,
       .paletteSize = 9},
  };
  for (const PngSpec& spec : specs) writeFile(folder / (spec.name + ".png"), encodePng(spec));

  // The program's own export of a sprite and of a picture that is not square.
  tess::TBitmap32 sprite;
  // The disc pattern (half alpha on transparent white) goes through bitmapToPng, the program's own
  // writer. A null result throws.
  sprite.SetSize(32, 32);
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) sprite.FBits()[y * 32 + x] = disc(x, y);
  }
  const auto exported = tess::bitmapToPng(sprite);
  if (!exported) throw std::runtime_error("cannot export a sprite");
  writeFile(folder / "export-32x32.png", *exported);
  tess::TBitmap32 tall;
  // A 10x20 picture whose alpha rises with the pixel index, from 0 to 199, with all colour
  // channels zero.
  tall.SetSize(10, 20);
  for (int i = 0; i < 200; ++i)
    tall.FBits()[i] = tess::PackColor32(0, 0, 0, static_cast<std::uint8_t>(i));
  const auto exportedTall = tess::bitmapToPng(tall);
  if (!exportedTall) throw std::runtime_error("cannot export a picture");
  writeFile(folder / "export-10x20.png", *exportedTall);

  // Files of under 60 bytes whose one chunk after the header declares nearly a gigabyte: the
  // decoder must find them short before it allocates anything for them.
  const Bytes small = encodePng(specs.front());
  // The first 33 bytes are the 8-byte PNG signature plus the IHDR chunk (4 length, 4 type, 13
  // data, 4 CRC) of the 8x8 grey-1 seed.
  const Bytes headerOnly(small.begin(), small.begin() + 8 + 25);
  for (const char* type : {"tEXt", "zTXt", "iTXt", "sPLT", "pCAL", "sCAL", "iCCP"}) {
    Bytes hostile = headerOnly;
    // The big-endian length 0x3FFFFFF0 of the chunk that follows.
    hostile.insert(hostile.end(), {0x3F, 0xFF, 0xFF, 0xF0});
    hostile.insert(hostile.end(), type, type + 4);
    // Eleven body bytes follow: "key", a zero and seven more zeros. Each file is therefore 33 + 4
    // + 4 + 11 = 52 bytes, and no CRC comes after.
    hostile.insert(hostile.end(), {'k', 'e', 'y', 0, 0, 0, 0, 0, 0, 0, 0});
    writeFile(folder / ("refused-huge-" + std::string(type) + ".png"), hostile);
  }
}

// ---- BMP ------------------------------------------------------------------------------------

struct BmpSpec {
  std::int32_t width = 0;
  std::int32_t height = 0;  // negative: top-down
  // bitCount and compression are written as given, with no check against the palette or pixelData.
  std::uint16_t bitCount = 24;
  std::uint32_t compression = 0;
  std::uint32_t infoSize = 40;           // 40, or 124 for BITMAPV5HEADER with colour masks
  std::array<std::uint32_t, 4> masks{};  // red, green, blue, alpha (V5 only)
  std::vector<std::array<std::uint8_t, 3>> palette;  // red, green, blue
  Bytes pixelData;                                   // exactly as stored
};

Bytes encodeBmp(const BmpSpec& spec) {
  // Each palette entry takes 4 bytes, and pixel data starts after the 14 file-header bytes, the
  // info header and the palette. palette8, with 24 colours and a 40-byte header, puts its pixels
  // at 14 + 40 + 96 = 150.
  const std::uint32_t paletteBytes = static_cast<std::uint32_t>(spec.palette.size()) * 4;
  const std::uint32_t pixelOffset = 14 + spec.infoSize + paletteBytes;
  // File header: "BM", the total size, a reserved 32-bit zero, then the pixel offset.
  Bytes out{'B', 'M'};
  putLe32(out, pixelOffset + static_cast<std::uint32_t>(spec.pixelData.size()));
  putLe32(out, 0);
  putLe32(out, pixelOffset);
  putLe32(out, spec.infoSize);
  // Width and height are cast to 32-bit unsigned, so a negative top-down height keeps its
  // two's-complement bits.
  putLe32(out, static_cast<std::uint32_t>(spec.width));
  putLe32(out, static_cast<std::uint32_t>(spec.height));
  // Next come planes 1, bitCount, compression and the size of pixelData. Then two resolution
  // fields of 2835, colours used equal to the palette size, and colours important 0.
  putLe16(out, 1);
  putLe16(out, spec.bitCount);
  putLe32(out, spec.compression);
  putLe32(out, static_cast<std::uint32_t>(spec.pixelData.size()));
  putLe32(out, 2835);
  putLe32(out, 2835);
  putLe32(out, static_cast<std::uint32_t>(spec.palette.size()));
  putLe32(out, 0);
  // For the 124-byte header, the four masks follow the 40 basic bytes, then the colour-space tag.
  // The output so far ends at 14 + 40 + 16 + 4 = 74 bytes, and resize zero-fills it up to 138.
  if (spec.infoSize == 124) {
    for (const std::uint32_t mask : spec.masks) putLe32(out, mask);
    putLe32(out, 0x73524742);  // "sRGB"
    out.resize(14 + 124, 0);
  }
  for (const auto& colour : spec.palette) {
    // Entries are stored blue, green, red, then a zero byte, the reverse of BmpSpec's
    // red-green-blue order.
    out.insert(out.end(), {colour[2], colour[1], colour[0], 0});
  }
  out.insert(out.end(), spec.pixelData.begin(), spec.pixelData.end());
  return out;
}

// Uncompressed rows: `bitsPerPixel` per pixel, each row padded to 4 bytes; values follow a
// pattern that keeps within the range of the depth.
Bytes packedRows(int width, int rows, int bitsPerPixel, std::uint32_t (*valueAt)(int x, int y)) {
  // Rows are padded to whole 32-bit words. Width 5 at 24 bits is 120 bits, and (120 + 31) / 32 = 4
  // words, or 16 bytes; width 13 at 1 bit fits in one word, 4 bytes.
  const std::size_t rowBytes = ((static_cast<std::size_t>(width) * bitsPerPixel + 31) / 32) * 4;
  Bytes out(rowBytes * static_cast<std::size_t>(rows), 0);
  for (int y = 0; y < rows; ++y) {
    std::uint8_t* const row = out.data() + rowBytes * static_cast<std::size_t>(y);
    for (int x = 0; x < width; ++x) {
      const std::uint32_t value = valueAt(x, y);
      // Below 8 bits, pixels fill each byte from its high bits: at 4 bits, x=0 shifts by 4 and x=1
      // by 0; at 1 bit, x=0 shifts by 7. Bits beyond the depth are lost in the byte cast, so
      // valueAt keeps within range.
      if (bitsPerPixel < 8) {
        const int perByte = 8 / bitsPerPixel;
        const int shift = 8 - bitsPerPixel * (x % perByte + 1);
        row[x / perByte] |= static_cast<std::uint8_t>(value << shift);
      } else {
        // Whole-byte depths store each value low byte first, so a 24-bit 0x102030 becomes 30 20
        // 10, which BMP reads as blue, green, red.
        for (int b = 0; b < bitsPerPixel / 8; ++b)
          row[x * (bitsPerPixel / 8) + b] = static_cast<std::uint8_t>(value >> (8 * b));
      }
    }
  }
  return out;
}

// With palette8's 7x3 size the largest index is 6 + 3*2 = 12, inside its 24 colours.
std::uint32_t indexPattern(int x, int y) { return static_cast<std::uint32_t>(x + 3 * y); }
std::uint32_t twoColours(int x, int y) { return static_cast<std::uint32_t>((x + y) % 2); }
std::uint32_t fourBitPattern(int x, int y) { return static_cast<std::uint32_t>((x + 5 * y) % 16); }
// Every third diagonal gets 0xFF00FF, which reads the same in either byte order. Other pixels get
// 0x102030 plus x added to each channel.
std::uint32_t magentaEveryThird(int x, int y) {
  return (x + y) % 3 == 0 ? 0xFF00FFu : 0x102030u + static_cast<std::uint32_t>(x * 0x10101);
}
// 5-bit fields: x*3 and y*5 reach at most 15 in the 6x4 seed, blue is 0x1F, and bit 15 stays
// clear.
std::uint32_t rgb555(int x, int y) {
  return static_cast<std::uint32_t>((x * 3) << 10 | (y * 5) << 5 | 0x1F);
}
// Fits the 5-6-5 masks of rgb16-565-v5: red x*3 goes up to 15, green y*9 up to 18 in 6 bits, and
// blue is fixed at 0x10.
std::uint32_t rgb565(int x, int y) {
  return static_cast<std::uint32_t>((x * 3) << 11 | (y * 9) << 5 | 0x10);
}
// Stored little-endian, the bytes are x*40, y*50, 0x80, then x*60+y; in the 4x4 seeds these reach
// 120, 150 and 183, each within a byte. With the alpha mask 0xFF000000 in argb32-v5-bitfields, the
// last byte is alpha.
std::uint32_t bgraPattern(int x, int y) {
  return static_cast<std::uint32_t>((x * 40) | (y * 50) << 8 | 0x80 << 16) |
         (static_cast<std::uint32_t>(x * 60 + y) << 24);
}

// Colours follow (i*13, 255-i, i*7), then entry 1 becomes 0xFF00FF. twoColours, indexPattern and
// fourBitPattern all give 1 at (1,0), so every palette seed uses that colour. Every call passes a
// size of at least 2.
std::vector<std::array<std::uint8_t, 3>> paletteOf(int size) {
  std::vector<std::array<std::uint8_t, 3>> palette;
  for (int i = 0; i < size; ++i) {
    palette.push_back({static_cast<std::uint8_t>(i * 13), static_cast<std::uint8_t>(255 - i),
                       static_cast<std::uint8_t>(i * 7)});
  }
  palette[1] = {0xFF, 0x00, 0xFF};
  return palette;
}

void makeBmpSeeds(const fs::path& folder) {
  // Covers both row orders, 16-, 24- and 32-bit direct colour, V5 bitfields, 1-, 4- and 8-bit
  // palettes, and both run-length kinds. No name here starts with "refused-", so checkSeeds
  // expects each one to load non-empty.
  writeFile(folder / "plain32-bottom-up.bmp",
            encodeBmp({.width = 4,
                       .height = 3,
                       .bitCount = 32,
                       .pixelData = packedRows(4, 3, 32, bgraPattern)}));
  writeFile(folder / "plain32-top-down.bmp",
            encodeBmp({.width = 3,
                       .height = -4,
                       .bitCount = 32,
                       .pixelData = packedRows(3, 4, 32, bgraPattern)}));
  writeFile(folder / "rgb24-magenta.bmp",
            encodeBmp({.width = 5,
                       .height = 3,
                       .bitCount = 24,
                       .pixelData = packedRows(5, 3, 24, magentaEveryThird)}));
  writeFile(
      folder / "rgb16-555.bmp",
      encodeBmp(
          {.width = 6, .height = 4, .bitCount = 16, .pixelData = packedRows(6, 4, 16, rgb555)}));
  writeFile(folder / "rgb16-565-v5.bmp", encodeBmp({.width = 6,
                                                    .height = -3,
                                                    .bitCount = 16,
                                                    .compression = 3,
                                                    .infoSize = 124,
                                                    .masks = {0xF800, 0x07E0, 0x001F, 0},
                                                    .pixelData = packedRows(6, 3, 16, rgb565)}));
  writeFile(folder / "argb32-v5-bitfields.bmp",
            encodeBmp({.width = 4,
                       .height = 4,
                       .bitCount = 32,
                       .compression = 3,
                       .infoSize = 124,
                       .masks = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000},
                       .pixelData = packedRows(4, 4, 32, bgraPattern)}));
  writeFile(folder / "palette8.bmp", encodeBmp({.width = 7,
                                                .height = 3,
                                                .bitCount = 8,
                                                .palette = paletteOf(24),
                                                .pixelData = packedRows(7, 3, 8, indexPattern)}));
  writeFile(folder / "palette4.bmp", encodeBmp({.width = 9,
                                                .height = 2,
                                                .bitCount = 4,
                                                .palette = paletteOf(16),
                                                .pixelData = packedRows(9, 2, 4, fourBitPattern)}));
  writeFile(folder / "palette1.bmp", encodeBmp({.width = 13,
                                                .height = 3,
                                                .bitCount = 1,
                                                .palette = paletteOf(2),
                                                .pixelData = packedRows(13, 3, 1, twoColours)}));
  // Run-length encoded: runs, an absolute run, a delta, end of line and end of bitmap.
  writeFile(folder / "rle8.bmp", encodeBmp({.width = 8,
                                            .height = 4,
                                            .bitCount = 8,
                                            .compression = 1,
                                            .palette = paletteOf(4),
                                            .pixelData = {4, 1, 4, 2, 0, 0, 0, 3, 1, 2, 3, 0,
                                                          2, 2, 0, 3, 3, 0, 0, 0, 8, 2, 0, 1}}));
  writeFile(folder / "rle4.bmp",
            encodeBmp({.width = 8,
                       .height = 3,
                       .bitCount = 4,
                       .compression = 2,
                       .palette = paletteOf(16),
                       .pixelData = {8, 0x12, 0, 0, 0, 4, 0x34, 0x56, 0, 0, 6, 0x77, 0, 1}}));
}

// ---- config.ini -----------------------------------------------------------------------------

void makeCatalogSeeds(const fs::path& folder, const fs::path& shipped) {
  // The shipped catalog is copied only when a second argument was given; overwrite_existing lets a
  // rerun replace it.
  if (!shipped.empty())
    fs::copy_file(shipped, folder / "shipped.ini", fs::copy_options::overwrite_existing);
  // The accepted texts vary comments with ';' and '#', LF and CRLF line ends, spaces and ':'
  // around values, key case, hex digit case, and a section name used twice.
  writeText(folder / "two-versions.ini",
            "; two client versions\n[7.10]\nSPRSignature=3DFF4AEB\nsprite32=0\n\n"
            "[10.98]\r\nsprspritesignature=0\r\nSPRSignature = 57bbd603 ; current\r\n"
            "Sprite32: 1\r\n");
  writeText(folder / "integer-forms.ini",
            "\xEF\xBB\xBF[a]\nSPRSignature=00000000FFFFFFFF\nsprite32=0x10\n"
            "[b]\nSPRSignature=1\nsprite32=$100\n[c]\n  SPRSignature=AbCdEf12\nsprite32=-1\n"
            "[c]\nSPRSignature=2\nsprite32=yes\n# done\n");
  writeText(folder / "alpha-keys.ini",
            "[rgba]\nSPRSignature=5A17C0DE\nsprite32=1\nalpha=1\n[plain]\nSPRSignature=1\n"
            "alpha=0\n[odd]\nSPRSignature=2\nALPHA=$100\nalpha=1\n[word]\nSPRSignature=3\n"
            "alpha=yes\n");
  writeText(folder / "object-keys.ini",
            "[7.72]\nSPRSignature=439852BE\nDATSignature=439D5A33\nDATFamily=7.55-7.72\n"
            "[10.98]\nSPRSignature=57BBD603\nsprite32=1\nDATSignature=42A3, 37DF\n"
            "DATFamily=10.00-10.98\nDATExtended=1\nDATFrameDurations=1\nDATFrameGroups=1\n");
  // The three refused- texts must fail readVersionCatalog: a DATFamily naming one version, a
  // signature of zero, and a section with no SPRSignature.
  writeText(folder / "refused-object-family.ini", "[a]\nSPRSignature=1\nDATFamily=7.72\n");
  writeText(folder / "refused-zero.ini", "[zero]\nSPRSignature=0000\n");
  writeText(folder / "refused-missing.ini", "[ok]\nSPRSignature=12\n[missing]\nsprite32=1\n");
}

// ---- newer clients' sheets and catalogs -------------------------------------------------------

// A sheet file of `sheet` as the program's writer makes it.
Bytes packedSheet(const tess::TBitmap32& sheet) {
  // packSheet wraps the bytes encodeSheetBmp makes for the bitmap. A failure throws with
  // packSheet's reason.
  Bytes file;
  std::string reason;
  if (!tess::assets::packSheet(tess::assets::encodeSheetBmp(sheet), file, reason))
    throw std::runtime_error("cannot pack a sheet: " + reason);
  return file;
}

void makeAssetSheetSeeds(const fs::path& folder) {
  tess::TBitmap32 sheet;
  // The first seed is a kSheetSide by kSheetSide sheet that is all transparent white.
  sheet.SetSizeAndFill(tess::assets::kSheetSide, tess::assets::kSheetSide,
                       tess::clTransparentWhite32);
  writeFile(folder / "transparent.bmp.lzma", packedSheet(sheet));
  // A few 64x64 sprites: a gradient, a checkerboard and opaque magenta, which stays a colour.
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 64; ++x) {
      sheet.FBits()[y * 384 + x] = gradient(x / 2, y / 2);
      sheet.FBits()[y * 384 + 64 + x] = checkerboard(x, y);
      sheet.FBits()[(64 + y) * 384 + x] = tess::clMagenta32;
    }
  }
  const Bytes sprites = packedSheet(sheet);
  writeFile(folder / "sprites.bmp.lzma", sprites);
  // Dropping the last 40 bytes of a valid sheet gives a refused- file, which loadSheetFile must
  // not accept.
  writeFile(folder / "refused-truncated.bmp.lzma", Bytes(sprites.begin(), sprites.end() - 40));
}

void makeAssetCatalogSeeds(const fs::path& folder) {
  // One entry per type, with mixed formatting; the two sprite entries carry a spritetype, an id
  // range and an area.
  writeText(folder / "client.json",
            "[\n  {\n    \"type\": \"appearances\",\n    \"file\": \"appearances-0a.dat\"\n  },\n"
            "  {\"type\": \"staticdata\", \"file\": \"staticdata-1b.dat\"},\n"
            "  {\"type\": \"staticmapdata\", \"file\": \"staticmapdata-2c.dat\"},\n"
            "  {\"type\": \"map\", \"file\": \"map-3d.otbm\", \"version\": 2},\n"
            "  {\"type\": \"sprite\", \"file\": \"sprites-a.bmp.lzma\", \"spritetype\": 0,"
            " \"firstspriteid\": 1, \"lastspriteid\": 144, \"area\": 1},\n"
            "  {\"type\": \"sprite\", \"file\": \"sprites-b.bmp.lzma\", \"spritetype\": 3,"
            " \"firstspriteid\": 200, \"lastspriteid\": 235, \"area\": 64}\n]\n");
  writeText(folder / "empty.json", "[]");
  // Mixes a file name containing "..", the overlapping id ranges 5-80 and 50-60, and a bare 7
  // among the objects. The name has no refused- prefix, so catalog.read must still accept it.
  writeText(folder / "with-problems.json",
            "[{\"type\": \"sprite\", \"file\": \"../up\", \"spritetype\": 1,"
            " \"firstspriteid\": 1, \"lastspriteid\": 2},"
            " {\"type\": \"sprite\", \"file\": \"s\", \"spritetype\": 2, \"firstspriteid\": 5,"
            " \"lastspriteid\": 80}, 7, {\"type\": \"sprite\", \"file\": \"t\", \"spritetype\": 1,"
            " \"firstspriteid\": 50, \"lastspriteid\": 60}]");
  // A single object where the other seeds have an array, so catalog.read must refuse it.
  writeText(folder / "refused-object.json", "{\"type\": \"sprite\"}");
}

// ---- checking --------------------------------------------------------------------------------

// A seed the reader refuses would only teach the fuzzer the first error path, so every seed is
// read back; those named "refused-" must fail instead.
// ---- journals ------------------------------------------------------------------------------

tess::recovery::TJournalHeader journalHeader(bool sprite32, bool alpha) {
  // Only the count width and the alpha flag vary between seeds; clientVersion follows sprite32.
  tess::recovery::TJournalHeader header;
  header.basePath = "/home/user/Tibia/Tibia.spr";
  header.baseSize = 123456;
  header.baseModified = 1'700'000'000'000'000'000;
  header.baseIdentity = 0x0123456789ABCDEFull;
  header.clientVersion = sprite32 ? "10.98" : "7.60";
  header.sprite32 = sprite32;
  header.alpha = alpha;
  header.signature = 0x4B1E2A;
  return header;
}

// Made by the program's own writer, which also leaves a lock beside each; the lock goes with it.
void writeJournal(const fs::path& path, const tess::recovery::TJournalHeader& header,
                  const std::vector<std::pair<std::uint8_t, Bytes>>& records) {
  // Records are appended in the order given. A failed flush throws with the writer's errorString
  // as its text.
  tess::recovery::TJournalWriter writer(path.string(), header);
  for (const auto& [type, payload] : records) writer.append(type, payload);
  if (!writer.flush()) throw std::runtime_error(writer.errorString());
}

void makeJournalSeeds(const fs::path& folder) {
  writeJournal(folder / "empty.journal", journalHeader(false, false), {});
  // 32 * 32 * 4 = 4096 bytes, each set to i*13 truncated to a byte.
  Bytes picture(32 * 32 * 4);
  for (std::size_t i = 0; i < picture.size(); ++i) picture[i] = static_cast<std::uint8_t>(i * 13);
  // Raw records of types 1, 2 and 3, one of them with an empty payload; they are not built with
  // encodeStep.
  writeJournal(folder / "steps.journal", journalHeader(true, true),
               {{1, {0x01, 0x00, 0x00, 0x00}}, {2, picture}, {3, {}}, {1, {0x02, 0, 0, 0}}});
  // One edit step of each kind, as the editor writes them.
  namespace rec = tess::recovery;
  std::vector<std::uint32_t> pixels(rec::kStepPixels);
  // The top byte of every pixel is forced to 0xFF, whatever the product leaves in the low bits.
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = 0xFF000000u | (i * 2654435761u);
  // One step of each listed kind. Each is encoded with encodeStep and typed with stepType, the
  // same pair fuzz_journal round-trips.
  const rec::TJournalStep steps[] = {
      rec::TAppendStep{"Add", {{false, 0, pixels}, {true, 0, {}}}},
      rec::TCloneStep{{{1, 0}, {2, 1}}},
      rec::TReplaceStep{{{1, {false, 1, pixels}}}},
      rec::TFlagsStep{{{1, true}, {3, false}}},
      rec::TUndoStep{},
      rec::TRedoStep{},
      rec::TRemoveStep{1},
  };
  std::vector<std::pair<std::uint8_t, Bytes>> records;
  for (const rec::TJournalStep& step : steps) {
    Bytes payload;
    std::string why;
    if (!rec::encodeStep(step, payload, why)) throw std::runtime_error(why);
    records.emplace_back(static_cast<std::uint8_t>(rec::stepType(step)), payload);
  }
  writeJournal(folder / "edit-steps.journal", journalHeader(true, false), records);
  // A writer killed in the middle of its last record.
  writeJournal(folder / "refused-torn.journal", journalHeader(true, false),
               {{1, {0x05, 0x00, 0x00, 0x00}}, {2, picture}});
  // Cutting 100 bytes off the end splits the 4096-byte picture record, so readsBack must see an
  // incomplete read, as the refused- name requires.
  fs::resize_file(folder / "refused-torn.journal",
                  fs::file_size(folder / "refused-torn.journal") - 100);
}

// ---- object files ---------------------------------------------------------------------------

namespace obj = tess::objects;

obj::TSpriteBlock objectBlock(const obj::TObjectLayout& layout, obj::TBlockShape shape,
                              std::uint32_t firstSprite) {
  obj::TSpriteBlock block;
  // Layouts without a Z pattern get patternZ 1, and shapes that store no exact size get 32, so the
  // block holds only what the layout encodes.
  if (!layout.hasPatternZ()) shape.patternZ = 1;
  if (!shape.storesExactSize()) shape.exactSize = 32;
  block.shape = shape;
  // Sprite ids run on from firstSprite, one for each of spriteCount(); a shape whose count is zero
  // gives an empty list.
  for (std::uint64_t i = 0; i < shape.spriteCount(); ++i) {
    block.sprites.push_back(firstSprite + static_cast<std::uint32_t>(i));
  }
  // Only layouts with frame durations and blocks of more than one frame get an animation; frame f
  // gets durations 100 and 200+f.
  if (layout.frameDurations && shape.frames > 1) {
    obj::TAnimation animation{1, -1, -1, {}};
    for (std::uint32_t f = 0; f < shape.frames; ++f) animation.durations.push_back({100, 200 + f});
    block.animation = animation;
  }
  return block;
}

obj::TObject seedObject(const obj::TObjectLayout& layout, obj::TObjectCategory category,
                        std::uint32_t id, std::vector<obj::TObjectProperty> properties,
                        obj::TBlockShape shape, std::uint32_t firstSprite) {
  obj::TObject object;
  object.category = category;
  object.id = id;
  object.properties = std::move(properties);
  // Only outfits in layouts with frame groups are grouped. They get a second group of two frames
  // whose sprites start at firstSprite + 100.
  object.grouped = category == obj::TObjectCategory::Outfit && layout.frameGroups;
  object.groups.push_back({0, objectBlock(layout, shape, firstSprite)});
  if (object.grouped) {
    shape.frames = 2;
    object.groups.push_back({1, objectBlock(layout, shape, firstSprite + 100)});
  }
  return object;
}

// A small file of `layout`: every property of its family (out of order first), a block of no
// sprites, a wide animated block, outfits, an effect and a missile.
Bytes objectSeed(const obj::TObjectLayout& layout) {
  std::vector<obj::TObjectProperty> every;
  std::uint16_t next = 1;
  // p counts down from kPropertyCount - 1 to 0, and properties the family lacks are skipped. Each
  // kept one gets values numbered 1, 2, 3 and on across the whole list, so no value repeats.
  for (std::size_t p = obj::kPropertyCount; p-- > 0;) {
    const auto info = obj::propertyIn(layout.family, static_cast<obj::TProperty>(p));
    if (!info) continue;
    obj::TObjectProperty property{info->property, {}, {}};
    for (std::size_t i = 0; i < obj::payloadNumbers(info->payload); ++i)
      property.values[i] = next++;
    // Market payloads also carry the text "ring".
    if (info->payload == obj::TPayload::Market) property.text = "ring";
    every.push_back(property);
  }
  // The wide block starts at sprite 70000, above 65535, only in extended layouts; otherwise it
  // starts at 300.
  const std::uint32_t wide = layout.extended ? 70000 : 300;
  using C = obj::TObjectCategory;
  const std::vector<obj::TObject> objects = {
      seedObject(layout, C::Item, 100, every, {1, 1, 32, 1, 2, 2, 1, 1}, 1),
      seedObject(layout, C::Item, 101, {}, {0, 0, 0, 0, 0, 0, 0, 0}, 0),
      seedObject(layout, C::Item, 102, {}, {2, 2, 64, 1, 1, 1, 2, 3}, wide),
      seedObject(layout, C::Outfit, 1, {}, {1, 1, 32, 2, 4, 1, 1, 1}, 20),
      seedObject(layout, C::Effect, 1, {}, {1, 1, 32, 1, 1, 1, 1, 2}, 40),
      seedObject(layout, C::Missile, 1, {}, {1, 1, 32, 1, 3, 3, 1, 1}, 50),
  };
  obj::TObjectFile file;
  std::string reason;
  // A failed build throws its reason with an "object seed:" prefix, which main prints.
  if (!obj::TObjectFile::build(0x42A3, layout, objects, file, reason)) {
    throw std::runtime_error("object seed: " + reason);
  }
  return file.bytes();
}

// Each seed is the byte that chooses the layout tried first, then the file.
void makeObjectSeeds(const fs::path& folder) {
  const auto layouts = obj::allLayouts();
  for (std::size_t index = 0; index < layouts.size(); ++index) {
    const obj::TObjectLayout& layout = layouts[index];
    const bool plain = !layout.extended && !layout.frameDurations && !layout.frameGroups;
    const bool all = layout.extended && layout.frameDurations && layout.frameGroups;
    // Only three kinds of layout get a seed: one with none of the three options, one with all
    // three, or any layout of family V860. Every other layout is skipped.
    if (!plain && !all && layout.family != obj::TObjectFamily::V860) continue;
    std::string name(obj::familyName(layout.family));
    if (layout.extended) name += "-extended";
    if (layout.frameDurations) name += "-durations";
    if (layout.frameGroups) name += "-groups";
    // The first byte is the layout's index, which fuzz_objects and readsBack turn back into the
    // layout with % kObjectLayoutCount.
    Bytes seed{static_cast<std::uint8_t>(index)};
    const Bytes bytes = objectSeed(layout);
    seed.insert(seed.end(), bytes.begin(), bytes.end());
    writeFile(folder / (name + ".dat"), seed);
    if (all) {
      // The same file tried first in the plain layout of the family furthest from its own:
      // detection finds it.
      const bool newest = layout.family == obj::TObjectFamily::V1000;
      // The first byte is rewritten to another layout's index. readsBack then requires that layout
      // to refuse the bytes and detection to read them anyway.
      seed[0] = static_cast<std::uint8_t>(newest ? 0 : layouts.size() - 8);
      writeFile(folder / ("detect-" + name + ".dat"), seed);
    }
  }
  // One extra zero byte after a valid layout-0 file must make readObjectBytes refuse it.
  writeFile(folder / "refused-trailing.dat", [] {
    Bytes seed{0};
    const Bytes bytes = objectSeed(obj::allLayouts()[0]);
    seed.insert(seed.end(), bytes.begin(), bytes.end());
    seed.push_back(0);
    return seed;
  }());
}

// Tells whether a seed reads with its target's reader. "png", "bmp" and any other name fall
// through to loadImageFile, where an exception counts as not reading.
bool readsBack(const std::string& target, const fs::path& seed) {
  const std::string path = seed.string();
  if (target == "journal") {
    // The callback accepts every record; the seed passes only when the read is complete().
    return tess::recovery::readJournal(path, [](auto, auto) { return true; }).complete();
  }
  if (target == "spr") {
    tess::fuzz::QuietHost host;
    tess::TSpriteFile file(host);
    // A failed load and a load that gives no sprites both count as not reading back.
    return file.load(path, layoutNamed(seed.filename().string())) && !file.Sprites.empty();
  }
  if (target == "objects") {
    const Bytes seedBytes = readFile(seed);
    // As in fuzz_objects, the first byte picks the layout and the rest is the file; an empty seed
    // has no layout byte and fails.
    if (seedBytes.empty()) return false;
    const auto layout = obj::allLayouts()[seedBytes[0] % obj::kObjectLayoutCount];
    obj::TObjectFile file;
    obj::TObjectReadError error;
    const Bytes bytes(seedBytes.begin() + 1, seedBytes.end());
    if (seed.filename().string().starts_with("detect-")) {
      obj::TObjectDetection detection;
      // A detect- seed passes only if its chosen layout refuses it and detection still reads it.
      return !obj::objectBytesRead(bytes, layout, error) &&
             obj::readObjectBytesDetecting(bytes, {layout}, file, detection);
    }
    return obj::readObjectBytes(bytes, layout, file, error);
  }
  if (target == "catalog") {
    std::vector<tess::TVersionInfo> versions;
    return tess::readVersionCatalog(path, versions);
  }
  if (target == "assets_sheet") {
    tess::TBitmap32 sheet;
    std::string reason;
    return tess::assets::loadSheetFile(path, sheet, reason);
  }
  if (target == "assets_catalog") {
    tess::assets::TAssetCatalog catalog;
    std::string reason;
    return catalog.read(path, reason);
  }
  tess::TBitmap32 bitmap;
  try {
    // A bitmap that loads but is empty counts as not read.
    return tess::loadImageFile(path, bitmap) && !bitmap.empty();
  } catch (const std::exception&) {
    return false;
  }
}

int checkSeeds(const fs::path& root) {
  // A seed is wrong when its read result equals its refused- flag: an ordinary seed that fails, or
  // a refused- seed that is accepted. Each one is reported on stderr.
  int wrong = 0;
  for (const char* target :
       {"spr", "png", "bmp", "catalog", "assets_sheet", "assets_catalog", "journal", "objects"}) {
    for (const auto& entry : fs::directory_iterator(root / target)) {
      const bool refused = entry.path().filename().string().starts_with("refused-");
      if (readsBack(target, entry.path()) == refused) {
        std::cerr << "tess_fuzz_seeds: " << entry.path().string()
                  << (refused ? " is accepted\n" : " does not read back\n");
        ++wrong;
      }
    }
  }
  // Returns 1 if any seed was wrong, so the tool's exit status shows the failure.
  return wrong == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  // Without a corpus folder the tool prints usage and exits with 2, unlike the 1 used for
  // failures.
  if (argc < 2) {
    std::cerr << "usage: " << argv[0] << " <corpus folder> [shipped config.ini]\n";
    return 2;
  }
  try {
    const fs::path root = argv[1];
    // Every target folder is created before any maker runs, since each maker writes straight into
    // its folder. The list matches the one checkSeeds walks.
    for (const char* target :
         {"spr", "png", "bmp", "catalog", "assets_sheet", "assets_catalog", "journal", "objects"})
      fs::create_directories(root / target);
    makeSpriteSeeds(root / "spr");
    makePngSeeds(root / "png");
    makeBmpSeeds(root / "bmp");
    makeCatalogSeeds(root / "catalog", argc > 2 ? fs::path(argv[2]) : fs::path());
    makeAssetSheetSeeds(root / "assets_sheet");
    makeAssetCatalogSeeds(root / "assets_catalog");
    makeJournalSeeds(root / "journal");
    makeObjectSeeds(root / "objects");
    // Checking starts only after every seed is written. An exception from a maker or from the
    // checks ends up in the handler below and gives exit status 1.
    return checkSeeds(root);
  } catch (const std::exception& error) {
    std::cerr << "tess_fuzz_seeds: " << error.what() << '\n';
    return 1;
  }
}
