#pragma once

#include <string>

#include "recovery/journalReplay.h"

namespace tess {

class TEditHistory;
class TSpriteDocument;

// Replays a recovery journal into the window's own history, each step as the step the user did:
// an edit becomes a step of the history, Undo and Redo undo and redo the history's own.
class THistoryReplay final : public recovery::TReplayTarget {
 public:
  THistoryReplay(TEditHistory& history, TSpriteDocument& document) noexcept
      : FHistory(history), FDocument(document) {}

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

 private:
  TEditHistory& FHistory;
  TSpriteDocument& FDocument;
};

}  // namespace tess
