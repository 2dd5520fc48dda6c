#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "bitmap/TColor32.h"
#include "sprite/TSprLayout.h"

namespace tess::testing {

// Builds SPR file images byte by byte, so tests state exactly what lies on disk.
class SprBytes {
 public:
  SprBytes& u8(std::initializer_list<int> values) {
    for (const int v : values) FBytes.push_back(static_cast<unsigned char>(v));
    return *this;
  }
  SprBytes& u16(std::uint32_t value) {
    FBytes.push_back(static_cast<unsigned char>(value));
    FBytes.push_back(static_cast<unsigned char>(value >> 8));
    return *this;
  }
  SprBytes& u32(std::uint32_t value) {
    u16(value & 0xFFFF);
    return u16(value >> 16);
  }
  // Signature and count, 16- or 32-bit.
  SprBytes& header(std::uint32_t signature, std::uint32_t count, bool sprite32) {
    u32(signature);
    return sprite32 ? u32(count) : u16(count);
  }
  // A record: colour key, data size, then whatever the caller appends as run data.
  SprBytes& record(std::uint16_t dataSize) { return u8({0xFF, 0x00, 0xFF}).u16(dataSize); }
  SprBytes& run(std::uint16_t transparent, std::uint16_t coloured) {
    return u16(transparent).u16(coloured);
  }
  SprBytes& rgb(int red, int green, int blue) { return u8({red, green, blue}); }
  SprBytes& append(const SprBytes& more) {
    FBytes.insert(FBytes.end(), more.FBytes.begin(), more.FBytes.end());
    return *this;
  }

  std::size_t size() const { return FBytes.size(); }
  const std::vector<unsigned char>& bytes() const { return FBytes; }
  operator const std::vector<unsigned char>&() const { return FBytes; }

 private:
  std::vector<unsigned char> FBytes;
};

// A run pair and the pixels that follow it, each a colour and the alpha a layout with alpha
// stores for it.
struct RunPixel {
  TColor32 colour;
  int alpha = 0xFF;
};
struct Run {
  std::uint16_t transparent;
  std::vector<RunPixel> pixels;
};

// A record of `runs` as `layout` stores them: colour key, data size (what the runs take, unless
// `dataSize` says otherwise), run pairs.
inline std::vector<unsigned char> recordOf(TSprLayout layout, const std::vector<Run>& runs,
                                           int dataSize = -1) {
  SprBytes data;
  for (const Run& run : runs) {
    data.run(run.transparent, static_cast<std::uint16_t>(run.pixels.size()));
    for (const RunPixel& pixel : run.pixels) {
      data.rgb(static_cast<int>(pixel.colour >> 16 & 0xFF),
               static_cast<int>(pixel.colour >> 8 & 0xFF), static_cast<int>(pixel.colour & 0xFF));
      if (layout.alpha) data.u8({pixel.alpha});
    }
  }
  const auto size = static_cast<std::uint16_t>(dataSize < 0 ? data.size() : dataSize);
  return SprBytes().record(size).append(data).bytes();
}

// A file of `layout` whose sprites 1, 2, ... have `records`, one after another; an empty one
// makes an empty sprite (table entry 0).
inline std::vector<unsigned char> fileOf(TSprLayout layout,
                                         const std::vector<std::vector<unsigned char>>& records,
                                         std::uint32_t signature = 0x57BBD603u) {
  const auto count = static_cast<std::uint32_t>(records.size());
  SprBytes file;
  file.header(signature, count, layout.sprite32);
  std::size_t at = layout.tableStart() + 4 * count;
  for (const auto& record : records) {
    file.u32(record.empty() ? 0 : static_cast<std::uint32_t>(at));
    at += record.size();
  }
  std::vector<unsigned char> bytes = file.bytes();
  for (const auto& record : records) bytes.insert(bytes.end(), record.begin(), record.end());
  return bytes;
}

}  // namespace tess::testing
