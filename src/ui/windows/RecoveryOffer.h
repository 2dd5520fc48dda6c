#pragma once

#include <cstdint>
#include <string>

namespace tess {

class IEditorHost;
class TEditHistory;
class TEditorCore;
class TStatusLine;
class TWorkJournal;

namespace recovery {
struct TJournalOffer;
}

// The window's offer, at start, of the unsaved work that editors left behind: each journal is
// claimed, asked about, and recovered into the window, thrown away or left for later, as the
// recovery policy says. The window shows; the policy decides.
class TRecoveryOffer {
 public:
  TRecoveryOffer(IEditorHost& host, TEditorCore& core, TEditHistory& history, TWorkJournal& journal,
                 TStatusLine& statusLine) noexcept
      : FHost(host), FCore(core), FHistory(history), FJournal(journal), FStatusLine(statusLine) {}

  // Asks about one journal after another, the latest first, until one is recovered.
  void run();

 private:
  // True once the window holds recovered work.
  bool recover(const recovery::TJournalOffer& offer);
  bool recoverIntoNewFile(const recovery::TJournalOffer& offer);
  // The journal once its work is in the window: deleted, or kept aside when not all of it came
  // back. Where it is kept, or empty.
  std::string settle(const std::string& journal, bool everythingReplayed);

  IEditorHost& FHost;
  TEditorCore& FCore;
  TEditHistory& FHistory;
  TWorkJournal& FJournal;
  TStatusLine& FStatusLine;
  std::uint32_t FSerial = 0;
};

}  // namespace tess
