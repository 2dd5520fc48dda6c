/*
 * Reads a regular file through an ifstream whose size is taken once, when it is opened. Short
 * reads are served from a 64 KiB window that is refilled at the asked offset. Reads of a window or
 * more go straight to the stream. head and readAll build on readAt and throw where it returns
 * false.
 */
#include "image/fileBytes.h"
#include "platform/platform.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <stdexcept>

namespace tess {

namespace {

// Enough for many chunk headers in a row, small against any picture.
constexpr std::size_t kBufferBytes = 64 * 1024;

}  // namespace

FileReader::FileReader(const std::string& fileName) : FName(fileName) {
  // Folders, devices and pipes have no size to trust, and a pipe could block forever.
  std::error_code error;
  const std::filesystem::path file = platform::pathFromUtf8(fileName);
  if (!std::filesystem::is_regular_file(file, error))
    throw std::runtime_error("Cannot open \"" + fileName + "\": not a readable file");
  // Opening at the end lets tellg give the size without a separate stat.
  FIn.open(file, std::ios::binary | std::ios::ate);
  if (!FIn) throw std::runtime_error("Cannot open \"" + fileName + "\"");
  const std::streamoff size = FIn.tellg();
  if (size < 0) throw std::runtime_error("Cannot read \"" + fileName + "\"");
  FSize = static_cast<std::uint64_t>(size);
}

bool FileReader::readDirect(std::uint64_t offset, std::span<std::uint8_t> out) {
  // An earlier failed read leaves failbit set, and seekg would then fail. The state is reset
  // before every seek.
  FIn.clear();
  if (!FIn.seekg(static_cast<std::streamoff>(offset))) return false;
  return static_cast<bool>(
      FIn.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(out.size())));
}

bool FileReader::fillBuffer(std::uint64_t offset) {
  // Zeroed first, so a fill that fails leaves no stale window that a later readAt could take as
  // valid.
  FBuffered = 0;
  FBuffer.resize(kBufferBytes);
  const auto count =
      static_cast<std::size_t>(std::min<std::uint64_t>(kBufferBytes, FSize - offset));
  if (!readDirect(offset, std::span(FBuffer.data(), count))) return false;
  FBufferAt = offset;
  FBuffered = count;
  return true;
}

bool FileReader::readAt(std::uint64_t offset, std::span<std::uint8_t> out) noexcept {
  // Written as a subtraction so that a huge offset plus size cannot overflow. A read of 0 bytes at
  // FSize succeeds.
  if (offset > FSize || out.size() > FSize - offset) return false;
  if (out.empty()) return true;
  try {
    if (out.size() >= kBufferBytes) return readDirect(offset, out);
    // Example: a window at 1,000 holding 65,536 bytes serves 8 bytes at 2,000, since 2,000 − 1,000
    // + 8 is at most 65,536. Any read outside it refills the window from its own offset.
    const bool buffered = offset >= FBufferAt && offset - FBufferAt + out.size() <= FBuffered;
    if (!buffered && !fillBuffer(offset)) return false;
    std::memcpy(out.data(), FBuffer.data() + (offset - FBufferAt), out.size());
    return true;
  } catch (...) {
    // Only resize can throw here. The window is then treated as empty.
    FBuffered = 0;
    return false;
  }
}

std::vector<std::uint8_t> FileReader::head(std::size_t count) {
  // Clamped to the file's size, so a 3-byte file gives 3 bytes rather than a failure.
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(std::min<std::uint64_t>(count, FSize)));
  if (!readAt(0, bytes)) throw std::runtime_error("Cannot read \"" + FName + "\"");
  return bytes;
}

std::vector<std::uint8_t> FileReader::readAll() {
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(FSize));
  if (!readAt(0, bytes)) throw std::runtime_error("Cannot read \"" + FName + "\"");
  return bytes;
}

std::vector<std::uint8_t> readWholeFile(const std::string& fileName) {
  FileReader file(fileName);
  return file.readAll();
}

}  // namespace tess
