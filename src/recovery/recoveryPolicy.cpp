/*
 * Turns journals left in a folder into what the front ends show. journalsToOffer lists them newest
 * first, and describeJournal reads one journal's header, file state and step summary into a
 * TJournalOffer. The wording functions build sentences from an offer, a replay result or a time.
 * settleJournal then deletes a replayed journal or keeps it aside.
 */
#include "recovery/recoveryPolicy.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <system_error>

#include "platform/platform.h"
#include "recovery/journalFolder.h"

namespace tess::recovery {

namespace {

// The file clock's time is converted to system_clock and then to time_t; any filesystem error
// gives no time at all.
std::optional<std::time_t> writtenAt(const std::string& path) {
  std::error_code error;
  const auto time = std::filesystem::last_write_time(platform::pathFromUtf8(path), error);
  if (error) return std::nullopt;
  return std::chrono::system_clock::to_time_t(
      std::chrono::time_point_cast<std::chrono::system_clock::duration>(
          std::chrono::file_clock::to_sys(time)));
}

std::string stepsWording(std::size_t steps) {
  return std::to_string(steps) + (steps == 1 ? " step" : " steps");
}

}  // namespace

std::vector<std::string> journalsToOffer(const std::string& folder) {
  std::vector<std::pair<std::time_t, std::string>> found;
  for (std::string& journal : orphanedJournals(folder)) {
    // A journal whose time cannot be read counts as 0, which sorts it after those written later.
    found.emplace_back(writtenAt(journal).value_or(0), std::move(journal));
  }
  std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
    // Newest first; equal times fall back to ascending path, so the order does not depend on the
    // folder listing.
    return a.first != b.first ? a.first > b.first : a.second < b.second;
  });
  std::vector<std::string> journals;
  journals.reserve(found.size());
  for (auto& entry : found) journals.push_back(std::move(entry.second));
  return journals;
}

TJournalOffer describeJournal(const std::string& journal) {
  TJournalOffer offer;
  offer.path = journal;
  offer.written = writtenAt(journal);
  const TJournalReadResult start = readJournalHeader(journal);
  // A refused header gives an offer holding only its read result, so readable() is false and
  // nothing more is read.
  if (start.refused()) {
    offer.summary.read = start;
    return offer;
  }
  std::optional<std::uint64_t> baseCount;
  if (start.header.basePath.empty()) {
    // A journal on a new file starts from no sprites, so the dry run counts from 0.
    baseCount = 0;
  } else {
    // The file's table is read once, for whether it is the one and how many sprites it has.
    const TSprIdentity now = sprIdentity(start.header.basePath, start.header.sprite32);
    offer.base = baseState(start.header, now);
    // Only an unchanged file gives a count. For a changed or missing file the summary runs without
    // a dry run, so fits stays true and both counts stay 0.
    if (offer.base == TBaseState::Same) baseCount = now.count;
  }
  offer.summary = summarizeJournal(journal, baseCount);
  offer.stopped = journalStopReason(journal);
  return offer;
}

std::string printable(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // Bytes of 0x80 and above pass unchanged, so UTF-8 names keep their characters. Example: a
    // line feed becomes "\x0A".
    if (byte < 0x20 || byte == 0x7F) {
      static constexpr std::array<char, 16> kHex = {'0', '1', '2', '3', '4', '5', '6', '7',
                                                    '8', '9', 'A', 'B', 'C', 'D', 'E', 'F'};
      out += "\\x";
      out += kHex[byte >> 4];
      out += kHex[byte & 0xF];
    } else {
      out += c;
    }
  }
  return out;
}

std::string fileWording(const TJournalHeader& header) {
  return header.basePath.empty() ? std::string("a new file") : printable(header.basePath);
}

std::string minuteWording(const std::optional<std::time_t>& moment) {
  if (!moment) return "an unknown time";
  const std::tm* const local = std::localtime(&*moment);
  std::array<char, 32> text{};
  // The 32-byte buffer holds the 16 characters of the format plus its terminator.
  if (local == nullptr || std::strftime(text.data(), text.size(), "%Y-%m-%d %H:%M", local) == 0) {
    return "an unknown time";
  }
  return text.data();
}

std::string workWording(const TJournalSummary& summary) {
  if (summary.steps == 0 || !summary.last) return "no steps";
  return stepsWording(summary.steps) + ", the last " + describeStep(*summary.last);
}

std::string offerQuestion(const TJournalOffer& offer) {
  return "Unsaved work from " + minuteWording(offer.written) + " on " +
         fileWording(offer.header()) + " was found: " + workWording(offer.summary) +
         ". Recover it?";
}

std::string discardQuestion(const TJournalOffer& offer) {
  return "Delete the unsaved work of " + minuteWording(offer.written) + " on " +
         fileWording(offer.header()) + "? It cannot be recovered afterwards.";
}

std::string baseWording(const TJournalOffer& offer) {
  const std::string file = fileWording(offer.header());
  switch (offer.base) {
    case TBaseState::Same:
      return {};
    case TBaseState::Changed:
      return file +
             " has changed since the unsaved work was done, so the work cannot be replayed on it.";
    case TBaseState::Missing:
      return file + " cannot be found, so the unsaved work cannot be replayed on it.";
  }
  return {};
}

TRecoveryReport replayReport(const TJournalOffer& offer, const TReplayResult& result,
                             const std::string& keptAt) {
  TRecoveryReport report;
  std::string why;
  // A torn last record counts as whole, so its stoppedBecause text is not reported; the editor's
  // stop reason is used only when the replay was whole.
  if (!result.whole()) {
    why = result.stoppedBecause;
  } else if (offer.stopped) {
    why = "the editor stopped keeping the work after step " + std::to_string(result.steps) + ": " +
          printable(*offer.stopped);
  }
  // With no reason, nothing was left behind, and both texts stay empty.
  if (why.empty()) return report;
  report.summary = "Recovered " + stepsWording(result.steps) +
                   "; the rest of the unsaved work could not be recovered.";
  report.details = why;
  if (!keptAt.empty()) report.details += "\nThe journal is kept at " + keptAt + ".";
  return report;
}

std::string settleJournal(const std::string& journal, bool everythingReplayed, std::string& why) {
  // The removal's result is not acted on; the empty return tells the caller that no journal was
  // kept aside.
  if (everythingReplayed) {
    (void)removeJournal(journal, why);
    return {};
  }
  return keepJournalAside(journal, why);
}

}  // namespace tess::recovery
