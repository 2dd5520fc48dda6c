#pragma once

#include <string>

#include "recovery/journalReplay.h"

namespace tess {

class TEditHistory;
class TEditorCore;
class TSpriteDocument;

// Replays a recovery journal into the window's own history, each step as the step the user did:
// an edit becomes a step of the history, Undo and Redo undo and redo the history's own.
class THistoryReplay final : public recovery::TReplayTarget {
 public:
  // `core`: where the objects steps of the journal go; a history without one (a test's) takes
  // none.
  THistoryReplay(TEditHistory& history, TSpriteDocument& document,
                 TEditorCore* core = nullptr) noexcept
      : FHistory(history), FDocument(document), FCore(core) {}

  TSpriteDocument& document() override { return FDocument; }
  bool canUndo() const override;
  bool canRedo() const override;
  void undo() override;
  void redo() override;
  void append(std::vector<std::unique_ptr<TSprite>> sprites, const char* verb) override;
  void clone(std::vector<std::int32_t> sources,
             std::vector<std::unique_ptr<TSprite>> copies) override;
  void replace(std::vector<std::pair<std::int32_t, TSpriteImage>> images) override;
  void setFlags(std::vector<TFlagChange> flags) override;
  void remove(std::size_t count) override;
  void editPair(std::size_t removed, std::vector<std::unique_ptr<TSprite>> sprites,
                std::optional<recovery::TStepObjects> objects) override;

 private:
  TEditHistory& FHistory;
  TSpriteDocument& FDocument;
  TEditorCore* FCore;
};

}  // namespace tess
