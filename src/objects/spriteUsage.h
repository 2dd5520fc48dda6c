#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "objects/objectFile.h"
#include "objects/objectTypes.h"

namespace tess::objects {

// One place where an object draws a sprite.
struct TSpriteUse {
  TObjectCategory category = TObjectCategory::Item;
  std::uint32_t id = 0;
  std::uint8_t group = 0;      // the frame group's position in the texture (0 without groups)
  std::uint8_t groupType = 0;  // 0 idle, 1 moving
  TSpritePlace place;

  friend bool operator==(const TSpriteUse&, const TSpriteUse&) = default;
};

// Where reference `reference` of the file (see TObjectFile::firstReference) lies, and the
// sprite it names.
struct TReferenceAt {
  TSpriteUse use;
  std::uint32_t sprite = 0;
};
[[nodiscard]] TReferenceAt referenceAt(const TObjectFile& file, std::uint64_t reference);

// Figures of a file's sprite references, without a sprite file.
struct TReferenceSummary {
  std::uint64_t references = 0;   // every sprite ID of every block, transparent 0s included
  std::uint64_t transparent = 0;  // of those, the 0s
  std::uint32_t highestId = 0;
};
[[nodiscard]] TReferenceSummary summarizeReferences(const TObjectFile& file);

// The file with every sprite ID s other than 0 changed to newId[s] (0 where s lies beyond
// newId), and every other byte as it was. False with the reason when a new ID does not fit the
// file's 16-bit IDs; `out` is then unchanged.
[[nodiscard]] bool renumberSprites(const TObjectFile& file, std::span<const std::uint32_t> newId,
                                   TObjectFile& out, std::string& reason);

// The references (positions in the file's order) to sprite IDs above `spriteCount`, in file
// order: what TSpriteUsage::referencesBeyond gives, found in one look at every ID without the
// rest of TSpriteUsage.
[[nodiscard]] std::vector<std::uint32_t> referencesBeyond(const TObjectFile& file,
                                                          std::uint32_t spriteCount);

// Which objects draw each sprite of a sprite file of `spriteCount` sprites: built once, in one
// pass over the file's references. Memory: 4 bytes per sprite and per reference.
class TSpriteUsage {
 public:
  TSpriteUsage() = default;
  TSpriteUsage(const TObjectFile& file, std::uint32_t spriteCount);

  std::uint32_t spriteCount() const noexcept { return FSpriteCount; }
  const TReferenceSummary& summary() const noexcept { return FSummary; }

  // The references (positions in the file's order) that name `sprite` (1 .. spriteCount).
  std::span<const std::uint32_t> referencesTo(std::uint32_t sprite) const noexcept;
  // Every place that draws `sprite`, in file order.
  [[nodiscard]] std::vector<TSpriteUse> usesOf(const TObjectFile& file, std::uint32_t sprite) const;
  bool used(std::uint32_t sprite) const noexcept { return !referencesTo(sprite).empty(); }

  // Sprites 1 .. spriteCount that nothing draws, ascending.
  [[nodiscard]] std::vector<std::uint32_t> unused() const;
  std::uint32_t unusedCount() const noexcept { return FUnused; }

  // References to sprite IDs above spriteCount, in file order.
  std::span<const std::uint32_t> referencesBeyond() const noexcept { return FBeyond; }

  std::size_t memoryBytes() const noexcept;

 private:
  std::uint32_t FSpriteCount = 0;
  std::uint32_t FUnused = 0;
  TReferenceSummary FSummary;
  // FStart[s] .. FStart[s + 1] - 1 are the positions in FReferences of sprite s's references.
  std::vector<std::uint32_t> FStart;
  std::vector<std::uint32_t> FReferences;
  std::vector<std::uint32_t> FBeyond;
};

}  // namespace tess::objects
