#pragma once

// Edit steps as a recovery journal keeps them, and the journal played back onto the sprites of
// an open file. What a step holds is read from the document after the step is done, so that a
// replay makes exactly what the user saw.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/spriteDocument.h"
#include "recovery/TJournalReader.h"
#include "recovery/TJournalSteps.h"

namespace tess {

[[nodiscard]] recovery::TStepSprite stepSpriteOf(const TSprite& sprite);
[[nodiscard]] std::unique_ptr<TSprite> spriteOfStep(const recovery::TStepSprite& step);
[[nodiscard]] TSpriteImage imageOfStep(const recovery::TStepSprite& step);

// The last `count` sprites of the document, as an Append step named `verb`.
[[nodiscard]] recovery::TAppendStep appendStepOfLast(const TSpriteDocument& document,
                                                     std::size_t count, const char* verb);
// The images the sprites with `ids` have now.
[[nodiscard]] recovery::TReplaceStep replaceStepOf(const TSpriteDocument& document,
                                                   std::span<const std::int32_t> ids);
// The empty flags the sprites with `ids` have now.
[[nodiscard]] recovery::TFlagsStep flagsStepOf(const TSpriteDocument& document,
                                               std::span<const std::int32_t> ids);

// Whether the sprites of `document` are what `step` expects: every ID it names exists, and once,
// a Remove takes no more sprites than there are, a sprite that is not empty comes with an image.
// Undo and Redo always fit here; whether there is a step to undo or redo is the history's to say.
[[nodiscard]] bool stepFits(const TSpriteDocument& document, const recovery::TJournalStep& step,
                            std::string& why);

// The new sprites Clone makes of `sources` in `document`; the step must fit.
[[nodiscard]] std::vector<std::unique_ptr<TSprite>> cloneCopies(const TSpriteDocument& document,
                                                                const recovery::TCloneStep& step);

// Plays journal steps onto a document with an undo history of its own, as the editor's history
// did them: the command-line tool's recovery, and the model the editor's replay is checked
// against.
class TStepReplay {
 public:
  explicit TStepReplay(TSpriteDocument& document) noexcept;
  TStepReplay(const TStepReplay&) = delete;
  TStepReplay& operator=(const TStepReplay&) = delete;
  ~TStepReplay();

  // Does `step`. False, with the reason in `why` and the sprites as they were, for a step that
  // does not fit them, or an undo or redo with nothing to undo or redo.
  [[nodiscard]] bool apply(const recovery::TJournalStep& step, std::string& why);

 private:
  struct Entry;
  void flip(Entry& entry, bool forward);

  TSpriteDocument& FDocument;
  std::vector<Entry> FEntries;
  std::size_t FDone = 0;
};

// How a replay of a journal went.
struct TReplayResult {
  recovery::TJournalReadResult read;
  // Steps done, from the first.
  std::size_t steps = 0;
  // Empty when every record of the journal was a step that was done; otherwise why the replay
  // stopped (a damaged record, a step that did not fit).
  std::string stoppedBecause;
};

// Reads the journal at `path` and hands each step to `play`, in order, until the journal ends,
// a record is damaged or `play` says no (false, with its reason in the string). Memory follows
// the largest step, not the journal.
[[nodiscard]] TReplayResult playJournal(
    const std::string& path,
    const std::function<bool(const recovery::TJournalStep&, std::string&)>& play);

// Every sprite the journal's steps hold, in the order they were done: added sprites as they were
// added, and each replacing image as a sprite that is not empty. It is what can be recovered
// without the file the journal was made on, when that has changed or is gone.
[[nodiscard]] std::vector<std::unique_ptr<TSprite>> journalSprites(const std::string& path,
                                                                   TReplayResult& result);

}  // namespace tess
