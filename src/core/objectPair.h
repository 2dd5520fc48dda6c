#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/versionCatalog.h"
#include "fileio/FilePair.h"
#include "objects/objectConvert.h"
#include "objects/objectFile.h"
#include "sprite/TSprLayout.h"
#include "sprite/TSpriteFile.h"

namespace tess {

// A sprite file and its object file kept in step: every sprite ID an object names exists.

// What is wrong with `objects` beside a sprite file of `spriteCount` sprites: one line per
// object that names sprites beyond the count ("item 2148 names sprite 70001, beyond the 70000
// sprites"), at most `limit` lines and then how many more. Empty when the pair is sound.
[[nodiscard]] std::vector<std::string> pairProblems(const objects::TObjectFile& objects,
                                                    std::uint32_t spriteCount,
                                                    std::size_t limit = 20);

// The head of a sprite file as written: its signature and count, with its offset table checked
// (every record starts after the table and within the file). False with the reason otherwise.
struct TSpriteFileCheck {
  std::int32_t signature = 0;
  std::uint32_t count = 0;
};
[[nodiscard]] bool checkSpriteFile(const std::string& path, TSprLayout layout,
                                   TSpriteFileCheck& check, std::string& reason);

// Reads a pair as written and checks it: the sprite file's head and table, every object of the
// object file in `objectLayout` to its end, and every sprite ID within the sprite file. When
// `expected` is given, the counts must be those. False with the reason, naming the file.
struct TPairCounts {
  std::uint32_t sprites = 0;
  std::size_t objects = 0;
};
[[nodiscard]] bool verifyPair(const std::string& spritePath, TSprLayout spriteLayout,
                              const std::string& objectPath,
                              const objects::TObjectLayout& objectLayout,
                              const TPairCounts* expected, std::string& reason);

// Saves `sprites` and `objects` as one pair: both files are replaced or neither (see
// writeFilePair), and the written pair is read back and verified before it takes their place.
// False with the reason, and both files on disk as they were, on any failure before that.
// `watch` sees each step of the write once it is done (the staged pair verified first).
[[nodiscard]] bool savePair(TSpriteFile& sprites, const std::string& spritePath,
                            std::int32_t signature, TSprLayout layout, TSprSavedAlpha alpha,
                            const objects::TObjectFile& objects, const std::string& objectPath,
                            std::string& reason, const std::function<void(TPairStep)>& watch = {});

// Objects moved into the object layout of the version a pair is written as.
struct TObjectsForVersion {
  objects::TObjectFile file;
  objects::TConversionReport report;
};
// `source` as `target` holds it, with the target's object signature (the source's own when the
// target lists it). False with the reason, and `out` unchanged, when the catalog gives the
// target no object layout or the objects cannot be held in it (see convertObjectFile).
[[nodiscard]] bool objectsForVersion(const objects::TObjectFile& source, const TVersionInfo& target,
                                     TObjectsForVersion& out, std::string& reason);

// What a conversion left out or made up, one line each, with counts in the caller's words
// ("3 objects"): "property hangable dropped from 3 objects", "the idle group dropped from
// 2 outfits; they keep moving", "4 animations without durations given 100 ms a frame".
using TCountWords = std::function<std::string(std::uint64_t count, const std::string& noun)>;
[[nodiscard]] std::vector<std::string> conversionNotes(const objects::TConversionReport& report,
                                                       const TCountWords& countOf);

}  // namespace tess
