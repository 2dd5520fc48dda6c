#pragma once

#include <QObject>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>

#include "recovery/journalKeeper.h"

namespace tess {

class TEditCommand;
class TEditHistory;
class TEditorCore;

// The window's side of the recovery journal: tells the journal's keeper what the history does,
// and gives it a clock. What goes into the journal, and when a journal starts and ends, is the
// keeper's to decide.
class TWorkJournal : public QObject {
  Q_OBJECT

 public:
  // Journals go into `folder`; none is kept when it is empty.
  TWorkJournal(TEditorCore& core, TEditHistory& history, std::string folder,
               QObject* parent = nullptr);
  ~TWorkJournal() override;

  // The work is saved or thrown away: the journal and its lock go.
  void discard() { FKeeper.discard(); }
  // The journal being written, or empty.
  [[nodiscard]] std::string path() const { return FKeeper.path(); }
  // How many steps of the journal being written are on the disk, as its writer says now.
  [[nodiscard]] std::uint64_t durableSteps() const { return FKeeper.durableSteps(); }
  // Waits until every step so far is on the disk; false without a sound journal.
  [[nodiscard]] bool flush() { return FKeeper.flush(); }
  const std::string& folder() const noexcept { return FKeeper.folder(); }
  // What the clock does about once a second while a journal lives, now: for tests, which never
  // wait for a timer.
  void checkNow() { FKeeper.tick(); }
  // Whether the clock runs.
  [[nodiscard]] bool checking() const { return FTimer.isActive(); }

 signals:
  void cannotWrite(const QString& why);

 private:
  // The keeper's clock: a repeating timer of the window's event loop.
  class Clock final : public recovery::TJournalClock {
   public:
    explicit Clock(QTimer& timer) : FTimer(timer) {}
    void start(std::function<void()> tick) override;
    void stop() override;

   private:
    QTimer& FTimer;
    std::function<void()> FTick;
    QMetaObject::Connection FConnection;
  };

  TEditorCore& FCore;
  const TEditHistory& FHistory;
  QTimer FTimer;
  Clock FClock{FTimer};
  recovery::TJournalKeeper FKeeper;
};

}  // namespace tess
