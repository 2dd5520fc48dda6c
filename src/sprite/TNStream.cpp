#include "sprite/TNStream.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <limits>
#include <mutex>
#include <stop_token>
#include <thread>
#include <utility>

#include "fileio/AtomicFile.h"
#include "platform/platform.h"

namespace tess {

void TNStream::LoadFromFile(const std::string& path) { LoadFromFile(path, nullptr); }

namespace {

// Below this, a file is read on the calling thread alone: a second thread would cost more than
// it saves.
constexpr std::size_t kReadAheadFrom = std::size_t{8} << 20;

// How far the reader of readAhead has got, which the calling thread waits on. Its end changes it
// as much as a slice does, under the same lock, so that a caller who has seen every byte and waits
// for more wakes for the end too.
class ReadProgress {
 public:
  void arrived(std::size_t filled) {
    {
      const std::lock_guard<std::mutex> lock(FLock);
      FArrived = filled;
    }
    FChanged.notify_one();
  }
  void ended(std::exception_ptr failure) {
    {
      const std::lock_guard<std::mutex> lock(FLock);
      FEnded = true;
      FFailure = std::move(failure);
    }
    FChanged.notify_one();
  }
  // Waits until more than `seen` bytes have arrived or the reading has ended; returns how many
  // have arrived, and whether it has ended.
  std::pair<std::size_t, bool> waitPast(std::size_t seen) {
    std::unique_lock<std::mutex> lock(FLock);
    FChanged.wait(lock, [&] { return FArrived > seen || FEnded; });
    return {FArrived, FEnded};
  }
  // Once the reader has ended: what it failed with, or null.
  std::exception_ptr failure() {
    const std::lock_guard<std::mutex> lock(FLock);
    return FFailure;
  }

 private:
  std::mutex FLock;
  std::condition_variable FChanged;
  std::size_t FArrived = 0;
  bool FEnded = false;
  std::exception_ptr FFailure;
};

// Reads up to `size` bytes of `input` into `into` on a thread of its own while the calling thread
// hands what has arrived to `onSlice`; returns how many were read. The bytes a slice names are
// whole and never change again.
std::size_t readAhead(TStreamInput& input, std::uint8_t* into, std::size_t size,
                      const TNStream::OnSlice& onSlice) {
  ReadProgress progress;
  std::size_t seen = 0;
  {
    std::jthread reader([&](std::stop_token stop) {
      std::size_t filled = 0;
      try {
        while (filled < size && !stop.stop_requested()) {
          const std::size_t got =
              input.read(into + filled, std::min(size - filled, TNStream::kReadSlice));
          if (got == 0) break;
          filled += got;
          progress.arrived(filled);
        }
      } catch (...) {
        progress.ended(std::current_exception());
        return;
      }
      progress.ended(nullptr);
    });
    // A failing onSlice stops the reader: the jthread asks it to stop and waits for it.
    for (;;) {
      const auto [arrived, ended] = progress.waitPast(seen);
      if (arrived > seen) {
        seen = arrived;
        onSlice(into, seen);
      } else if (ended) {
        break;
      }
    }
  }
  if (const std::exception_ptr failure = progress.failure()) std::rethrow_exception(failure);
  return seen;
}

// A file on disk as a load's input.
class FileInput final : public TStreamInput {
 public:
  explicit FileInput(const std::string& path) : FFile(path) {}
  std::uint64_t sizeHint() const noexcept override { return FFile.sizeHint(); }
  std::size_t read(void* buffer, std::size_t size) override { return FFile.read(buffer, size); }

 private:
  platform::InputFile FFile;
};

}  // namespace

void TNStream::LoadFromFile(const std::string& path, const OnSlice& onSlice) {
  FileInput file(path);
  LoadFrom(file, onSlice);
}

void TNStream::LoadFrom(TStreamInput& input, const OnSlice& onSlice) {
  // The size on disk is only a first guess: the file may change while it is read, and some
  // files (in /proc, say) report no size at all. The buffer grows with what is actually read,
  // never with a size that no bytes back.
  TByteBuffer bytes;
  std::size_t filled = 0;
  const std::uint64_t hint = input.sizeHint();
  std::size_t want = hint > 0 ? static_cast<std::size_t>(hint) + 1 : 64 * 1024;
  if (onSlice && hint >= kReadAheadFrom && hint < std::numeric_limits<std::size_t>::max()) {
    // The bytes the size promises come in on a second thread while this one looks at them; the
    // buffer cannot move meanwhile, so whatever lies past them is read afterwards.
    bytes.resize(want);
    filled = readAhead(input, bytes.data(), static_cast<std::size_t>(hint), onSlice);
  }
  for (;;) {
    if (bytes.size() < filled + 1) {
      bytes.resize(std::max(want, filled + 64 * 1024));
      want = bytes.size() * 2;
    }
    const std::size_t room = bytes.size() - filled;
    const std::size_t got =
        input.read(bytes.data() + filled, onSlice ? std::min(room, kReadSlice) : room);
    if (got == 0) break;
    filled += got;
    if (onSlice) onSlice(bytes.data(), filled);
  }
  bytes.resize(filled);
  FBytes = std::move(bytes);
  FPosition = 0;
}

void TNStream::SaveToFile(const std::string& path) const {
  writeFileAtomically(path, FBytes.data(), FBytes.size());
}

std::size_t TNStream::read(void* buffer, std::size_t n) noexcept {
  if (FPosition >= FBytes.size() || n == 0) return 0;
  const std::size_t available = std::min(n, FBytes.size() - FPosition);
  std::memcpy(buffer, FBytes.data() + FPosition, available);
  FPosition += available;
  return available;
}

void TNStream::write(const void* buffer, std::size_t n) {
  if (n == 0) return;
  const auto* bytes = static_cast<const std::uint8_t*>(buffer);
  // Bytes that land inside the buffer overwrite; the rest is appended directly, so a record
  // written at the end is copied once and never zero-filled first.
  if (FPosition > FBytes.size()) FBytes.resize(FPosition, 0);
  const std::size_t inside = std::min(n, FBytes.size() - FPosition);
  if (inside > 0) std::memcpy(FBytes.data() + FPosition, bytes, inside);
  FBytes.insert(FBytes.end(), bytes + inside, bytes + n);
  FPosition += n;
}

std::int32_t TNStream::readInteger() {
  std::uint8_t raw[4];
  if (read(raw, sizeof raw) != sizeof raw) throw EReadError("Stream read error");
  return static_cast<std::int32_t>(raw[0] | (std::uint32_t{raw[1]} << 8) |
                                   (std::uint32_t{raw[2]} << 16) | (std::uint32_t{raw[3]} << 24));
}

std::uint16_t TNStream::readWord() {
  std::uint8_t raw[2];
  if (read(raw, sizeof raw) != sizeof raw) throw EReadError("Stream read error");
  return static_cast<std::uint16_t>(raw[0] | (raw[1] << 8));
}

void TNStream::writeInteger(std::int32_t value) {
  const auto v = static_cast<std::uint32_t>(value);
  const std::uint8_t raw[4] = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                               static_cast<std::uint8_t>(v >> 16),
                               static_cast<std::uint8_t>(v >> 24)};
  write(raw, sizeof raw);
}

void TNStream::writeWord(std::uint32_t value) {
  const std::uint8_t raw[2] = {static_cast<std::uint8_t>(value),
                               static_cast<std::uint8_t>(value >> 8)};
  write(raw, sizeof raw);
}

}  // namespace tess
