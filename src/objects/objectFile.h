#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "objects/objectLayout.h"
#include "objects/objectTypes.h"

namespace tess::objects {

// Errors in this layer: every operation that can fail returns false ([[nodiscard]]) with its
// reason beside it (a string, or a TObjectReadError that names the object and the offset).
// Nothing here throws but std::bad_alloc.

// The 12 bytes an object file starts with.
struct TObjectHeader {
  std::uint32_t signature = 0;
  std::uint16_t highestItemId = 99;  // items are 100 .. highestItemId
  std::uint16_t outfits = 0;
  std::uint16_t effects = 0;
  std::uint16_t missiles = 0;

  constexpr std::uint32_t items() const noexcept {
    return highestItemId >= 100 ? highestItemId - 99u : 0u;
  }
  constexpr std::uint32_t count(TObjectCategory category) const noexcept {
    switch (category) {
      case TObjectCategory::Item:
        return items();
      case TObjectCategory::Outfit:
        return outfits;
      case TObjectCategory::Effect:
        return effects;
      case TObjectCategory::Missile:
        return missiles;
    }
    return 0;
  }
  constexpr std::size_t objects() const noexcept {
    return std::size_t{items()} + outfits + effects + missiles;
  }
};
inline constexpr std::size_t kObjectHeaderBytes = 12;
// The header of a file's bytes; none when they are fewer than kObjectHeaderBytes.
[[nodiscard]] std::optional<TObjectHeader> objectHeaderOf(std::span<const std::uint8_t> bytes);
// Offsets within a file are 32-bit; larger files are refused (real ones are a few megabytes).
inline constexpr std::size_t kMaxObjectFileBytes = 0x7FFFFFFF;

// Why a file did not read: where it stopped (the object, when the header was read) and why.
struct TObjectReadError {
  std::optional<TObjectCategory> category;  // none: the header, or after the last object
  std::uint32_t id = 0;
  std::uint64_t offset = 0;
  std::string reason;

  // "item 1234 at offset 5678: property 0x4C is not in the 10.00-10.98 table";
  // "offset 0: the file is empty".
  [[nodiscard]] std::string text() const;
};

// An object file in memory: the bytes it was read from and where each object lies in them. An
// object keeps its own bytes, property order included, until it is replaced, so that a file
// written back unchanged is the file read, byte for byte. Objects are decoded on demand.
class TObjectFile {
 public:
  TObjectFile() = default;

  const TObjectHeader& header() const noexcept { return FHeader; }
  const TObjectLayout& layout() const noexcept { return FLayout; }

  // Objects are numbered 0 .. size() - 1 in file order: items, outfits, effects, missiles.
  std::size_t size() const noexcept { return FEntries.size(); }
  TObjectCategory categoryOf(std::size_t index) const noexcept;
  std::uint32_t idOf(std::size_t index) const noexcept;
  std::optional<std::size_t> indexOf(TObjectCategory category, std::uint32_t id) const noexcept;

  // The object's bytes, as read or as its replacement encoded them.
  std::span<const std::uint8_t> bytesOf(std::size_t index) const noexcept;
  // Where the object's texture starts within bytesOf.
  std::size_t textureOffsetOf(std::size_t index) const noexcept { return FEntries[index].texture; }
  // Whether the object was replaced by something else than it was.
  bool changed(std::size_t index) const noexcept { return FEntries[index].edited; }

  [[nodiscard]] bool decode(std::size_t index, TObject& object, std::string& reason) const;
  // Puts `object` (of the same category and ID) in place of the object at `index`, encoded for
  // the file's layout in the order of its properties. False, with nothing changed, when it
  // cannot be encoded in this layout.
  [[nodiscard]] bool replace(std::size_t index, const TObject& object, std::string& reason);

  // Sprite IDs that the textures hold (transparent 0s included), counted across the file in
  // order: an object's references are firstReference(index) .. firstReference(index + 1) - 1.
  std::uint64_t referenceCount() const noexcept { return FReferences; }
  std::uint64_t firstReference(std::size_t index) const noexcept {
    return index < FEntries.size() ? FEntries[index].firstReference : FReferences;
  }
  // The object that holds the reference (< referenceCount()).
  std::size_t objectOfReference(std::uint64_t reference) const noexcept;

  // The bytes the file was read from.
  std::span<const std::uint8_t> originalBytes() const noexcept { return FBytes; }
  // The whole file as it is written.
  [[nodiscard]] std::vector<std::uint8_t> bytes() const;
  // Memory this object holds, for the benchmark.
  std::size_t memoryBytes() const noexcept;

  // A file of `objects` (items from 100, then outfits, effects and missiles from 1, each
  // category in ID order without gaps), encoded for `layout`. False with the reason (naming
  // the object) when one cannot be encoded or the objects do not make such a sequence.
  [[nodiscard]] static bool build(std::uint32_t signature, const TObjectLayout& layout,
                                  const std::vector<TObject>& objects, TObjectFile& file,
                                  std::string& reason);

 private:
  friend struct TObjectFileReader;

  struct TEntry {
    std::uint32_t offset = 0;  // in FBytes, or in FEdited when edited
    std::uint32_t size : 31 = 0;
    std::uint32_t edited : 1 = 0;
    std::uint32_t texture = 0;  // from the object's start
    std::uint32_t firstReference = 0;
  };
  void recountReferences(std::size_t from);

  TObjectHeader FHeader;
  TObjectLayout FLayout;
  std::vector<std::uint8_t> FBytes;
  std::vector<std::uint8_t> FEdited;
  std::vector<TEntry> FEntries;
  std::uint64_t FReferences = 0;
};

// Reads an object file's bytes as `layout`: every object to the file's exact end. False, with
// the object and offset where it stopped, otherwise; `file` is then unchanged.
[[nodiscard]] bool readObjectBytes(std::vector<std::uint8_t> bytes, const TObjectLayout& layout,
                                   TObjectFile& file, TObjectReadError& error);
// Whether `bytes` read as `layout`, without keeping anything.
[[nodiscard]] bool objectBytesRead(std::span<const std::uint8_t> bytes, const TObjectLayout& layout,
                                   TObjectReadError& error);

// Which layout a file was read as, and what the others said.
struct TObjectDetection {
  // The layout that read it; when none did, the one that came furthest.
  TObjectLayout layout;
  bool read = false;
  // Whether it was the first one tried, and why that one did not read the file when it was not.
  bool first = false;
  std::optional<TObjectReadError> firstFailure;
  // Where the layout that came furthest stopped, when none read the file.
  TObjectReadError error;
  // When the first layout did not read the file: the other layouts that read it as well as the
  // one taken. Tables of neighbouring families agree on most IDs, so a file may read in several.
  std::vector<TObjectLayout> alsoRead;
};

// Tries the layouts of layoutsToTry(first) in turn; the first one that reads the file to its
// exact end is taken. False when none does.
[[nodiscard]] bool readObjectBytesDetecting(std::vector<std::uint8_t> bytes,
                                            const std::vector<TObjectLayout>& first,
                                            TObjectFile& file, TObjectDetection& detection);

// The whole file at `path`, or false with the reason the system gives. Larger files than
// kMaxObjectFileBytes are refused before they are read.
[[nodiscard]] bool readFileBytes(const std::string& path, std::vector<std::uint8_t>& bytes,
                                 std::string& reason);
// Writes the file so that `path` is, at every moment, the old file or the whole new one.
[[nodiscard]] bool writeObjectFile(const std::string& path, const TObjectFile& file,
                                   std::string& reason);

// One object's bytes for `layout`, appended to `out`: its properties in the order given, then
// its texture. False with the reason when the layout cannot hold it (a property the family
// lacks, a sprite ID above 65,535 without extended IDs, frame groups where there are none, a
// block whose sprite count or animation does not fit its shape, ...); `out` is then unchanged.
[[nodiscard]] bool encodeObject(const TObject& object, const TObjectLayout& layout,
                                std::vector<std::uint8_t>& out, std::string& reason);

}  // namespace tess::objects
