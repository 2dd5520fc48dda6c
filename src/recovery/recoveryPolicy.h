#pragma once

// What the editor and the command-line tool offer of the unsaved work that editors left behind,
// and the words they use for it. The front ends ask here and show the answer.

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "recovery/journalBase.h"
#include "recovery/journalReplay.h"
#include "recovery/journalSummary.h"

namespace tess::recovery {

// One journal as the user is told of it.
struct TJournalOffer {
  std::string path;
  std::optional<std::time_t> written;
  TJournalSummary summary;
  TBaseState base = TBaseState::Same;
  // Why its editor gave it up, when it did: the work after its last step is not in it.
  std::optional<std::string> stopped;

  [[nodiscard]] const TJournalHeader& header() const noexcept { return summary.read.header; }
  [[nodiscard]] bool readable() const noexcept { return !summary.read.refused(); }
};

// The orphaned journals in `folder` (see orphanedJournals), the latest work first.
[[nodiscard]] std::vector<std::string> journalsToOffer(const std::string& folder);

// Reads what `journal` holds and whether its file is still there, without decoding a pixel. The
// steps are checked against the file when it is the one the work was done on.
[[nodiscard]] TJournalOffer describeJournal(const std::string& journal);

// `text` with every control character written as \xNN, for names that come from a file.
[[nodiscard]] std::string printable(const std::string& text);
// The file a journal's work was done on, for the user: its path, or "a new file".
[[nodiscard]] std::string fileWording(const TJournalHeader& header);
// The moment to the minute in local time ("2026-12-13 15:38"), or "an unknown time".
[[nodiscard]] std::string minuteWording(const std::optional<std::time_t>& moment);
// "3 steps, the last Clear 2 sprites"; "no steps".
[[nodiscard]] std::string workWording(const TJournalSummary& summary);

// "Unsaved work from DATE on FILE was found: 3 steps, the last Clear 2 sprites. Recover it?"
[[nodiscard]] std::string offerQuestion(const TJournalOffer& offer);
// "Delete the unsaved work of DATE on FILE? It cannot be recovered afterwards."
[[nodiscard]] std::string discardQuestion(const TJournalOffer& offer);
// "FILE has changed since the unsaved work was done, so the work cannot be replayed on it." (or
// "cannot be found"); empty when the file is the one.
[[nodiscard]] std::string baseWording(const TJournalOffer& offer);
// "Recovered N steps; the rest of the unsaved work could not be recovered." and what goes into
// its details: why, and where the journal is kept. Empty when nothing was left behind.
struct TRecoveryReport {
  std::string summary;
  std::string details;
};
[[nodiscard]] TRecoveryReport replayReport(const TJournalOffer& offer, const TReplayResult& result,
                                           const std::string& keptAt);

// What becomes of a journal once its work was replayed: deleted when everything it holds was
// replayed, otherwise kept aside so that the user or a later version can still get at it. The
// kept journal's path, or empty when it was deleted (or could not be kept; `why` says so).
[[nodiscard]] std::string settleJournal(const std::string& journal, bool everythingReplayed,
                                        std::string& why);

}  // namespace tess::recovery
