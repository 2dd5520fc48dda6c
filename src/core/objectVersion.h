#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/versionCatalog.h"
#include "objects/objectFile.h"

namespace tess {

// The first catalog entry whose original object files have `signature`, or nullptr.
[[nodiscard]] const TVersionInfo* versionWithObjectSignature(
    std::uint32_t signature, const std::vector<TVersionInfo>& versions) noexcept;

// The layouts to try first on an object file with `signature`: that of `chosen` (the version
// the user named, or the one its sprite file was opened as), then that of the first entry with
// the signature; each where the catalog gives one.
[[nodiscard]] std::vector<objects::TObjectLayout> objectLayoutsFor(
    const std::optional<TVersionInfo>& chosen, std::uint32_t signature,
    const std::vector<TVersionInfo>& versions);

// A layout in words, named after `chosen` or the entry with `signature` when it is theirs, else
// after its family: "10.98 with extended IDs, frame durations and frame groups",
// "7.55-7.72 with extended IDs".
[[nodiscard]] std::string objectLayoutName(const objects::TObjectLayout& layout,
                                           const std::optional<TVersionInfo>& chosen,
                                           std::uint32_t signature,
                                           const std::vector<TVersionInfo>& versions);

// An object file read as the catalog says, or as the layout that reads it.
struct TObjectOpening {
  objects::TObjectFile file;
  objects::TObjectDetection detection;
  // The catalog entry whose original files have the file's signature, if any.
  std::optional<TVersionInfo> version;
  // The layout it was read as, in words (objectLayoutName).
  std::string layoutName;
  // When the layout tried first did not read it: that layout in words and where it stopped.
  std::string firstFailure;
  // The other layouts that read it too, in words.
  std::vector<std::string> alsoRead;
};

// Reads an object file's bytes in the layouts of objectLayoutsFor first, then every other.
// False with `reason` when no layout reads it: the layout that came furthest, the object and
// the offset where it stopped.
[[nodiscard]] bool openObjectBytes(std::vector<std::uint8_t> bytes,
                                   const std::optional<TVersionInfo>& chosen,
                                   const std::vector<TVersionInfo>& versions,
                                   TObjectOpening& opening, std::string& reason);

// An opening of objects made here rather than read (a save, an import): read as their own
// layout, named after `chosen`.
[[nodiscard]] TObjectOpening openingOf(objects::TObjectFile file, const TVersionInfo& chosen,
                                       const std::vector<TVersionInfo>& versions);

}  // namespace tess
