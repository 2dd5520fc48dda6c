/*
 * Turns each step read back from a recovery journal into a real step of the window's history, so a
 * replayed step can be undone and redone like one the user did. Every step is built with an empty
 * TSelectionChange, because a replay has no view selection to restore, and it goes through
 * `TEditHistory::push`, so it is done, announced and trimmed just as a user's step would be. Undo
 * and redo in the journal simply move the history itself.
 */
#include "ui/commands/JournalReplay.h"

#include <stdexcept>

#include "core/editorCore.h"
#include "core/objectVersion.h"
#include "recovery/stepSprites.h"
#include "ui/commands/EditCommands.h"
#include "ui/commands/EditHistory.h"

namespace tess {

bool THistoryReplay::canUndo() const { return FHistory.canUndo(); }

bool THistoryReplay::canRedo() const { return FHistory.canRedo(); }

void THistoryReplay::undo() { FHistory.undo(); }

void THistoryReplay::redo() { FHistory.redo(); }

// A default TSelectionChange has no model, so doing or undoing the step leaves the selection
// alone.
void THistoryReplay::append(std::vector<std::unique_ptr<TSprite>> sprites, const char* verb) {
  FHistory.push(std::make_unique<TAppendSpritesCommand>(FDocument, std::move(sprites),
                                                        TSelectionChange(), verb));
}

void THistoryReplay::clone(std::vector<std::int32_t> sources,
                           std::vector<std::unique_ptr<TSprite>> copies) {
  // The journal gives plain sprite IDs; the command takes them wrapped as Source, one for each ID
  // and in the same order.
  std::vector<TCloneSpritesCommand::Source> named;
  named.reserve(sources.size());
  for (const std::int32_t id : sources) named.emplace_back(id);
  FHistory.push(std::make_unique<TCloneSpritesCommand>(FDocument, std::move(named),
                                                       std::move(copies), TSelectionChange()));
}

void THistoryReplay::replace(std::vector<std::pair<std::int32_t, TSpriteImage>> images) {
  FHistory.push(
      std::make_unique<TReplaceImagesCommand>(FDocument, std::move(images), TSelectionChange()));
}

void THistoryReplay::setFlags(std::vector<TFlagChange> flags) {
  FHistory.push(
      std::make_unique<TSetEmptyFlagsCommand>(FDocument, std::move(flags), TSelectionChange()));
}

void THistoryReplay::remove(std::size_t count) {
  FHistory.push(std::make_unique<TRemoveSpritesCommand>(FDocument, count, TSelectionChange()));
}

void THistoryReplay::editPair(std::size_t removed, std::vector<std::unique_ptr<TSprite>> sprites,
                              std::optional<recovery::TStepObjects> objects) {
  // Fails before anything is pushed, so a replay without a core leaves both the history and the
  // sprites as they were.
  if (!FCore) throw std::logic_error("a replay of objects needs the editor's objects");
  TEditorCore& core = *FCore;
  std::unique_ptr<TOpenObjects> open;
  // With no objects, `open` stays null, and the step puts an empty slot in place of the open
  // objects.
  if (objects) {
    objects::TObjectFile file;
    std::string why;
    // replayStep checked that they read.
    if (!recovery::objectsOfStep(*objects, file, why)) throw std::runtime_error(why);
    // With no current version chosen, the file is opened with a default-constructed TVersionInfo.
    const TVersionInfo chosen = core.currentVersion ? *core.currentVersion : TVersionInfo{};
    open = std::make_unique<TOpenObjects>(objects->path,
                                          openingOf(std::move(file), chosen, core.versions));
    // What a journal brings back is work that was never saved.
    open->markEdited();
  }
  // The command's changes are reported through `objectsSlotOf(core)`, so the core's
  // onObjectsReplaced handler hears about them too.
  FHistory.push(std::make_unique<TPairEditCommand>(
      FDocument, objectsSlotOf(core), removed, std::move(sprites), std::move(open),
      TSelectionChange(), QStringLiteral("Import objects")));
}

}  // namespace tess
