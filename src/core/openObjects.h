#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/objectVersion.h"
#include "core/versionCatalog.h"
#include "objects/objectFile.h"
#include "objects/spriteUsage.h"

namespace tess {

// An object file open beside the sprite file: what was read and which objects draw each sprite.
// Sprite edits never change it. "Used by" covers every sprite ID the file names, whether the
// sprite file has that many sprites or not, so it stays right while sprites are appended and
// taken back: callers bound their questions by the sprite file's present count.
class TOpenObjects {
 public:
  // Reads the object file at `path`, in the layout of `chosen` (the sprite file's version) first.
  // False with the reason, nothing kept, when it cannot be read or read in no layout.
  [[nodiscard]] static bool open(const std::string& path, const std::optional<TVersionInfo>& chosen,
                                 const std::vector<TVersionInfo>& versions,
                                 std::unique_ptr<TOpenObjects>& result, std::string& reason);
  // Objects already read (tests, benchmarks); `path` is only a name.
  TOpenObjects(std::string path, TObjectOpening opening);

  const std::string& path() const noexcept { return FPath; }
  // The file's name without its folder: "Tibia.dat".
  std::string fileName() const;
  const TObjectOpening& opening() const noexcept { return FOpening; }
  const objects::TObjectFile& file() const noexcept { return FOpening.file; }
  const objects::TSpriteUsage& usage() const noexcept { return FUsage; }

  // Every place that draws `sprite`, in file order.
  [[nodiscard]] std::vector<objects::TSpriteUse> usesOf(std::uint32_t sprite) const;
  // How many different objects draw `sprite`.
  [[nodiscard]] std::size_t objectsDrawing(std::uint32_t sprite) const;
  bool used(std::uint32_t sprite) const noexcept { return FUsage.used(sprite); }
  // Sprites 1 .. spriteCount that no object draws, ascending.
  [[nodiscard]] std::vector<std::uint32_t> unused(std::uint32_t spriteCount) const;

  // Objects made in the editor (an import) rather than read or saved: the file on disk lacks
  // them, and closing them loses them.
  bool edited() const noexcept { return FEdited; }
  void markEdited() noexcept { FEdited = true; }

 private:
  std::string FPath;
  TObjectOpening FOpening;
  objects::TSpriteUsage FUsage;
  bool FEdited = false;
};

// One object that draws a sprite, and where it draws it.
struct TSpriteUser {
  objects::TObjectCategory category = objects::TObjectCategory::Item;
  std::uint32_t id = 0;
  // Where, in words: "frame 3", "south, moving, frame 2"; empty for an object of one picture.
  std::string where;
  // How many further places of the same object draw the sprite.
  std::size_t morePlaces = 0;
};
// The objects that draw `sprite`, each once, in file order.
[[nodiscard]] std::vector<TSpriteUser> spriteUsers(const TOpenObjects& objects,
                                                   std::uint32_t sprite);
// "item 2148 (frame 3)", "outfit 128 (south, moving, frame 2; 1 more place)".
[[nodiscard]] std::string userText(const TSpriteUser& user);
// "Sprite 4521: item 2148 (frame 3), outfit 128 (south, moving, frame 2)", at most `shown`
// objects and then "and N more objects"; "Sprite 12: no object draws it".
[[nodiscard]] std::string usedByText(const TOpenObjects& objects, std::uint32_t sprite,
                                     std::size_t shown = 8);

}  // namespace tess
