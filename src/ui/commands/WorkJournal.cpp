#include "ui/commands/WorkJournal.h"

#include <QDateTime>
#include <exception>
#include <filesystem>
#include <new>
#include <system_error>

#include "core/editorCore.h"
#include "platform/platform.h"
#include "recovery/TJournalWriter.h"
#include "recovery/journalFolder.h"
#include "ui/commands/EditCommands.h"
#include "ui/commands/EditHistory.h"

namespace tess {

namespace rec = recovery;

TWorkJournal::TWorkJournal(TEditorCore& core, TEditHistory& history, std::string folder,
                           QObject* parent)
    : QObject(parent), FCore(core), FHistory(history), FFolder(std::move(folder)) {
  connect(&history, &TEditHistory::stepPushed, this, &TWorkJournal::pushed);
  connect(&history, &TEditHistory::stepUndone, this, &TWorkJournal::undone);
  connect(&history, &TEditHistory::stepRedone, this, &TWorkJournal::redone);
  connect(&history, &TEditHistory::forgotten, this, &TWorkJournal::discard);
  connect(&history, &TEditHistory::cleanChanged, this, [this](bool clean) {
    if (clean) discard();
  });
  // A write fails on the writer's thread; the window learns of it a moment later.
  FCheck.setSingleShot(true);
  FCheck.setInterval(1000);
  connect(&FCheck, &QTimer::timeout, this, &TWorkJournal::checkWriter);
}

// The journal stays: leaving with unsaved work the user did not throw away is what it is for.
TWorkJournal::~TWorkJournal() = default;

void TWorkJournal::discard() {
  if (FWriter) FWriter->discard();
  FWriter.reset();
  FBroken = false;
  FReplayed.clear();
  FDone = 0;
}

std::string TWorkJournal::path() const { return FWriter ? FWriter->path() : std::string(); }

bool TWorkJournal::flush() { return FWriter && !FBroken && FWriter->flush(); }

void TWorkJournal::pushed(const TEditCommand& step) {
  FReplayed.resize(FDone);
  FReplayed.push_back(step.serial());
  ++FDone;
  append(step.journalStep(true));
}

void TWorkJournal::undone(const TEditCommand& step) {
  // At the saved state there is no work to keep: the journal went as the history got there,
  // before the step was announced. The step must not start another, whose replay onto the saved
  // file would undo it a second time.
  if (FHistory.isClean()) return;
  if (FDone > 0 && FReplayed[FDone - 1] == step.serial()) {
    --FDone;
    append(rec::TUndoStep{});
    return;
  }
  FReplayed.resize(FDone);
  FReplayed.push_back(0);
  ++FDone;
  append(step.journalStep(false));
}

void TWorkJournal::redone(const TEditCommand& step) {
  if (FHistory.isClean()) return;
  if (FDone < FReplayed.size() && FReplayed[FDone] == step.serial()) {
    ++FDone;
    append(rec::TRedoStep{});
    return;
  }
  FReplayed.resize(FDone);
  FReplayed.push_back(0);
  ++FDone;
  append(step.journalStep(true));
}

void TWorkJournal::append(const rec::TJournalStep& step) {
  if (FBroken || FFolder.empty()) return;
  try {
    if (!FWriter) FWriter = std::make_unique<rec::TJournalWriter>(freshPath(), FCore.workBase);
    std::vector<std::uint8_t> payload;
    std::string why;
    if (!rec::encodeStep(step, payload, why)) {
      lose("a step could not be kept: " + why);
      return;
    }
    FWriter->append(static_cast<std::uint8_t>(rec::stepType(step)), std::move(payload));
  } catch (const std::bad_alloc&) {
    lose("out of memory");
    return;
  } catch (const std::exception& error) {
    lose(error.what());
    return;
  }
  checkWriter();
  if (!FCheck.isActive()) FCheck.start();
}

std::string TWorkJournal::freshPath() {
  // Named by the moment and the process, and never a journal that is there already: that may
  // be the very one being recovered.
  const std::string stem =
      QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")).toStdString() + "-" +
      std::to_string(platform::processId()) + "-";
  for (;;) {
    const std::filesystem::path path = platform::pathFromUtf8(FFolder) /
                                       platform::pathFromUtf8(stem + std::to_string(++FJournals) +
                                                              std::string(rec::kJournalSuffix));
    std::error_code error;
    if (!std::filesystem::exists(path, error) || error) return platform::utf8FromPath(path);
  }
}

void TWorkJournal::lose(const std::string& why) {
  // Every later step would replay onto sprites the journal does not have.
  FBroken = true;
  if (FWarned) return;
  FWarned = true;
  emit cannotWrite(QString::fromStdString(why));
}

void TWorkJournal::checkWriter() {
  if (FWriter && FWriter->failed()) lose(FWriter->errorString());
}

}  // namespace tess
