#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fileio/AtomicFile.h"
#include "sprite/TMethodEvent.h"
#include "sprite/TSprLayout.h"
#include "sprite/TSprite.h"
#include "sprite/TSpriteRecords.h"

namespace tess {

// Errors in this layer: a load or a save returns false ([[nodiscard]]) and keeps its reason in
// errorString(); one record read alone (readSprite) gives nullptr with its reason in `why`. The
// boxes a failure shows go through the host. Reading past the end of a stream throws EReadError,
// and every exception inside a load or a save becomes its false.

class IEditorHost;

// Progress listener: called with (id, total) after each sprite of a load or save.
using TonLoadSprite = TMethodEvent<std::int32_t, std::int32_t>;
// What happened to the sprite list as a whole, in the order listeners hear it.
enum class TListChange : std::uint8_t {
  // Every sprite is about to go (clear, New, a load that succeeded): a view drops its references
  // to them now, while they still live. The list is already empty.
  Releasing,
  // The new list is in place (empty after clear and New), with `loaded` and `signature` set.
  Replaced,
  // A load has ended and the file is no longer loading: after Replaced when it succeeded, with
  // the open sprites as they were when it failed.
  LoadEnded,
};
// The one notification of whole-list changes, which views follow to show another file.
using TonListChange = TMethodEvent<TListChange>;

// The open sprite file.
class TSpriteFile {
 public:
  explicit TSpriteFile(IEditorHost& host) : FHost(host) {}
  TSpriteFile(const TSpriteFile&) = delete;
  TSpriteFile& operator=(const TSpriteFile&) = delete;
  virtual ~TSpriteFile() = default;

  bool isLoading = false;
  bool loaded = false;
  std::int32_t signature = 0;
  // The sprites in ID order: the sprite with ID k is entry k - 1. Owning.
  std::vector<std::unique_ptr<TSprite>> Sprites;
  // Listeners, called in the order they were added. Add with push_back; remove the first equal
  // entry with removeListener.
  std::vector<TonLoadSprite> onLoadSprite;
  std::vector<TonListChange> onListChange;

  // Frees every sprite (Releasing first) and empties the list (Replaced); flags stay as they are.
  void clear();
  // clear, then loaded = true. Always true. The freed pixel memory goes back to the system.
  bool New();
  // Reads the named file as `layout` into new sprites and swaps them in only once the whole file
  // has loaded (Releasing, Replaced). A load that fails, for whatever reason, leaves the sprites,
  // `loaded` and `signature` exactly as they were, and errorString() says why. Either way it
  // ends with LoadEnded.
  [[nodiscard]] bool load(const std::string& SPRFileName, TSprLayout layout);
  [[nodiscard]] bool load(const std::string& SPRFileName, bool isSprite32) {
    return load(SPRFileName, TSprLayout{isSprite32, false});
  }
  // Writes the sprites atomically as `layout`; false (and the file on disk untouched, and
  // errorString() saying why) on any failure. A pixel of alpha 0 is transparent. Without alpha,
  // every other pixel is stored opaque; with alpha, as `alpha` says.
  [[nodiscard]] bool save(const std::string& SPRFileName, std::int32_t Signature, TSprLayout layout,
                          TSprSavedAlpha alpha = TSprSavedAlpha::AsItIs);
  // save, with the file's bytes handed to `writeFile`, which writes them where and how it will
  // (with another file, as a pair); an exception from it fails the save as any other failure.
  using TFileWriter = std::function<void(const std::function<void(TFileSink&)>& produce)>;
  [[nodiscard]] bool saveThrough(const TFileWriter& writeFile, std::int32_t Signature,
                                 TSprLayout layout, TSprSavedAlpha alpha = TSprSavedAlpha::AsItIs);
  [[nodiscard]] bool save(const std::string& SPRFileName, std::int32_t Signature, bool sprite32) {
    return save(SPRFileName, Signature, TSprLayout{sprite32, false});
  }
  // Why the last load or save failed; empty after a success.
  const std::string& errorString() const noexcept { return FError; }
  // Entry ID - 1 of Sprites, or nullptr outside 1 .. number of sprites.
  TSprite* GetSpriteByID(std::int32_t ID) const noexcept;

  // True while a save runs. Commands that change Sprites refuse to run while isBusy().
  bool isSaving() const noexcept { return FSaving; }
  bool isBusy() const noexcept { return isLoading || FSaving; }
  // Changes whenever the sprite list is released or replaced as a whole (new, a load), so that
  // whoever waited for the user can tell whether it is still the same file.
  std::uint64_t generation() const noexcept { return FGeneration; }
  // Says that a sprite's image or flag was changed in place, so that a load or save running
  // meanwhile, which may already have passed that sprite, gives way instead of finishing with
  // a mix of the states before and after. The editing operations call it.
  void noteInPlaceEdit() noexcept { ++FInPlaceEdits; }

  IEditorHost& host() const noexcept { return FHost; }
  // The bytes of the file last loaded and the images decoded from them, while its sprites are
  // open; nullptr after New or clear.
  TSpriteRecords* records() const noexcept { return FRecords.get(); }

  // The pixel loops loads and saves use; the portable ones are there for tests.
  TSprCodecPath codecPath = TSprCodecPath::Fastest;

 private:
  void notifyLoadSprite(std::int32_t id, std::int32_t total);

  // Whether the sprite list is still the one a running load or save started with: a listener
  // or the host may run any command in the middle of one.
  struct TListState {
    std::uint64_t generation;
    std::uint64_t inPlaceEdits;
    std::size_t count;
  };
  TListState listState() const noexcept { return {FGeneration, FInPlaceEdits, Sprites.size()}; }
  bool listUnchanged(const TListState& state) const noexcept {
    return FGeneration == state.generation && FInPlaceEdits == state.inPlaceEdits &&
           Sprites.size() == state.count;
  }
  bool readFile(const std::string& SPRFileName, TSprLayout layout);
  bool failLoad(std::string reason);
  void releaseSprites();
  bool failSave(std::string reason);
  // Puts `fresh` in place of the sprites, telling Releasing while the old ones still live.
  void replaceSprites(std::vector<std::unique_ptr<TSprite>> fresh);
  void notifyListChange(TListChange change);

  IEditorHost& FHost;
  bool FSaving = false;
  std::string FError;
  // The bytes of the file last loaded, which its untouched sprites keep their records in.
  TRecordsShare FRecords;
  // Counts the releases of the sprite list, and the changes made to its sprites in place.
  std::uint64_t FGeneration = 0;
  std::uint64_t FInPlaceEdits = 0;
};

// Removes the first entry equal to `listener`; nothing when there is none.
template <typename Event>
void removeListener(std::vector<Event>& listeners, const Event& listener) {
  for (auto it = listeners.begin(); it != listeners.end(); ++it) {
    if (*it == listener) {
      listeners.erase(it);
      return;
    }
  }
}

}  // namespace tess
