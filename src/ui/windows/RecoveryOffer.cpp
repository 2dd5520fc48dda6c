#include "ui/windows/RecoveryOffer.h"

#include "core/editorCore.h"
#include "core/wording.h"
#include "recovery/journalFolder.h"
#include "recovery/recoveryPolicy.h"
#include "ui/commands/EditCommands.h"
#include "ui/commands/EditHistory.h"
#include "ui/commands/JournalReplay.h"
#include "ui/commands/WorkJournal.h"
#include "ui/windows/StatusLine.h"

namespace tess {

namespace rec = recovery;

namespace {

constexpr const char* kCaption = "Recovery";

enum Answer : std::size_t { kRecover = 0, kDiscard = 1 };

}  // namespace

void TRecoveryOffer::run() {
  const std::string& folder = FJournal.folder();
  if (folder.empty()) return;
  for (const std::string& found : rec::journalsToOffer(folder)) {
    if (found == FJournal.path()) continue;
    // Not a journal this editor can use; it holds nothing to offer, and stays as it is.
    if (rec::readJournalHeader(found).refused()) continue;
    // Claimed before anyone is asked: another editor started now must not offer it too.
    std::string why;
    const std::string journal = rec::claimJournal(found, FSerial, why);
    if (journal.empty()) continue;
    const rec::TJournalOffer offer = rec::describeJournal(journal);
    if (!offer.readable()) {
      rec::releaseJournal(journal);
      continue;
    }
    const std::size_t answer = FHost.askChoice(rec::offerQuestion(offer), kCaption,
                                               TMsgIcon::Warning, {"Recover", "Discard", "Later"});
    if (answer == kDiscard) {
      if (FHost.askYesNo(rec::discardQuestion(offer), kCaption, TMsgIcon::Warning) &&
          rec::removeJournal(journal, why)) {
        FStatusLine.report("Deleted the unsaved work of " + rec::minuteWording(offer.written) +
                           " on " + rec::fileWording(offer.header()));
      } else {
        rec::releaseJournal(journal);
      }
      continue;
    }
    if (answer != kRecover) {
      rec::releaseJournal(journal);
      continue;
    }
    if (recover(offer)) return;
    rec::releaseJournal(offer.path);
    return;
  }
}

bool TRecoveryOffer::recover(const rec::TJournalOffer& offer) {
  const rec::TJournalHeader& header = offer.header();
  if (offer.base != rec::TBaseState::Same) return recoverIntoNewFile(offer);
  const TVersionInfo version = rec::journalVersion(header, FCore.versions);
  const bool opened =
      header.basePath.empty() ? FCore.newFile(version) : FCore.openFile(header.basePath, version);
  if (!opened) {
    FHost.showMessage("Cannot load Sprite file!", "Error!", TMsgIcon::Error);
    return false;
  }
  THistoryReplay target(FHistory, FCore.document, &FCore);
  const rec::TReplayResult result = rec::replayJournal(offer.path, target);
  const std::string keptAt = settle(offer.path, result.whole());
  FHost.setMainTitle(FCore.title());
  FStatusLine.report("Recovered " + counted(result.steps, "step") + " of unsaved work on " +
                     rec::fileWording(header));
  const rec::TRecoveryReport report = rec::replayReport(offer, result, keptAt);
  if (!report.summary.empty()) {
    FHost.showMessageWithDetails(report.summary, kCaption, TMsgIcon::Warning, report.details);
  }
  return true;
}

bool TRecoveryOffer::recoverIntoNewFile(const rec::TJournalOffer& offer) {
  if (!FHost.askYesNo(
          rec::baseWording(offer) + " Recover the sprites the work added into a new file?",
          kCaption, TMsgIcon::Warning)) {
    return false;
  }
  rec::TReplayResult result;
  std::vector<std::unique_ptr<TSprite>> sprites = rec::journalSprites(offer.path, result);
  if (sprites.empty()) {
    FHost.showMessage("The unsaved work holds no sprites to recover.", kCaption, TMsgIcon::Warning);
    return false;
  }
  if (!FCore.newFile(rec::journalVersion(offer.header(), FCore.versions))) return false;
  const std::size_t count = sprites.size();
  FHistory.push(std::make_unique<TAppendSpritesCommand>(FCore.document, std::move(sprites),
                                                        TSelectionChange(), "Add"));
  // The steps were not replayed onto their file: the journal stays for when it is back.
  const std::string keptAt = settle(offer.path, false);
  FHost.setMainTitle(FCore.title());
  FStatusLine.report("Recovered " + counted(count, "sprite") + " into a new file" +
                     (keptAt.empty() ? std::string() : "; the journal is kept at " + keptAt));
  return true;
}

std::string TRecoveryOffer::settle(const std::string& journal, bool everythingReplayed) {
  // The work now lives in this window's own journal; the old one goes only once that is on disk
  // (or when there was no work to keep).
  if (!FJournal.flush() && !FJournal.path().empty()) {
    // This window's journal failed: the old one stays to be offered again.
    rec::releaseJournal(journal);
    return {};
  }
  std::string why;
  return rec::settleJournal(journal, everythingReplayed, why);
}

}  // namespace tess
