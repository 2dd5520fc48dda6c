#pragma once

// Keeping the unsaved work of an editor in a journal as it is done (format in TJournal.h, steps
// in TJournalSteps.h). The front end tells the keeper what its history did; the keeper decides
// what goes into the journal, when a journal starts and ends, and says when one cannot be kept.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "recovery/TJournal.h"
#include "recovery/TJournalSteps.h"

namespace tess::recovery {

class TJournalWriter;

// What makes a keeper look at its journal's writer while a journal is live: a timer in the
// editor, a hand in the tests.
class TJournalClock {
 public:
  virtual ~TJournalClock() = default;
  // Calls `tick` about once a second until stop().
  virtual void start(std::function<void()> tick) = 0;
  virtual void stop() = 0;
};

// From the first change after the file was opened, made or saved, every step the history does,
// undoes or redoes is appended, and written to the disk on a thread of the writer's own. Whenever
// the history is back at the saved state, or its steps are forgotten, the journal goes; so it
// does when the work is thrown away on leaving.
//
// The journal replays into a history of its own, which starts empty where the editor's may hold
// steps from before the last save. So the keeper follows what that replayed history holds: an undo
// or redo of the step the replay would undo or redo is written as such, any other as a step with
// the same effect.
//
// A journal that cannot be written never stops the user: the keeper marks it as given up, says so
// once (`onCannotWrite`), and the work goes on without it until the next fresh start.
class TJournalKeeper {
 public:
  using TStepMaker = std::function<TJournalStep()>;

  // Journals go into `folder`; none is kept when it is empty. `base` names the file the work
  // started from whenever a journal starts.
  TJournalKeeper(std::string folder, std::function<TJournalHeader()> base, TJournalClock& clock,
                 std::function<void(const std::string&)> onCannotWrite);
  TJournalKeeper(const TJournalKeeper&) = delete;
  TJournalKeeper& operator=(const TJournalKeeper&) = delete;
  // The journal stays: leaving with unsaved work the user did not throw away is what it is for.
  ~TJournalKeeper();

  // The history did a new step, numbered `serial`; `step` makes its record.
  void pushed(std::uint64_t serial, const TStepMaker& step);
  // The history undid or redid step `serial`; `effect` makes a record of what that did, for when
  // the replay's history cannot undo or redo it. `atSavedState`: the history is now back at the
  // saved state, where there is no work to keep.
  void undone(std::uint64_t serial, bool atSavedState, const TStepMaker& effect);
  void redone(std::uint64_t serial, bool atSavedState, const TStepMaker& effect);
  // The work is saved or thrown away: the journal, its lock and its mark go.
  void discard();
  // Looks at the writer now, as the clock does.
  void tick();

  // The journal being written, or empty.
  [[nodiscard]] std::string path() const;
  // How many steps of the journal being written are on the disk, as its writer says now.
  [[nodiscard]] std::uint64_t durableSteps() const;
  // Waits until every step so far is on the disk; false without a sound journal.
  [[nodiscard]] bool flush();
  [[nodiscard]] const std::string& folder() const noexcept { return FFolder; }

 private:
  void append(const TJournalStep& step);
  void lose(const std::string& why);

  std::string FFolder;
  std::function<TJournalHeader()> FBase;
  TJournalClock& FClock;
  std::function<void(const std::string&)> FOnCannotWrite;
  std::unique_ptr<TJournalWriter> FWriter;
  // A step could not be kept: nothing more goes into this journal, whose replay ends before it.
  bool FBroken = false;
  bool FTicking = false;
  // The steps of the replayed history, by serial (0: a step written for its effect, which the
  // editor's history does not have), and how many of them are done.
  std::vector<std::uint64_t> FReplayed;
  std::size_t FDone = 0;
  std::uint32_t FJournals = 0;
};

}  // namespace tess::recovery
