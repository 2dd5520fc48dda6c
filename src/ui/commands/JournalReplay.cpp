#include "ui/commands/JournalReplay.h"

#include "ui/commands/EditCommands.h"
#include "ui/commands/EditHistory.h"

namespace tess {

bool THistoryReplay::canUndo() const { return FHistory.canUndo(); }

bool THistoryReplay::canRedo() const { return FHistory.canRedo(); }

void THistoryReplay::undo() { FHistory.undo(); }

void THistoryReplay::redo() { FHistory.redo(); }

void THistoryReplay::append(std::vector<std::unique_ptr<TSprite>> sprites, const char* verb) {
  FHistory.push(std::make_unique<TAppendSpritesCommand>(FDocument, std::move(sprites),
                                                        TSelectionChange(), verb));
}

void THistoryReplay::clone(std::vector<std::int32_t> sources,
                           std::vector<std::unique_ptr<TSprite>> copies) {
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

}  // namespace tess
