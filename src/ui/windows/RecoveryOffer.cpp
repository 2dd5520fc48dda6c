// The main window's offer to recover the unsaved work of editors that ended without saving it.

#include <QDateTime>
#include <QFileInfo>
#include <algorithm>
#include <filesystem>
#include <system_error>

#include "core/editorCore.h"
#include "core/journalBase.h"
#include "core/recoverySteps.h"
#include "platform/platform.h"
#include "recovery/journalFolder.h"
#include "ui/QtHost.h"
#include "ui/commands/EditCommands.h"
#include "ui/commands/EditHistory.h"
#include "ui/commands/JournalReplay.h"
#include "ui/commands/WorkJournal.h"
#include "ui/windows/StatusLine.h"
#include "ui/windows/TfrmMain.h"

namespace tess {

namespace rec = recovery;

namespace {

constexpr const char* kCaption = "Recovery";

void removeJournal(const std::string& journal) {
  std::error_code ignored;
  std::filesystem::remove(platform::pathFromUtf8(journal), ignored);
  std::filesystem::remove(platform::pathFromUtf8(rec::journalLockPath(journal)), ignored);
}

QDateTime modifiedAt(const std::string& journal) {
  return QFileInfo(QString::fromStdString(journal)).lastModified();
}

std::string fileWording(const rec::TJournalHeader& header) {
  return header.basePath.empty() ? std::string("a new file") : header.basePath;
}

std::string stepsWording(std::size_t steps) {
  return std::to_string(steps) + (steps == 1 ? " step" : " steps");
}

}  // namespace

void TfrmMain::offerRecovery() {
  const std::string& folder = FJournal->folder();
  if (folder.empty()) return;
  std::vector<std::string> journals = rec::orphanedJournals(folder);
  // The latest work first.
  std::sort(journals.begin(), journals.end(), [](const std::string& a, const std::string& b) {
    return modifiedAt(a) > modifiedAt(b);
  });
  for (const std::string& journal : journals) {
    if (journal == FJournal->path()) continue;
    const rec::TJournalReadResult read = rec::readJournalHeader(journal);
    // Not a journal this editor can use; it holds nothing to offer.
    if (read.refused()) continue;
    const rec::TJournalHeader& header = read.header;
    const std::string date =
        modifiedAt(journal).toString(QStringLiteral("yyyy-MM-dd HH:mm")).toStdString();
    const std::size_t answer = FHost.askChoice(
        "Unsaved work from " + date + " on " + fileWording(header) + " was found. Recover it?",
        kCaption, TMsgIcon::Warning, {"Recover", "Discard", "Later"});
    if (answer == 1) {
      removeJournal(journal);
      continue;
    }
    if (answer != 0) continue;

    const TVersionInfo version = journalVersion(header, FCore.versions);
    const TBaseState base = baseState(header);
    if (base != TBaseState::Same) {
      const std::string why =
          base == TBaseState::Missing
              ? header.basePath + " cannot be found, so the unsaved work cannot be replayed on it."
              : header.basePath +
                    " has changed since the unsaved work was done, so the work cannot be "
                    "replayed on it.";
      if (!FHost.askYesNo(why + " Recover the sprites the work added into a new file?", kCaption,
                          TMsgIcon::Warning)) {
        return;
      }
      TReplayResult result;
      std::vector<std::unique_ptr<TSprite>> sprites = journalSprites(journal, result);
      if (sprites.empty()) {
        FHost.showMessage("The unsaved work holds no sprites to recover.", kCaption,
                          TMsgIcon::Warning);
        return;
      }
      if (!FCore.newFile(version)) return;
      const std::size_t count = sprites.size();
      FHistory->push(std::make_unique<TAppendSpritesCommand>(FCore.document, std::move(sprites),
                                                             TSelectionChange(), "Add"));
      // The work now lives in this window's own journal; the old one goes once that is on disk.
      if (FJournal->flush()) removeJournal(journal);
      FHost.setMainTitle(FCore.title());
      FStatusLine->report("Recovered " + std::to_string(count) + " sprites into a new file");
      return;
    }

    const bool opened =
        header.basePath.empty() ? FCore.newFile(version) : FCore.openFile(header.basePath, version);
    if (!opened) {
      FHost.showMessage("Cannot load Sprite file!", "Error!", TMsgIcon::Error);
      return;
    }
    const TReplayResult result =
        playJournal(journal, [this](const rec::TJournalStep& step, std::string& why) {
          return replayStep(*FHistory, FCore.document, step, why);
        });
    // The work now lives in this window's own journal; the old one goes once that is on disk.
    if (FJournal->flush() || result.steps == 0) removeJournal(journal);
    FHost.setMainTitle(FCore.title());
    FStatusLine->report("Recovered " + stepsWording(result.steps) + " of unsaved work on " +
                        fileWording(header));
    // A last step cut short by the crash itself was never finished; nothing else is missing.
    if (!result.stoppedBecause.empty() && result.read.end != rec::TJournalEnd::Torn) {
      FHost.showMessageWithDetails("Recovered " + stepsWording(result.steps) +
                                       "; the rest of the unsaved work could not be recovered.",
                                   kCaption, TMsgIcon::Warning, result.stoppedBecause);
    }
    return;
  }
}

}  // namespace tess
