#include "ui/commands/WorkJournal.h"

#include "core/editorCore.h"
#include "recovery/journalBase.h"
#include "ui/commands/EditCommands.h"
#include "ui/commands/EditHistory.h"

namespace tess {

void TWorkJournal::Clock::start(std::function<void()> tick) {
  FTick = std::move(tick);
  QObject::disconnect(FConnection);
  FConnection = QObject::connect(&FTimer, &QTimer::timeout, &FTimer, [this] {
    if (FTick) FTick();
  });
  FTimer.start();
}

void TWorkJournal::Clock::stop() {
  FTimer.stop();
  QObject::disconnect(FConnection);
  FTick = nullptr;
}

TWorkJournal::TWorkJournal(TEditorCore& core, TEditHistory& history, std::string folder,
                           QObject* parent)
    : QObject(parent),
      FCore(core),
      FHistory(history),
      FKeeper(
          std::move(folder), [this] { return recovery::journalHeaderFor(FCore.workBase); }, FClock,
          [this](const std::string& why) { emit cannotWrite(QString::fromStdString(why)); }) {
  // A write fails on the writer's thread; the window looks at it about once a second.
  FTimer.setInterval(1000);
  connect(&history, &TEditHistory::stepPushed, this, [this](const TEditCommand& step) {
    FKeeper.pushed(step.serial(), [&step] { return step.journalStep(true); });
  });
  connect(&history, &TEditHistory::stepUndone, this, [this](const TEditCommand& step) {
    FKeeper.undone(step.serial(), FHistory.isClean(), [&step] { return step.journalStep(false); });
  });
  connect(&history, &TEditHistory::stepRedone, this, [this](const TEditCommand& step) {
    FKeeper.redone(step.serial(), FHistory.isClean(), [&step] { return step.journalStep(true); });
  });
  connect(&history, &TEditHistory::forgotten, this, [this] { FKeeper.discard(); });
  connect(&history, &TEditHistory::cleanChanged, this, [this](bool clean) {
    if (clean) FKeeper.discard();
  });
}

// The journal stays: leaving with unsaved work the user did not throw away is what it is for.
TWorkJournal::~TWorkJournal() = default;

}  // namespace tess
