/*
 * Writes a sprite file in one pass. The constructor puts out the signature, the count and a zeroed
 * offset table. add() appends each sprite's record and notes the offset where it lands, and
 * finish() goes back and fills in the table. Records gather in FBuffer and are handed to FBehind
 * once about a megabyte has collected. add must be called exactly count times before finish, and
 * writeSprFileStreamed wraps that order in an atomic file write.
 */
#include "sprite/TSprStreamWriter.h"

#include <algorithm>
#include <exception>
#include <limits>
#include <new>
#include <span>
#include <stdexcept>

#include "fileio/AtomicFile.h"
#include "sprite/TSprite.h"

namespace tess {

namespace {

// Records are gathered into writes of about this size.
constexpr std::size_t kBufferBytes = 1 << 20;

void putLe(std::vector<std::uint8_t>& out, std::uint32_t value, std::size_t bytes) {
  for (std::size_t i = 0; i < bytes; ++i)
    out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

}  // namespace

TSprStreamWriter::TSprStreamWriter(TFileSink& sink, std::int32_t signature, TSprLayout layout,
                                   std::size_t count, TSprSavedAlpha alpha, TSprCodecPath path)
    : FSink(sink), FLayout(layout), FAlpha(alpha), FPath(path), FTable(count, 0) {
  // A 16-bit count allows up to 65535 sprites, while a 32-bit count is held to the signed 32-bit
  // maximum; zero is refused as well.
  const std::size_t widest = layout.sprite32 ? std::numeric_limits<std::int32_t>::max()
                                             : std::numeric_limits<std::uint16_t>::max();
  if (count == 0 || count > widest) {
    throw std::length_error(std::to_string(count) + " sprites do not fit a " +
                            std::to_string(layout.countBits()) + "-bit count");
  }
  FBuffer.reserve(kBufferBytes + kSpriteRecordRoom);
  putLe(FBuffer, static_cast<std::uint32_t>(signature), 4);
  putLe(FBuffer, static_cast<std::uint32_t>(count), layout.sprite32 ? 4 : 2);
  // FBehind does not exist yet, so the header goes straight to the sink, ahead of the table.
  flush();
  // The table is written last, once every record's place is known; zeros keep its room.
  const std::vector<std::uint8_t> zeros(kBufferBytes, 0);
  std::uint64_t left = std::uint64_t{4} * count;
  while (left > 0) {
    const std::size_t chunk = static_cast<std::size_t>(std::min<std::uint64_t>(left, zeros.size()));
    FSink.write(zeros.data(), chunk);
    left -= chunk;
  }
  FNextRecordAt = FSink.size();
  // From here on, flushed records are handed to FBehind instead of being written directly.
  FBehind.emplace(FSink, FBuffer.capacity());
}

std::size_t TSprStreamWriter::add(const TSprite& sprite) {
  if (FAdded == FTable.size()) throw std::logic_error("more sprites than the file's count");
  const std::size_t at = FBuffer.size();
  std::size_t pauses = 0;
  // Records another program wrote longer than the encoder ever does are copied all the same.
  const std::span<const std::uint8_t> kept = keptRecord(sprite, FLayout, FAlpha);
  if (!kept.empty()) {
    FBuffer.insert(FBuffer.end(), kept.begin(), kept.end());
    pauses = 1;
  } else {
    // Room for the largest record is made first, then trimmed to what the encoder actually wrote.
    FBuffer.resize(at + kSpriteRecordRoom);
    const std::size_t length =
        encodeSpriteRecord(sprite, FLayout, FBuffer.data() + at, FAlpha, FPath, &pauses);
    FBuffer.resize(at + length);
  }
  const std::size_t length = FBuffer.size() - at;
  // An empty record takes no bytes and leaves its table entry at 0.
  if (length > 0) {
    // The check is on the record's start offset; if that cannot be stored, the record is taken
    // back out, FAdded stays as it was, and the writer throws.
    if (FNextRecordAt > std::numeric_limits<std::uint32_t>::max()) {
      FBuffer.resize(at);
      throw std::length_error("The sprite file would outgrow its 32-bit offsets");
    }
    FTable[FAdded] = static_cast<std::uint32_t>(FNextRecordAt);
    FNextRecordAt += length;
  }
  ++FAdded;
  if (FBuffer.size() >= kBufferBytes) flush();
  return pauses;
}

void TSprStreamWriter::finish() {
  if (FAdded != FTable.size()) {
    throw std::logic_error(std::to_string(FAdded) + " sprites came of " +
                           std::to_string(FTable.size()));
  }
  // Every record must have reached the sink before the table is written at its fixed place near
  // the start.
  flush();
  FBehind->drain();
  // The table goes out a buffer at a time, without a second copy of it.
  std::uint64_t at = FLayout.tableStart();
  for (const std::uint32_t offset : FTable) {
    putLe(FBuffer, offset, 4);
    if (FBuffer.size() >= kBufferBytes) {
      FSink.writeAt(at, FBuffer.data(), FBuffer.size());
      at += FBuffer.size();
      FBuffer.clear();
    }
  }
  if (!FBuffer.empty()) FSink.writeAt(at, FBuffer.data(), FBuffer.size());
  FBuffer.clear();
}

void TSprStreamWriter::flush() {
  if (FBuffer.empty()) return;
  if (FBehind) {
    FBehind->append(FBuffer);
  } else {
    FSink.write(FBuffer.data(), FBuffer.size());
    FBuffer.clear();
  }
}

bool writeSprFileStreamed(const std::string& path, std::int32_t signature, TSprLayout layout,
                          std::size_t count, TSprSavedAlpha alpha,
                          const std::function<void(TSprStreamWriter&)>& produce,
                          std::string& reason) {
  try {
    writeFileAtomically(path, [&](TFileSink& sink) {
      TSprStreamWriter writer(sink, signature, layout, count, alpha);
      produce(writer);
      writer.finish();
    });
    return true;
  } catch (const std::bad_alloc&) {
    reason = "out of memory while saving";
  } catch (const std::exception& error) {
    reason = error.what();
  }
  return false;
}

}  // namespace tess
