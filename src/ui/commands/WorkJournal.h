#pragma once

#include <QObject>
#include <QTimer>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "recovery/TJournalSteps.h"

namespace tess {

class TEditCommand;
class TEditHistory;
class TEditorCore;

namespace recovery {
class TJournalWriter;
}

// Keeps the unsaved work of the window in a recovery journal, so that it survives a crash: from
// the first change after the file was opened, made or saved, every step the history does,
// undoes or redoes is appended, and written to the disk on a thread of its own. Whenever the
// history is back at the saved state, or its steps are forgotten, the journal goes; so it does
// when the work is thrown away on leaving.
//
// The journal replays into a history of its own, which starts empty where the window's may
// hold steps from before the last save. So the journal follows what that replayed history holds:
// an undo or redo of the step the replay would undo or redo is written as such, any other as a
// step with the same effect.
//
// A journal that cannot be written never stops the user: the journal says so once a run
// (`cannotWrite`) and the work goes on without it until the next fresh start.
class TWorkJournal : public QObject {
  Q_OBJECT

 public:
  // Journals go into `folder`; none is kept when it is empty.
  TWorkJournal(TEditorCore& core, TEditHistory& history, std::string folder,
               QObject* parent = nullptr);
  ~TWorkJournal() override;

  // The work is saved or thrown away: the journal and its lock go.
  void discard();
  // The journal being written, or empty.
  [[nodiscard]] std::string path() const;
  // Waits until every step so far is on the disk; false without a sound journal.
  [[nodiscard]] bool flush();
  const std::string& folder() const noexcept { return FFolder; }

 signals:
  void cannotWrite(const QString& why);

 private:
  void pushed(const TEditCommand& step);
  void undone(const TEditCommand& step);
  void redone(const TEditCommand& step);
  // Appends `step`, starting the journal first when there is none. False once the journal
  // cannot take it, which ends it.
  void append(const recovery::TJournalStep& step);
  [[nodiscard]] std::string freshPath();
  void lose(const std::string& why);
  void checkWriter();

  TEditorCore& FCore;
  const TEditHistory& FHistory;
  std::string FFolder;
  std::unique_ptr<recovery::TJournalWriter> FWriter;
  // A step could not be kept: nothing more goes into this journal, whose replay ends before it.
  bool FBroken = false;
  bool FWarned = false;
  // The steps of the replayed history, by serial (0: a step written for its effect, which the
  // window's history does not have), and how many of them are done.
  std::vector<std::uint64_t> FReplayed;
  std::size_t FDone = 0;
  std::uint32_t FJournals = 0;
  QTimer FCheck;
};

}  // namespace tess
