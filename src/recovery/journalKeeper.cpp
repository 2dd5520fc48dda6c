#include "recovery/journalKeeper.h"

#include <exception>
#include <new>

#include "recovery/TJournalWriter.h"
#include "recovery/journalFolder.h"

namespace tess::recovery {

TJournalKeeper::TJournalKeeper(std::string folder, std::function<TJournalHeader()> base,
                               TJournalClock& clock,
                               std::function<void(const std::string&)> onCannotWrite)
    : FFolder(std::move(folder)),
      FBase(std::move(base)),
      FClock(clock),
      FOnCannotWrite(std::move(onCannotWrite)) {}

TJournalKeeper::~TJournalKeeper() {
  if (FTicking) FClock.stop();
}

void TJournalKeeper::discard() {
  if (FWriter) {
    const std::string journal = FWriter->path();
    FWriter->discard();
    std::string ignored;
    // The writer took the journal and its lock; a mark of a journal given up goes with them.
    (void)removeJournal(journal, ignored);
  }
  FWriter.reset();
  FBroken = false;
  FReplayed.clear();
  FDone = 0;
  if (FTicking) {
    FTicking = false;
    FClock.stop();
  }
}

std::string TJournalKeeper::path() const { return FWriter ? FWriter->path() : std::string(); }

std::uint64_t TJournalKeeper::durableSteps() const {
  return FWriter ? FWriter->durableRecords() : 0;
}

bool TJournalKeeper::flush() { return FWriter && !FBroken && FWriter->flush(); }

void TJournalKeeper::pushed(std::uint64_t serial, const TStepMaker& step) {
  FReplayed.resize(FDone);
  FReplayed.push_back(serial);
  ++FDone;
  append(step());
}

void TJournalKeeper::undone(std::uint64_t serial, bool atSavedState, const TStepMaker& effect) {
  // At the saved state there is no work to keep: the journal went as the history got there,
  // before the step was announced. The step must not start another, whose replay onto the saved
  // file would undo it a second time.
  if (atSavedState) return;
  if (FDone > 0 && FReplayed[FDone - 1] == serial) {
    --FDone;
    append(TUndoStep{});
    return;
  }
  FReplayed.resize(FDone);
  FReplayed.push_back(0);
  ++FDone;
  append(effect());
}

void TJournalKeeper::redone(std::uint64_t serial, bool atSavedState, const TStepMaker& effect) {
  if (atSavedState) return;
  if (FDone < FReplayed.size() && FReplayed[FDone] == serial) {
    ++FDone;
    append(TRedoStep{});
    return;
  }
  FReplayed.resize(FDone);
  FReplayed.push_back(0);
  ++FDone;
  append(effect());
}

void TJournalKeeper::append(const TJournalStep& step) {
  if (FBroken || FFolder.empty()) return;
  try {
    if (!FWriter)
      FWriter = std::make_unique<TJournalWriter>(freshJournalPath(FFolder, FJournals), FBase());
    std::vector<std::uint8_t> payload;
    std::string why;
    if (!encodeStep(step, payload, why)) {
      lose("a step could not be kept: " + why);
      return;
    }
    FWriter->append(static_cast<std::uint8_t>(stepType(step)), std::move(payload));
  } catch (const std::bad_alloc&) {
    lose("out of memory");
    return;
  } catch (const std::exception& error) {
    lose(error.what());
    return;
  }
  tick();
  // A write fails on the writer's thread; the keeper keeps looking while the journal lives.
  if (!FBroken && !FTicking) {
    FTicking = true;
    FClock.start([this] { tick(); });
  }
}

void TJournalKeeper::lose(const std::string& why) {
  // Every later step would replay onto sprites the journal does not have.
  FBroken = true;
  if (FTicking) {
    FTicking = false;
    FClock.stop();
  }
  std::string said = why;
  if (FWriter) {
    // A later recovery must not take the journal for the whole work.
    std::string failure;
    if (!markJournalStopped(FWriter->path(), why, failure)) {
      said += "; the journal could not be marked as incomplete either (" + failure + ")";
    }
  }
  if (FOnCannotWrite) FOnCannotWrite(said);
}

void TJournalKeeper::tick() {
  if (FWriter && !FBroken && FWriter->failed()) lose(FWriter->errorString());
}

}  // namespace tess::recovery
