/*
 * Thin wrappers over platform::replaceFile, plus a sink that counts the bytes it appends so that
 * writeAt is bounded by them.
 */
#include "fileio/AtomicFile.h"

#include <stdexcept>

namespace tess {

void TFileSink::write(const void* data, std::size_t size) {
  FWriter.write(data, size);
  FSize += size;
}

void TFileSink::writeAt(std::uint64_t offset, const void* data, std::size_t size) {
  // Written as size > FSize - offset so that offset + size cannot overflow.
  if (offset > FSize || size > FSize - offset) {
    throw std::logic_error("TFileSink::writeAt beyond what was written to \"" + FPath + "\"");
  }
  FWriter.writeAt(offset, data, size);
}

void writeFileAtomically(const std::string& path, const void* data, std::size_t size,
                         bool durable) {
  platform::replaceFile(
      path, [&](platform::ReplacementWriter& writer) { writer.write(data, size); }, durable,
      size >= kSweepFromBytes);
}

void writeFileAtomically(const std::string& path, const std::function<void(TFileSink&)>& produce,
                         bool durable) {
  // A streamed file's size is not known beforehand, so stale temporaries are always swept.
  platform::replaceFile(
      path,
      [&](platform::ReplacementWriter& writer) {
        TFileSink sink(writer, path);
        produce(sink);
      },
      durable, /*sweep=*/true);
}

void removeStaleTemporaries(const std::string& path) noexcept {
  platform::removeStaleTemporaries(path);
}

}  // namespace tess
