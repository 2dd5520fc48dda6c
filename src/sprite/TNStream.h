#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>

#include "sprite/TByteBuffer.h"

namespace tess {

// Raised when a read asks for bytes past the end of the stream.
class EReadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Where a load gets its bytes, from the first to the last: a file, or a stand-in for one.
class TStreamInput {
 public:
  virtual ~TStreamInput() = default;
  // The number of bytes expected, only a first guess; 0 when unknown.
  [[nodiscard]] virtual std::uint64_t sizeHint() const noexcept = 0;
  // Up to `size` bytes into `buffer`; 0 at the end. Throws when the bytes cannot be read.
  [[nodiscard]] virtual std::size_t read(void* buffer, std::size_t size) = 0;
};

// An in-memory byte stream with a current position and little-endian integer reads and writes.
// Every SPR read and write goes through one.
class TNStream {
 public:
  using OnSlice = std::function<void(const std::uint8_t*, std::size_t)>;

  // Replaces the contents with the whole file; position 0. Throws std::runtime_error when the
  // file cannot be opened or read.
  void LoadFromFile(const std::string& path);
  // The same, calling onSlice(bytes, filled) on this thread as slices of at most kReadSlice
  // bytes arrive, with what has been read so far, so that a reader can look at the bytes while
  // they are still in the processor's cache. A large file is read on a second thread meanwhile,
  // which has ended when this returns or throws. `bytes` may move between calls, as the buffer
  // grows.
  static constexpr std::size_t kReadSlice = std::size_t{1} << 20;
  void LoadFromFile(const std::string& path, const OnSlice& onSlice);
  // The same with the bytes of `input`, whatever it throws passed on.
  void LoadFrom(TStreamInput& input, const OnSlice& onSlice);
  // Writes the whole contents to the file atomically (see writeFileAtomically). Throws
  // std::runtime_error on failure, leaving any existing file untouched.
  void SaveToFile(const std::string& path) const;

  // Copies up to n bytes from the position, advances by the number copied and returns it.
  std::size_t read(void* buffer, std::size_t n) noexcept;
  // Stores n bytes at the position, growing the buffer as needed (a gap before the position
  // reads as zeros), and advances by n.
  void write(const void* buffer, std::size_t n);
  // The same as write() of the bytes that `fill` puts at the pointer it is given, at most
  // `maxBytes` of them, returning how many. At the end of the stream they are written straight
  // into the buffer, without a copy.
  template <typename Fill>
  void writeInPlace(std::size_t maxBytes, Fill&& fill);
  // Any absolute offset, also beyond the end; a later write there grows the buffer.
  void seek(std::size_t position) noexcept { FPosition = position; }
  std::size_t position() const noexcept { return FPosition; }
  std::size_t size() const noexcept { return FBytes.size(); }

  // Integer reads throw EReadError when fewer bytes than asked for remain.
  std::int32_t readInteger();
  std::uint16_t readWord();
  void writeInteger(std::int32_t value);
  void writeWord(std::uint32_t value);  // the low 16 bits

  const TByteBuffer& bytes() const noexcept { return FBytes; }
  TByteBuffer& bytes() noexcept { return FBytes; }

 private:
  TByteBuffer FBytes;
  std::size_t FPosition = 0;
};

template <typename Fill>
void TNStream::writeInPlace(std::size_t maxBytes, Fill&& fill) {
  if (FPosition < FBytes.size()) {
    TByteBuffer staged(maxBytes);
    const std::size_t length = fill(staged.data());
    if (length > maxBytes) throw std::length_error("TNStream::writeInPlace overran its bytes");
    write(staged.data(), length);
    return;
  }
  const std::size_t sizeBefore = FBytes.size();
  const std::size_t start = FPosition;
  FBytes.resize(start, 0);          // a gap before the position reads as zeros
  FBytes.resize(start + maxBytes);  // left uninitialised by the allocator
  std::size_t length = 0;
  try {
    length = fill(FBytes.data() + start);
  } catch (...) {
    FBytes.resize(sizeBefore);
    throw;
  }
  if (length > maxBytes) {
    FBytes.resize(sizeBefore);
    throw std::length_error("TNStream::writeInPlace overran its bytes");
  }
  FBytes.resize(start + length);
  FPosition = start + length;
}

}  // namespace tess
