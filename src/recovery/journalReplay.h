#pragma once

// A journal played back onto the sprites of an open file, one step at a time, through a history
// that does each step as the user did it: the editor's own undo history, or a plain one for the
// command-line tool and the tests.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/spriteDocument.h"
#include "recovery/TJournalReader.h"
#include "recovery/TJournalSteps.h"

namespace tess::recovery {

// Where a replay does its steps. Each call gets a step that fits the document; the target does it
// and keeps it so that a later undo or redo can reach it.
class TReplayTarget {
 public:
  virtual ~TReplayTarget() = default;

  [[nodiscard]] virtual TSpriteDocument& document() = 0;
  [[nodiscard]] virtual bool canUndo() const = 0;
  [[nodiscard]] virtual bool canRedo() const = 0;
  virtual void undo() = 0;
  virtual void redo() = 0;
  // `verb` is one of the editor's own step names.
  virtual void append(std::vector<std::unique_ptr<TSprite>> sprites, const char* verb) = 0;
  virtual void clone(std::vector<std::int32_t> sources,
                     std::vector<std::unique_ptr<TSprite>> copies) = 0;
  virtual void replace(std::vector<std::pair<std::int32_t, TSpriteImage>> images) = 0;
  virtual void setFlags(std::vector<TFlagChange> flags) = 0;
  virtual void remove(std::size_t count) = 0;
  // Takes the last `removed` sprites out, appends `sprites` and leaves `objects` open in place of
  // the object file open now (none: no object file): an import of objects, or its undoing. The
  // objects read (replayStep checked them).
  virtual void editPair(std::size_t removed, std::vector<std::unique_ptr<TSprite>> sprites,
                        std::optional<TStepObjects> objects) = 0;
};

// Does `step` on `target`. False, with the reason in `why` and the sprites as they were, for a
// step that does not fit them, or an undo or redo with nothing to undo or redo.
[[nodiscard]] bool replayStep(TReplayTarget& target, const TJournalStep& step, std::string& why);

// A replay target with an undo history of its own, as plain as the editor's: the command-line
// tool's recovery, and the model the editor's replay is checked against.
class TDocumentReplay final : public TReplayTarget {
 public:
  explicit TDocumentReplay(TSpriteDocument& document) noexcept;
  TDocumentReplay(const TDocumentReplay&) = delete;
  TDocumentReplay& operator=(const TDocumentReplay&) = delete;
  ~TDocumentReplay() override;

  // replayStep on this target.
  [[nodiscard]] bool apply(const TJournalStep& step, std::string& why) {
    return replayStep(*this, step, why);
  }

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
                std::optional<TStepObjects> objects) override;

  // Whether the steps done so far changed the object file, and what they left open then (none:
  // no object file).
  [[nodiscard]] bool objectsChanged() const noexcept { return FObjectsChanged; }
  [[nodiscard]] const std::optional<TStepObjects>& objects() const noexcept { return FObjects; }

 private:
  struct Entry;
  void flip(Entry& entry, bool forward);
  void push(Entry entry);

  TSpriteDocument& FDocument;
  std::vector<Entry> FEntries;
  std::size_t FDone = 0;
  // The object file as the steps left it: unknown until one changed it.
  bool FObjectsChanged = false;
  std::optional<TStepObjects> FObjects;
};

// How a replay of a journal went.
struct TReplayResult {
  TJournalReadResult read;
  // Steps done, from the first.
  std::size_t steps = 0;
  // Empty when every record of the journal was a step that was done; otherwise why the replay
  // stopped (a damaged record, a step that did not fit). A last record cut short by the crash
  // that left the journal says so here too, though nothing was lost with it.
  std::string stoppedBecause;

  // Every step the journal holds was done: it read to its end, or to a last record the crash cut
  // short, which holds no step.
  [[nodiscard]] bool whole() const noexcept {
    return read.complete() || read.end == TJournalEnd::Torn;
  }
};

// Reads the journal at `path` and hands each step to `play`, in order, until the journal ends,
// a record is damaged or `play` says no (false, with its reason in the string). Memory follows
// the largest step, not the journal; a step is decoded in a small multiple of its record.
[[nodiscard]] TReplayResult playJournal(
    const std::string& path, const std::function<bool(const TJournalStep&, std::string&)>& play);

// playJournal onto `target`.
[[nodiscard]] TReplayResult replayJournal(const std::string& path, TReplayTarget& target);

// Every sprite the journal's steps hold, in the order they were done: added sprites as they were
// added, and each replacing image as a sprite that is not empty. It is what can be recovered
// without the file the journal was made on, when that has changed or is gone.
[[nodiscard]] std::vector<std::unique_ptr<TSprite>> journalSprites(const std::string& path,
                                                                   TReplayResult& result);

}  // namespace tess::recovery
