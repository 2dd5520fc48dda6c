/*
 * Decodes a PNG byte stream into a PngFixture of raw samples, then turns any one pixel into a
 * 32-bit colour by the import rules. referenceDecode walks the chunks from parseChunks: it takes
 * the size, depth, colour type and interlace from IHDR, gathers the palette, transparency and
 * gamma, and joins the IDAT data. It then inflates that data with zlib into exactly the expected
 * byte count and undoes the row filters pass by pass, placing each sample at its pixel.
 * referencePixel reads one pixel's samples from that fixture, scales them to 8 bits, adjusts them
 * with referenceGamma, and applies transparency and the white background by colour type.
 */
#include "pngReference.h"

#include <zlib.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <span>

namespace tess::testing {

namespace {

// The rules, one pixel at a time, written from the description of the import rather than from
// the decoder.
std::uint8_t referenceTo8(std::uint16_t sample, int bitDepth, bool gray) {
  // A 16-bit sample keeps its high byte (0xABCD gives 0xAB); gray below 8 bits scales to 0..255,
  // so a 2-bit sample of 1 gives 1*255/3 = 85.
  if (bitDepth == 16) return static_cast<std::uint8_t>(sample >> 8);
  if (bitDepth < 8 && gray) return static_cast<std::uint8_t>(sample * 255 / ((1 << bitDepth) - 1));
  // 8-bit samples, and sub-8-bit samples that are not gray, pass through unchanged.
  return static_cast<std::uint8_t>(sample);
}

// Composes c at alpha a over white, rounded to nearest: a=255 returns c exactly, a=0 returns 255,
// and c=0, a=128 gives (32385+127)/255 = 127.
std::uint8_t overWhite(std::uint8_t c, std::uint8_t a) {
  return static_cast<std::uint8_t>((255 * (255 - a) + c * a + 127) / 255);
}

// Blends c towards white with weight t, dividing by 256: t=255 keeps c (c=200 gives 51255/256 =
// 200), t=0 gives 65280/256 = 255.
std::uint8_t towardsWhite(std::uint8_t c, std::uint8_t t) {
  return static_cast<std::uint8_t>((t * c + (255 - t) * 255 + 255) / 256);
}

// A pass covers columns x0, x0+dx, ... of rows y0, y0+dy, ...
struct Pass {
  int x0, y0, dx, dy;
};

constexpr Pass kWhole[] = {{0, 0, 1, 1}};
// The seven Adam7 passes in file order; kWhole is the single pass of a non-interlaced image.
constexpr Pass kAdam7[] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                           {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};

// Returns whichever of left a, above b and upper-left c lies nearest a+b-c, ties going to a, then
// b: a=10, b=20, c=15 gives p=15 and picks c.
int paeth(int a, int b, int c) {
  const int p = a + b - c;
  const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return a;
  return pb <= pc ? b : c;
}

// Reads four bytes as a big-endian value; .at throws std::out_of_range when the data is too short.
std::uint32_t bigEndian32(const Bytes& data, std::size_t at) {
  return (std::uint32_t{data.at(at)} << 24) | (data.at(at + 1) << 16) | (data.at(at + 2) << 8) |
         data.at(at + 3);
}

}  // namespace

std::uint8_t referenceGamma(std::uint8_t v, std::uint32_t gamma) {
  // A gamma of 0 means no usable gAMA, because referenceDecode never stores 0, so the value passes
  // unchanged.
  if (gamma == 0) return v;
  // Worked backwards from the output: the result is the number of output levels whose upper
  // half-way point, taken back through the file's encoding (the power 2.2 g / 100000, the
  // inverse of the adjustment), the input has reached. Nothing here raises the input to a power.
  // A value of 0 stays 0 under any power, however close to 0 those points fall.
  if (v == 0) return 0;
  // Multiplying by 2.2 makes gAMA 45455 an exponent of about 1.0, where the thresholds are o+0.5
  // and v=100 counts o=0..99, returning 100.
  const double encoding = 2.2 * gamma / 100000.0;
  int level = 0;
  // Thresholds run for o = 0..254, so the result fits in 8 bits, and v=255 passes all of them,
  // since each lies below 255.
  for (int o = 0; o < 255; ++o) {
    if (v >= 255.0 * std::pow((o + 0.5) / 255.0, encoding)) ++level;
  }
  return static_cast<std::uint8_t>(level);
}

TColor32 referencePixel(const PngFixture& f, int x, int y) {
  const int channels = channelsOf(f.colorType);
  // Samples are row-major with channels values per pixel, so pixel (x, y) starts at
  // (y*width+x)*channels.
  const auto* s = f.samples.data() + (static_cast<std::size_t>(y) * f.width + x) * channels;
  const std::uint32_t g = f.gamma.value_or(0);
  const auto eight = [&](int c) { return referenceTo8(s[c], f.bitDepth, f.colorType == 0); };
  const auto& t = f.transparency;
  switch (f.colorType) {
    case 0: {
      const std::uint8_t v = referenceGamma(eight(0), g);
      // The gray key is compared with the raw sample before scaling; a match gives alpha 0.
      return PackColor32(v, v, v, t && s[0] == (*t)[0] ? 0 : 255);
    }
    case 2: {
      // An RGB pixel is keyed out only when all three raw samples equal the tRNS values.
      const bool key = t && s[0] == (*t)[0] && s[1] == (*t)[1] && s[2] == (*t)[2];
      return PackColor32(referenceGamma(eight(0), g), referenceGamma(eight(1), g),
                         referenceGamma(eight(2), g), key ? 0 : 255);
    }
    // Only the gray value is gamma-adjusted; alpha is used as stored, both for composing over
    // white and as the result's alpha.
    case 4: {
      const std::uint8_t a = eight(1);
      const std::uint8_t v = overWhite(referenceGamma(eight(0), g), a);
      return PackColor32(v, v, v, a);
    }
    case 6: {
      const std::uint8_t a = eight(3);
      return PackColor32(overWhite(referenceGamma(eight(0), g), a),
                         overWhite(referenceGamma(eight(1), g), a),
                         overWhite(referenceGamma(eight(2), g), a), a);
    }
    // Any other colour type is read as palette, and .at throws if the index lies beyond the
    // palette.
    default: {
      const auto& entry = f.palette.at(s[0]);
      const auto r = referenceGamma(entry[0], g), gr = referenceGamma(entry[1], g),
                 b = referenceGamma(entry[2], g);
      if (!t) return PackColor32(r, gr, b, 255);
      // With exactly one tRNS entry below 255 that is 0, the colour of that entry is a key: every
      // pixel whose palette colour, before gamma, equals it becomes transparent, not only pixels
      // with that index.
      int belowOpaque = 0;
      for (auto v : *t) belowOpaque += v != 255;
      if (belowOpaque == 1) {
        std::array<std::uint8_t, 3> key{0, 0, 0};
        for (std::size_t i = 0; i < t->size(); ++i) {
          if ((*t)[i] == 0) {
            key = f.palette.at(i);
            break;
          }
        }
        return PackColor32(r, gr, b, entry == key ? 0 : 255);
      }
      // Otherwise indices past the end of tRNS are opaque, and alpha pulls the colour towards
      // white on an opaque pixel, so alpha 0 gives white.
      const auto alpha = s[0] < t->size() ? static_cast<std::uint8_t>((*t)[s[0]]) : 255;
      return PackColor32(towardsWhite(r, alpha), towardsWhite(gr, alpha), towardsWhite(b, alpha),
                         255);
    }
  }
}

std::optional<PngFixture> referenceDecode(const Bytes& file) {
  PngFixture png;
  Bytes compressed;
  // gAMA counts only before the first PLTE or IDAT, only the first one, only with 4 bytes, and a
  // zero value is ignored.
  bool gammaAllowed = true;
  int interlace = 0;
  for (const Chunk& chunk : parseChunks(file)) {
    if (chunk.type == "IHDR") {
      png.width = static_cast<int>(bigEndian32(chunk.data, 0));
      png.height = static_cast<int>(bigEndian32(chunk.data, 4));
      png.bitDepth = chunk.data.at(8);
      png.colorType = chunk.data.at(9);
      // Any nonzero interlace byte selects the Adam7 passes.
      interlace = chunk.data.at(12);
    } else if (chunk.type == "PLTE") {
      gammaAllowed = false;
      // Trailing bytes that do not fill an RGB triple are ignored.
      for (std::size_t i = 0; i + 2 < chunk.data.size(); i += 3)
        png.palette.push_back({chunk.data[i], chunk.data[i + 1], chunk.data[i + 2]});
    } else if (chunk.type == "IDAT") {
      gammaAllowed = false;
      compressed.insert(compressed.end(), chunk.data.begin(), chunk.data.end());
    } else if (chunk.type == "tRNS") {
      std::vector<std::uint16_t> values;
      // Palette tRNS is one alpha byte per entry; other types hold 16-bit big-endian key values,
      // and a later tRNS replaces an earlier one.
      if (png.colorType == 3) {
        values.assign(chunk.data.begin(), chunk.data.end());
      } else {
        for (std::size_t i = 0; i + 1 < chunk.data.size(); i += 2)
          values.push_back(static_cast<std::uint16_t>((chunk.data[i] << 8) | chunk.data[i + 1]));
      }
      png.transparency = values;
    } else if (chunk.type == "gAMA" && gammaAllowed && !png.gamma && chunk.data.size() == 4) {
      if (const std::uint32_t g = bigEndian32(chunk.data, 0); g != 0) png.gamma = g;
    }
  }
  // No IHDR, or a zero size, means there is nothing to decode.
  if (png.width <= 0 || png.height <= 0) return std::nullopt;

  const int channels = channelsOf(png.colorType);
  const int bitsPerPixel = channels * png.bitDepth;
  // Bytes per whole pixel, at least 1: 8-bit RGB gives 3, 16-bit RGBA gives 8, 2-bit gray gives 0,
  // raised to 1.
  const std::size_t filterStep = static_cast<std::size_t>(std::max(1, bitsPerPixel / 8));
  const auto passes = interlace ? std::span<const Pass>(kAdam7) : std::span<const Pass>(kWhole);

  std::size_t rawSize = 0;
  for (const Pass& p : passes) {
    // Pixels in this pass; a width of 1 gives (1-4+7)/8 = 0 for the pass starting at column 4, so
    // that pass adds no rows.
    const int pw = (png.width - p.x0 + p.dx - 1) / p.dx;
    const int ph = (png.height - p.y0 + p.dy - 1) / p.dy;
    if (pw > 0 && ph > 0)
      rawSize += ph * (1 + (static_cast<std::size_t>(pw) * bitsPerPixel + 7) / 8);
  }
  Bytes raw(rawSize);
  uLongf rawLength = static_cast<uLongf>(raw.size());
  // The inflated data must fill raw exactly; too much data fails with a buffer error, and too
  // little leaves rawLength short.
  if (uncompress(raw.data(), &rawLength, compressed.data(),
                 static_cast<uLong>(compressed.size())) != Z_OK ||
      rawLength != raw.size())
    return std::nullopt;

  png.samples.assign(static_cast<std::size_t>(png.width) * png.height * channels, 0);
  std::size_t at = 0;
  for (const Pass& p : passes) {
    const int pw = (png.width - p.x0 + p.dx - 1) / p.dx;
    const int ph = (png.height - p.y0 + p.dy - 1) / p.dy;
    if (pw <= 0 || ph <= 0) continue;
    const std::size_t rowBytes = (static_cast<std::size_t>(pw) * bitsPerPixel + 7) / 8;
    // Each pass starts with a zero row above, so Up and Paeth see 0 on its first row.
    Bytes previous(rowBytes, 0);
    for (int py = 0; py < ph; ++py) {
      // Filter types above 4 add nothing, like type 0.
      const int filter = raw[at++];
      Bytes row(raw.begin() + static_cast<std::ptrdiff_t>(at),
                raw.begin() + static_cast<std::ptrdiff_t>(at + rowBytes));
      at += rowBytes;
      // Bytes are rebuilt in place from left to right, so a and c read bytes that are already
      // reconstructed.
      for (std::size_t i = 0; i < rowBytes; ++i) {
        const int a = i >= filterStep ? row[i - filterStep] : 0;
        const int b = previous[i];
        const int c = i >= filterStep ? previous[i - filterStep] : 0;
        const int add = filter == 1   ? a
                        : filter == 2 ? b
                        : filter == 3 ? (a + b) / 2
                        : filter == 4 ? paeth(a, b, c)
                                      : 0;
        // The sum wraps modulo 256, as the filters require.
        row[i] = static_cast<std::uint8_t>(row[i] + add);
      }
      for (int px = 0; px < pw; ++px) {
        const std::size_t x = static_cast<std::size_t>(p.x0 + px * p.dx);
        const std::size_t y = static_cast<std::size_t>(p.y0 + py * p.dy);
        for (int ch = 0; ch < channels; ++ch) {
          const std::size_t k = static_cast<std::size_t>(px) * channels + ch;
          std::uint16_t v = 0;
          if (png.bitDepth == 16) {
            v = static_cast<std::uint16_t>((row[2 * k] << 8) | row[2 * k + 1]);
          } else {
            // Sub-byte samples are packed from the high bit: at depth 2, k=1 sits at bit 2 and is
            // shifted right by 8-2-2 = 4, then masked with 3.
            const std::size_t bit = k * png.bitDepth;
            v = static_cast<std::uint16_t>((row[bit / 8] >> (8 - png.bitDepth - bit % 8)) &
                                           ((1 << png.bitDepth) - 1));
          }
          png.samples[(y * png.width + x) * channels + ch] = v;
        }
      }
      // The next row is unfiltered against this reconstructed row, not the filtered bytes.
      previous = row;
    }
  }
  return png;
}

}  // namespace tess::testing
