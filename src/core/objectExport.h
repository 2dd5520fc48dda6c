#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/objectImport.h"
#include "core/openObjects.h"
#include "core/versionCatalog.h"
#include "objects/objectFile.h"
#include "sprite/TSpriteFile.h"

namespace tess {

// Choosing objects of a pair by their IDs, and writing chosen objects out with just their
// sprites as a small new pair: how users pass objects around.

// What is wrong with a choice of objects.
struct TChoiceProblem {
  std::size_t category = 0;  // in kObjectCategories order
  bool badList = false;      // the list did not read; otherwise it names an object `from` lacks
  std::string text;
};
// The objects that `lists` name (ID lists as TIdList reads them, one per category in
// kObjectCategories order; none where there is no list), each within what `from` has. False
// with the problem.
using TChoiceLists = std::array<std::optional<std::string>, objects::kObjectCategoryCount>;
[[nodiscard]] bool chooseObjects(const TChoiceLists& lists, const objects::TObjectFile& from,
                                 TObjectChoice& chosen, TChoiceProblem& problem);

// How far an export came.
enum class TExportStage {
  Plan,       // the objects could not be planned (reason names the object)
  NoSprites,  // the chosen objects draw no sprite, and a sprite file needs one
  Objects,    // the new object file could not be made
  Write,      // writing or checking the pair failed
  Done,
};
struct TExport {
  TObjectImport plan;
  TExportStage stage = TExportStage::Plan;
};
// Writes the `chosen` objects of `from` (drawing `fromSprites`) with just the sprites they draw
// as a new pair of `version` at `spritePath` and `objectPath` (savePair: checked, both or
// neither). False with the reason and the stage it stopped at; nothing is written then.
[[nodiscard]] bool saveExportedPair(const TSpriteFile& fromSprites,
                                    const objects::TObjectFile& from, const TObjectChoice& chosen,
                                    const TVersionInfo& version, const std::string& spritePath,
                                    const std::string& objectPath,
                                    const std::vector<TonLoadSprite>& progress, TExport& result,
                                    std::string& reason);

// Another client's pair, read to take objects from: its sprite file in the version auto detect
// finds, its object file in that version's layout first.
struct TSourcePair {
  std::unique_ptr<TSpriteFile> sprites;
  std::unique_ptr<TOpenObjects> objects;
  TVersionInfo version;
};
// False with the reason, naming the file, when either does not read, or when the objects name
// sprites the sprite file lacks.
[[nodiscard]] bool readSourcePair(IEditorHost& host, const std::string& spritePath,
                                  const std::string& objectPath,
                                  const std::vector<TVersionInfo>& versions, TSourcePair& pair,
                                  std::string& reason);

// An import into the open pair as one edit: the sprites to append, and the objects after it.
struct TPairImport {
  TObjectImport plan;
  std::vector<std::unique_ptr<TSprite>> sprites;
  std::unique_ptr<TOpenObjects> objects;
};
// Plans bringing the `chosen` objects of `source` into `sprites` and `objects` (which stay as
// they are) as `version` holds them. False with the reason when the plan fails or the sprite
// file's count could not hold the appended sprites.
[[nodiscard]] bool planPairImport(const TSpriteFile& sprites, const TOpenObjects& objects,
                                  const TVersionInfo& version, const TSourcePair& source,
                                  const TObjectChoice& chosen,
                                  const std::vector<TVersionInfo>& versions, TPairImport& result,
                                  std::string& reason);

}  // namespace tess
