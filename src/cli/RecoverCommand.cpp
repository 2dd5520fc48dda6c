#include <algorithm>
#include <array>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli/CliActions.h"
#include "cli/Commands.h"
#include "cli/SpriteIo.h"
#include "core/journalBase.h"
#include "core/recoverySteps.h"
#include "core/saveRules.h"
#include "core/spriteDocument.h"
#include "core/wording.h"
#include "platform/platform.h"
#include "recovery/journalFolder.h"

namespace tess::cli {

namespace {

namespace fs = std::filesystem;
namespace rec = recovery;

// What `recover list` tells of one journal.
struct TJournalSummary {
  std::string path;
  std::optional<std::time_t> written;
  // The header, and where the journal's records stopped when it was read through.
  rec::TJournalReadResult read;
  std::size_t steps = 0;
  TBaseState base = TBaseState::Same;
};

std::optional<std::time_t> writtenAt(const std::string& path) {
  std::error_code error;
  const auto time = fs::last_write_time(platform::pathFromUtf8(path), error);
  if (error) return std::nullopt;
  return std::chrono::system_clock::to_time_t(
      std::chrono::time_point_cast<std::chrono::system_clock::duration>(
          std::chrono::file_clock::to_sys(time)));
}

// The editor's offer names the moment in local time to the minute; JSON gives it exactly, in UTC.
std::string localTimeText(std::time_t time) {
  const std::tm* const local = std::localtime(&time);
  std::array<char, 32> text{};
  if (local == nullptr || std::strftime(text.data(), text.size(), "%Y-%m-%d %H:%M", local) == 0) {
    return "unknown";
  }
  return text.data();
}

nlohmann::ordered_json utcTimeJson(std::time_t time) {
  const std::tm* const utc = std::gmtime(&time);
  std::array<char, 32> text{};
  if (utc == nullptr || std::strftime(text.data(), text.size(), "%Y-%m-%dT%H:%M:%SZ", utc) == 0) {
    return nullptr;
  }
  return text.data();
}

bool endsWith(const std::string& text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(),
                                                      suffix.data(), suffix.size()) == 0;
}

TJournalSummary summarize(const std::string& journal) {
  TJournalSummary summary;
  summary.path = journal;
  summary.written = writtenAt(journal);
  // Every step is decoded, so that a record that holds no step counts as damaged here as it
  // would on replay.
  const TReplayResult replay =
      playJournal(journal, [](const rec::TJournalStep&, std::string&) { return true; });
  summary.read = replay.read;
  summary.read.reason = replay.stoppedBecause;
  summary.steps = replay.steps;
  if (!summary.read.refused()) summary.base = baseState(summary.read.header);
  return summary;
}

// A torn last record is what a crash leaves; any other early end means work that is lost.
bool damaged(const rec::TJournalReadResult& read) {
  return !read.complete() && !read.refused() && read.end != rec::TJournalEnd::Torn;
}

std::string endWord(const rec::TJournalReadResult& read) {
  if (read.refused()) return "unreadable";
  if (read.complete()) return "complete";
  return read.end == rec::TJournalEnd::Torn ? "torn" : "damaged";
}

std::string baseWord(const TJournalSummary& summary) {
  if (summary.read.header.basePath.empty()) return "none";
  switch (summary.base) {
    case TBaseState::Same:
      return "same";
    case TBaseState::Changed:
      return "changed";
    case TBaseState::Missing:
      return "missing";
  }
  return "missing";
}

nlohmann::ordered_json summaryJson(const TJournalSummary& summary) {
  const rec::TJournalReadResult& read = summary.read;
  const bool readable = !read.refused();
  const std::string& base = read.header.basePath;
  nlohmann::ordered_json json;
  json["journal"] = summary.path;
  json["written"] = summary.written ? utcTimeJson(*summary.written) : nullptr;
  json["file"] = readable && !base.empty() ? nlohmann::ordered_json(base) : nullptr;
  json["version"] = readable ? nlohmann::ordered_json(read.header.clientVersion) : nullptr;
  json["steps"] = summary.steps;
  json["end"] = endWord(read);
  // A reason only where work is lost.
  json["reason"] = read.refused() || damaged(read) ? nlohmann::ordered_json(read.reason) : nullptr;
  json["base"] = readable ? nlohmann::ordered_json(baseWord(summary)) : nullptr;
  return json;
}

void printSummary(const TCliContext& context, const TJournalSummary& summary) {
  const rec::TJournalReadResult& read = summary.read;
  context.print(summary.path);
  context.print("  written: " + (summary.written ? localTimeText(*summary.written) : "unknown"));
  if (read.refused()) {
    context.print("  unreadable: " + read.reason);
    return;
  }
  const std::string& base = read.header.basePath;
  context.print("  file: " + (base.empty() ? std::string("a new file") : base));
  context.print("  version: " + read.header.clientVersion);
  context.print("  steps: " + std::to_string(summary.steps));
  if (damaged(read)) {
    context.print("  end: damaged (" + read.reason + ")");
  } else {
    context.print("  end: " + endWord(read));
  }
  context.print("  base: " + baseWord(summary));
}

int runRecoverList(TCliContext& context, const std::vector<std::string>& operands) {
  if (!operands.empty()) {
    context.usageError("recover list takes no operands (name a folder with --folder)");
    return kExitTrouble;
  }
  const std::string folder = context.arguments().value("folder").value_or(rec::recoveryFolder());
  if (folder.empty()) {
    context.error({},
                  "this system names no folder for the editor's recovery journals; name one "
                  "with --folder");
    return kExitTrouble;
  }
  std::error_code error;
  const fs::file_status status = fs::status(platform::pathFromUtf8(folder), error);
  if (fs::exists(status) && !fs::is_directory(status)) {
    context.error(folder, "is not a folder");
    return kExitTrouble;
  }
  if (fs::exists(status)) {
    // Not to be taken for a folder without journals.
    const fs::directory_iterator entries(platform::pathFromUtf8(folder), error);
    if (error) {
      context.error(folder, "cannot read the folder: " + error.message());
      return kExitTrouble;
    }
  }
  // A folder that is not there yet holds no journals: the editor makes it with the first one.
  std::vector<TJournalSummary> summaries;
  for (const std::string& journal : rec::orphanedJournals(folder)) {
    summaries.push_back(summarize(journal));
  }
  // The latest work first, as the editor offers it.
  std::sort(summaries.begin(), summaries.end(),
            [](const TJournalSummary& a, const TJournalSummary& b) {
              const std::time_t left = a.written.value_or(0);
              const std::time_t right = b.written.value_or(0);
              return left != right ? left > right : a.path < b.path;
            });
  if (context.arguments().has("json")) {
    nlohmann::ordered_json json;
    json["folder"] = folder;
    json["journals"] = nlohmann::ordered_json::array();
    for (const TJournalSummary& summary : summaries)
      json["journals"].push_back(summaryJson(summary));
    context.printJson(json);
    return kExitOk;
  }
  if (summaries.empty()) {
    context.print("no unsaved work to recover in " + folder);
    return kExitOk;
  }
  for (std::size_t i = 0; i < summaries.size(); ++i) {
    if (i != 0) context.print("");
    printSummary(context, summaries[i]);
  }
  return kExitOk;
}

// Whether `out` is the file at `base`: the same file, or, when that is gone, the same name.
bool namesBase(const std::string& out, const std::string& base) {
  if (base.empty()) return false;
  if (sameFile(out, base)) return true;
  std::error_code error;
  const fs::path a = fs::absolute(platform::pathFromUtf8(out), error).lexically_normal();
  const fs::path b = fs::absolute(platform::pathFromUtf8(base), error).lexically_normal();
  return a == b;
}

// A name beside `base` for the recovered file, to suggest.
std::string recoveredName(const std::string& base) {
  fs::path path = platform::pathFromUtf8(base);
  const fs::path extension = path.extension();
  path.replace_extension();
  path += ".recovered";
  path += extension.empty() ? fs::path(".spr") : extension;
  return platform::utf8FromPath(path);
}

// Loads the file the journal was made on (or starts a new one) and replays every step onto it.
bool replayOntoBase(TCliContext& context, const std::string& journal,
                    const rec::TJournalHeader& header, const TVersionInfo& version,
                    TSpriteFile& file, TReplayResult& result) {
  const std::string& base = header.basePath;
  switch (baseState(header)) {
    case TBaseState::Same:
      break;
    case TBaseState::Changed:
      context.error(journal, base +
                                 " has changed since the unsaved work was done, so the work "
                                 "cannot be replayed on it; give --new-file to recover the "
                                 "sprites the work holds into a new file");
      return false;
    case TBaseState::Missing:
      context.error(journal, base +
                                 " cannot be found, so the unsaved work cannot be replayed on it; "
                                 "give --new-file to recover the sprites the work holds into a "
                                 "new file");
      return false;
  }
  if (base.empty()) {
    file.New();
    file.signature = version.spriteSignature;
  } else {
    TProgress progress("reading " + base, context.showProgress());
    file.onLoadSprite.push_back(TonLoadSprite(&progress, &TProgress::onSprite));
    context.host().takeMessage();
    const bool loaded = loadAs(file, base, layoutOf(version));
    removeListener(file.onLoadSprite, TonLoadSprite(&progress, &TProgress::onSprite));
    if (!loaded) {
      std::string message = file.errorString();
      if (message.empty()) message = context.host().takeMessage();
      context.error(base, message.empty() ? "cannot read the sprite file" : message);
      return false;
    }
  }
  TSpriteDocument document(file);
  TStepReplay replay(document);
  result = playJournal(journal, [&replay](const rec::TJournalStep& step, std::string& why) {
    return replay.apply(step, why);
  });
  return true;
}

// A new file of the journal's version holding every sprite the journal's steps hold.
void collectIntoNewFile(const std::string& journal, const TVersionInfo& version, TSpriteFile& file,
                        TReplayResult& result) {
  std::vector<std::unique_ptr<TSprite>> sprites = journalSprites(journal, result);
  file.New();
  file.signature = version.spriteSignature;
  TSpriteDocument document(file);
  document.appendSprites(sprites);
}

int runRecoverApply(TCliContext& context, const std::vector<std::string>& operands) {
  if (operands.size() != 2) {
    context.usageError("recover apply takes JOURNAL OUT");
    return kExitTrouble;
  }
  const std::string& journal = operands[0];
  const std::string& out = operands[1];
  const bool newFile = context.arguments().has("new-file");
  if (const std::string reason = unreadableReason(journal); !reason.empty()) {
    context.error(journal, reason);
    return kExitTrouble;
  }
  const rec::TJournalReadResult start = rec::readJournalHeader(journal);
  if (start.refused()) {
    context.error(journal, "is not a recovery journal this program can read: " + start.reason);
    return kExitTrouble;
  }
  const rec::TJournalHeader& header = start.header;
  if (namesBase(out, header.basePath)) {
    // The file the work was done on stays as it is, whatever happens here.
    context.error(out,
                  "is the file the unsaved work was done on, which recover never writes; "
                  "name another OUT, such as " +
                      recoveredName(header.basePath));
    return kExitTrouble;
  }
  if (sameFile(out, journal)) {
    context.error(out, "is the journal itself; name another OUT");
    return kExitTrouble;
  }
  std::string reason;
  if (!mayWrite(out, context.arguments().has("force"), reason)) {
    context.error(out, reason);
    return kExitTrouble;
  }

  const TVersionInfo version = journalVersion(header, context.versions());
  const TSprLayout layout = layoutOf(version);
  TSpriteFile file(context.host());
  TReplayResult result;
  if (newFile) {
    collectIntoNewFile(journal, version, file, result);
  } else if (!replayOntoBase(context, journal, header, version, file, result)) {
    return kExitTrouble;
  }
  if (result.read.refused()) {
    context.error(journal,
                  "is not a recovery journal this program can read: " + result.read.reason);
    return kExitTrouble;
  }
  // A torn last record is what the crash itself leaves; any other early end is work lost.
  const bool torn = result.read.end == rec::TJournalEnd::Torn;
  const std::string lost = torn ? std::string() : result.stoppedBecause;
  const std::size_t count = file.Sprites.size();
  if (count == 0) {
    // A sprite file cannot be written without sprites.
    std::string why = "the recovered work leaves no sprites to write";
    if (!lost.empty()) {
      why = "nothing could be recovered: " + lost;
    } else if (newFile) {
      why = "the unsaved work holds no sprites to recover";
    }
    context.error(journal, why);
    return kExitTrouble;
  }
  if (!countFits(layout.sprite32, count)) {
    context.error(journal, "the recovered file would have " + std::to_string(count) +
                               " sprites; version " + version.name +
                               " counts them in 16 bits and holds at most " +
                               std::to_string(kMaxSprites16));
    return kExitTrouble;
  }
  TProgress progress("writing " + out, context.showProgress());
  file.onLoadSprite.push_back(TonLoadSprite(&progress, &TProgress::onSprite));
  if (!saveAs(file, out, version.spriteSignature, layout, layout)) {
    context.error(out, writeFailureReason(out, file.errorString()));
    return kExitTrouble;
  }

  const std::string steps = counted(result.steps, "step");
  if (newFile) {
    context.print(out + ": " + counted(count, "sprite") + " recovered from " + steps +
                  " into a new file, written as " + version.name);
  } else {
    const std::string& base = header.basePath;
    context.print(out + ": " + steps + " replayed onto " +
                  (base.empty() ? std::string("a new file") : base) + ", " +
                  counted(count, "sprite") + " written as " + version.name);
  }
  if (torn) {
    context.note(journal, "the last step was cut short by the crash and is left out");
  } else if (!lost.empty()) {
    context.error(journal, "the rest of the unsaved work could not be recovered: " + lost);
    return kExitNegative;
  }
  return kExitOk;
}

// The first bytes of `path` are those every journal starts with, or the whole file is a start of
// them (a writer that ended before its header was written): a file that is surely a journal.
bool startsAsJournal(const std::string& path) {
  std::array<std::uint8_t, rec::kJournalMagic.size()> head{};
  std::size_t got = 0;
  try {
    platform::InputFile input(path);
    while (got < head.size()) {
      const std::size_t n = input.read(head.data() + got, head.size() - got);
      if (n == 0) break;
      got += n;
    }
  } catch (const platform::FileError&) {
    return false;
  }
  return std::equal(head.begin(), head.begin() + static_cast<std::ptrdiff_t>(got),
                    rec::kJournalMagic.begin());
}

int runRecoverDiscard(TCliContext& context, const std::vector<std::string>& operands) {
  if (operands.size() != 1) {
    context.usageError("recover discard takes one JOURNAL");
    return kExitTrouble;
  }
  const std::string& journal = operands[0];
  if (const std::string reason = unreadableReason(journal); !reason.empty()) {
    context.error(journal, reason);
    return kExitTrouble;
  }
  if (!endsWith(journal, rec::kJournalSuffix) || !startsAsJournal(journal)) {
    context.error(journal, "is not a recovery journal; nothing is deleted");
    return kExitTrouble;
  }
  if (rec::journalInUse(journal)) {
    context.error(journal, "is the journal of an editor still running (process " +
                               std::to_string(rec::journalOwner(journal)) +
                               "); nothing is deleted");
    return kExitTrouble;
  }
  std::error_code error;
  fs::remove(platform::pathFromUtf8(journal), error);
  if (error) {
    context.error(journal, "cannot delete the journal: " + error.message());
    return kExitTrouble;
  }
  fs::remove(platform::pathFromUtf8(rec::journalLockPath(journal)), error);
  context.print(journal + ": discarded");
  return kExitOk;
}

}  // namespace

int runRecover(TCliContext& context) {
  return runAction(context, "recover",
                   {{"list", runRecoverList, {"folder", "json"}},
                    {"apply", runRecoverApply, {"new-file", "force"}},
                    {"discard", runRecoverDiscard, {}}});
}

}  // namespace tess::cli
