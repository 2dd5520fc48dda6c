/*
 * Reads and writes the compressed sheet files. Each starts with a fixed-size header whose tail
 * holds a magic and a variable-length count of the bytes after it, followed by a raw LZMA1 stream
 * with its own 13-byte header. unpackSheet checks every header field against the file's real size
 * before decoding with liblzma, and it accepts exactly one BMP's worth of bytes. packSheet
 * compresses a BMP and builds the same two headers around it, in the layout unpackSheet checks
 * for. sheetFileName names a sheet by the SHA-256 of its BMP, and readSheetFileBytes loads a file
 * from disk, refusing one larger than any sheet.
 */
#include "assets/sheetFile.h"
#include "platform/platform.h"

#include <lzma.h>
#include <nettle/sha2.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>

namespace tess::assets {

namespace {

// In the sheet header this sits right before the length field, after any zero padding.
constexpr std::array<std::uint8_t, 5> kMagic = {0x70, 0x0A, 0xFA, 0x80, 0x24};
// Properties byte, dictionary size and the 64-bit length field.
constexpr std::size_t kStreamHeaderBytes = 13;
// Offset of the compressed data: the sheet header first, then the stream header.
constexpr std::size_t kDataAt = kSheetHeaderBytes + kStreamHeaderBytes;
// lc 3, lp 0, pb 2, as every sheet the clients ship has it.
constexpr std::uint8_t kPropertiesByte = 0x5D;
constexpr std::uint32_t kStoredDictionary = 0x02000000;
// A back-reference can never reach past what was unpacked so far, and that never exceeds one
// BMP, so 1 MiB serves every stream whatever dictionary its header names; decoding with the
// named 32 MiB would cost memory for nothing.
constexpr std::uint32_t kWorkingDictionary = 1u << 20;
// Holds the argument above: the working dictionary has to cover a whole BMP.
static_assert(kWorkingDictionary >= kSheetBmpBytes);

using StreamHolder = std::unique_ptr<lzma_stream, void (*)(lzma_stream*)>;

// Ties lzma_end to a stream on the stack, so every return after the coder starts frees the coder's
// memory.
StreamHolder holdStream(lzma_stream& stream) { return {&stream, lzma_end}; }

// Little-endian: the last byte is the most significant, so the loop runs from the end. Example:
// {0x10, 0x02} gives 0x0210. At most 8 bytes fit in the result.
std::uint64_t readLe(std::span<const std::uint8_t> bytes) {
  std::uint64_t value = 0;
  for (std::size_t i = bytes.size(); i-- > 0;) value = (value << 8) | bytes[i];
  return value;
}

// Writes the low `count` bytes of value, least significant first; the callers pass 4 or 8.
void putLe(std::uint8_t* out, std::uint64_t value, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) out[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// The number after the magic, which ends at the header's last byte. False with the reason for a
// header that does not hold one.
bool readHeaderLength(std::span<const std::uint8_t> header, std::uint64_t& length,
                      std::string& reason) {
  // Zero bytes at the start are padding; the magic begins at the first nonzero byte.
  std::size_t at = 0;
  while (at < header.size() && header[at] == 0) ++at;
  // Using >= rather than > demands at least one byte after the magic, so the length field is never
  // empty.
  if (at + kMagic.size() >= header.size() ||
      !std::equal(kMagic.begin(), kMagic.end(), header.begin() + static_cast<std::ptrdiff_t>(at))) {
    reason = "not a sprite sheet: wrong magic in the header";
    return false;
  }
  const std::size_t first = at + kMagic.size();
  // Nine groups of seven bits hold any length a file can have.
  if (header.size() - first > 9) {
    reason = "damaged header: its length field is too long";
    return false;
  }
  length = 0;
  for (std::size_t i = first; i < header.size(); ++i) {
    const bool last = i + 1 == header.size();
    // Every byte but the last must have its high bit set and the last must have it clear, so the
    // field ends exactly at the header's end. Example: 0xE4 0x05 gives 100 + (5 << 7) = 740.
    if (((header[i] & 0x80) != 0) == last) {
      reason = "damaged header: its length field does not end at byte 31";
      return false;
    }
    length |= std::uint64_t{header[i] & 0x7Fu} << (7 * (i - first));
  }
  return true;
}

// Example: properties 76 gives lc 76 % 9 = 4, lp (76 / 9) % 5 = 3 and pb 76 / 45 = 1. Since lc +
// lp = 7 exceeds LZMA_LCLP_MAX, the byte is refused.
bool decoderOptions(std::uint8_t properties, lzma_options_lzma& options, std::string& reason) {
  // The properties byte is (pb * 5 + lp) * 9 + lc.
  if (properties >= 9 * 5 * 5) {
    reason = "damaged stream: properties byte " + std::to_string(properties) + " is invalid";
    return false;
  }
  options = lzma_options_lzma{};
  options.lc = properties % 9u;
  options.lp = (properties / 9u) % 5u;
  options.pb = properties / 45u;
  if (options.lc + options.lp > LZMA_LCLP_MAX) {
    reason = "damaged stream: properties byte " + std::to_string(properties) + " is invalid";
    return false;
  }
  // The dictionary size the stream header names is never read; the working size is used instead.
  options.dict_size = kWorkingDictionary;
  return true;
}

}  // namespace

bool unpackSheet(std::span<const std::uint8_t> file, std::vector<std::uint8_t>& bmp,
                 std::string& reason) {
  // A file shorter than both headers cannot hold any data.
  if (file.size() < kDataAt) {
    reason = "truncated: " + std::to_string(file.size()) + " bytes is too short for a sheet";
    return false;
  }
  std::uint64_t length = 0;
  if (!readHeaderLength(file.first(kSheetHeaderBytes), length, reason)) return false;
  // The header's count has to equal exactly the bytes after the sheet header. Only a count larger
  // than the file is called truncated.
  if (length != file.size() - kSheetHeaderBytes) {
    reason = "the header says " + std::to_string(length) + " bytes follow it, but " +
             std::to_string(file.size() - kSheetHeaderBytes) + " do" +
             (length > file.size() - kSheetHeaderBytes ? " (truncated)" : "");
    return false;
  }
  lzma_options_lzma options{};
  if (!decoderOptions(file[kSheetHeaderBytes], options, reason)) return false;
  // The field holds the compressed length. Files seen so far count the data after the field;
  // the whole stream's length and "unknown" are taken too, since neither changes how it decodes.
  const std::uint64_t stated = readLe(file.subspan(kSheetHeaderBytes + 5, 8));
  const std::uint64_t data = file.size() - kDataAt;
  // Example: with 5000 bytes after the stream header, 5000, 5013 and all ones are accepted.
  if (stated != data && stated != data + kStreamHeaderBytes && stated != UINT64_MAX) {
    reason = "the stream's length field says " + std::to_string(stated) + " bytes, but " +
             std::to_string(data) + " follow it";
    return false;
  }

  const std::array<lzma_filter, 2> filters = {lzma_filter{LZMA_FILTER_LZMA1, &options},
                                              lzma_filter{LZMA_VLI_UNKNOWN, nullptr}};
  lzma_stream stream = LZMA_STREAM_INIT;
  if (lzma_raw_decoder(&stream, filters.data()) != LZMA_OK) {
    reason = "cannot start the decompressor (out of memory)";
    return false;
  }
  const StreamHolder holder = holdStream(stream);
  // One byte of room past the BMP shows a stream that would go on, without unpacking more.
  std::vector<std::uint8_t> out(kSheetBmpBytes + 1);
  stream.next_in = file.data() + kDataAt;
  stream.avail_in = data;
  stream.next_out = out.data();
  stream.avail_out = out.size();
  lzma_ret result = LZMA_OK;
  // The loop runs while room remains and the decoder makes progress. If a call returns LZMA_OK
  // without reading or writing a byte, the unchanged sum of avail_in and avail_out breaks the loop
  // instead of spinning; that LZMA_OK is then reported as truncation below.
  while (result == LZMA_OK && stream.avail_out > 0) {
    const std::size_t before = stream.avail_in + stream.avail_out;
    result = lzma_code(&stream, LZMA_FINISH);
    if (result == LZMA_OK && stream.avail_in + stream.avail_out == before) break;
  }
  // This is checked before the result: a stream that filled the spare byte is too long, whatever
  // lzma_code returned.
  if (stream.total_out > kSheetBmpBytes) {
    reason = "unpacks to more than the " + std::to_string(kSheetBmpBytes) + " bytes of a sheet";
    return false;
  }
  switch (result) {
    case LZMA_STREAM_END:
      break;
    case LZMA_OK:
    // LZMA_BUF_ERROR means no progress was possible, which here means the input ran out before the
    // stream's end.
    case LZMA_BUF_ERROR:
      reason = "truncated: the compressed data ends after " + std::to_string(stream.total_out) +
               " of " + std::to_string(kSheetBmpBytes) + " bytes";
      return false;
    case LZMA_MEM_ERROR:
      reason = "out of memory while unpacking";
      return false;
    default:
      reason = "the compressed data is damaged";
      return false;
  }
  // A stream that ends cleanly but short is refused too.
  if (stream.total_out != kSheetBmpBytes) {
    reason = "unpacks to " + std::to_string(stream.total_out) + " bytes, not the " +
             std::to_string(kSheetBmpBytes) + " of a sheet";
    return false;
  }
  // Drops the spare byte.
  out.resize(kSheetBmpBytes);
  bmp = std::move(out);
  return true;
}

bool packSheet(std::span<const std::uint8_t> bmp, std::vector<std::uint8_t>& file,
               std::string& reason) {
  lzma_options_lzma options{};
  // Preset 6 chooses the encoder's settings; only the dictionary size is overridden below.
  if (lzma_lzma_preset(&options, 6) != 0) {
    reason = "cannot set up the compressor";
    return false;
  }
  // The stream is never longer than a sheet, so a larger dictionary would only cost memory; the
  // header still names the size the clients' own sheets name.
  options.dict_size = kWorkingDictionary;
  const std::array<lzma_filter, 2> filters = {lzma_filter{LZMA_FILTER_LZMA1, &options},
                                              lzma_filter{LZMA_VLI_UNKNOWN, nullptr}};
  lzma_stream stream = LZMA_STREAM_INIT;
  if (lzma_raw_encoder(&stream, filters.data()) != LZMA_OK) {
    reason = "cannot start the compressor (out of memory)";
    return false;
  }
  const StreamHolder holder = holdStream(stream);
  // The buffer starts with room for both headers, an eighth of the BMP and some slack. The headers
  // are filled into its first kDataAt bytes once the data length is known.
  std::vector<std::uint8_t> out(kDataAt + bmp.size() / 8 + 4096);
  stream.next_in = bmp.data();
  stream.avail_in = bmp.size();
  stream.next_out = out.data() + kDataAt;
  stream.avail_out = out.size() - kDataAt;
  for (;;) {
    const lzma_ret result = lzma_code(&stream, LZMA_FINISH);
    if (result == LZMA_STREAM_END) break;
    if (result != LZMA_OK) {
      reason =
          result == LZMA_MEM_ERROR ? "out of memory while compressing" : "the compressor failed";
      return false;
    }
    // The buffer doubles whenever the output is full, keeping what was written and resuming right
    // after it.
    if (stream.avail_out == 0) {
      const std::size_t used = out.size();
      out.resize(used * 2);
      stream.next_out = out.data() + used;
      stream.avail_out = out.size() - used;
    }
  }
  const std::uint64_t data = stream.total_out;
  out.resize(kDataAt + data);

  std::uint8_t* const header = out.data();
  std::memset(header, 0, kSheetHeaderBytes);
  std::array<std::uint8_t, 10> groups{};
  std::size_t count = 0;
  for (std::uint64_t rest = out.size() - kSheetHeaderBytes; count == 0 || rest != 0; rest >>= 7) {
    groups[count++] = static_cast<std::uint8_t>(rest & 0x7F);
  }
  for (std::size_t i = 0; i + 1 < count; ++i) groups[i] |= 0x80;
  // The field is right-aligned to end at the header's last byte, with the magic just before it and
  // zeros in front, as readHeaderLength expects.
  std::uint8_t* const lengthAt = header + kSheetHeaderBytes - count;
  std::memcpy(lengthAt - kMagic.size(), kMagic.data(), kMagic.size());
  std::memcpy(lengthAt, groups.data(), count);
  header[kSheetHeaderBytes] = kPropertiesByte;
  // The stored dictionary is the fixed size the header names, not the working one used to
  // compress. The length field counts only the data after the stream header, the first form
  // unpackSheet accepts.
  putLe(header + kSheetHeaderBytes + 1, kStoredDictionary, 4);
  putLe(header + kSheetHeaderBytes + 5, data, 8);
  file = std::move(out);
  return true;
}

// The name depends only on the BMP bytes, so identical sheets always get the same name; the result
// is "sprites-", 64 hex digits and ".bmp.lzma".
std::string sheetFileName(std::span<const std::uint8_t> bmp) {
  sha256_ctx context;
  sha256_init(&context);
  sha256_update(&context, bmp.size(), bmp.data());
  std::array<std::uint8_t, SHA256_DIGEST_SIZE> digest{};
  sha256_digest(&context, digest.size(), digest.data());
  static constexpr char kHex[] = "0123456789abcdef";
  std::string name = "sprites-";
  for (const std::uint8_t byte : digest) {
    name += kHex[byte >> 4];
    name += kHex[byte & 0x0F];
  }
  return name + ".bmp.lzma";
}

// Existence, file type and size are checked before reading, so a folder or an oversized file is
// refused without allocating a buffer for it.
bool readSheetFileBytes(const std::string& path, std::vector<std::uint8_t>& bytes,
                        std::string& reason) {
  namespace fs = std::filesystem;
  std::error_code error;
  const fs::path file = platform::pathFromUtf8(path);
  const fs::file_status status = fs::status(file, error);
  // An error while reading the status is reported as a missing file too.
  if (error || !fs::exists(status)) {
    reason = "missing: no such file";
    return false;
  }
  if (!fs::is_regular_file(status)) {
    reason = "is not a regular file";
    return false;
  }
  const std::uint64_t size = fs::file_size(file, error);
  if (error) {
    reason = "cannot read the file: " + error.message();
    return false;
  }
  if (size > kMaxSheetFileBytes) {
    reason = "is " + std::to_string(size) + " bytes, more than any sheet takes";
    return false;
  }
  std::ifstream in(file, std::ios::binary);
  std::vector<std::uint8_t> content(static_cast<std::size_t>(size));
  if (!in || !in.read(reinterpret_cast<char*>(content.data()),
                      static_cast<std::streamsize>(content.size()))) {
    reason = std::string("cannot read the file: ") + std::strerror(errno);
    return false;
  }
  bytes = std::move(content);
  return true;
}

}  // namespace tess::assets
