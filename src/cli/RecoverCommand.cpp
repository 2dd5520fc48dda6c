/*
 * Implements the three recover subcommands, which runRecover dispatches through runAction along
 * with the options each one accepts. The list subcommand first gathers the journals the editor
 * would offer and then those kept aside. It describes each one and prints it either as a JSON
 * object or as an indented text block; endWord, baseWord and fitsFile decide which fields apply.
 * The apply subcommand reads the journal header and refuses an OUT that names the base file or the
 * journal itself. It then either replays the steps onto the base file or, with --new-file, gathers
 * the journal's sprites into a fresh file, and writes the result, paired with an object file when
 * the replay changed objects. The discard subcommand deletes a journal only when its name suffix
 * and first bytes look like a journal and no running editor owns it.
 */
#include <algorithm>
#include <array>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "cli/CliActions.h"
#include "cli/Commands.h"
#include "cli/SpriteIo.h"
#include "core/objectPair.h"
#include "core/saveRules.h"
#include "core/spriteDocument.h"
#include "core/spriteObjects.h"
#include "core/wording.h"
#include "platform/platform.h"
#include "recovery/journalFolder.h"
#include "recovery/recoveryPolicy.h"
#include "recovery/stepSprites.h"

namespace tess::cli {

namespace {

namespace fs = std::filesystem;
namespace rec = recovery;
using Json = nlohmann::ordered_json;

// Gives JSON null when there is no time or when gmtime or strftime fails, so the field is null
// rather than an empty string. The format yields 20 characters for a four-digit year, which fits
// the 32-byte buffer.
Json utcTimeJson(const std::optional<std::time_t>& time) {
  if (!time) return nullptr;
  // gmtime returns null for a time it cannot convert, which the next check turns into a null
  // result.
  const std::tm* const utc = std::gmtime(&*time);
  std::array<char, 32> text{};
  if (utc == nullptr || std::strftime(text.data(), text.size(), "%Y-%m-%dT%H:%M:%SZ", utc) == 0) {
    return nullptr;
  }
  return text.data();
}

// Compares only the last suffix.size() bytes. A text shorter than the suffix never ends with it,
// and that test also keeps the subtraction from wrapping below zero.
bool endsWith(const std::string& text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(),
                                                      suffix.data(), suffix.size()) == 0;
}

// Picks the word in order of severity: a refused read outranks damage, and damage outranks the
// torn or complete end. A damaged journal whose last record is also torn therefore reports
// damaged.
std::string endWord(const rec::TJournalOffer& offer) {
  const rec::TJournalSummary& summary = offer.summary;
  if (summary.read.refused()) return "unreadable";
  if (summary.damaged()) return "damaged";
  return summary.read.end == rec::TJournalEnd::Torn ? "torn" : "complete";
}

std::string baseWord(const rec::TJournalOffer& offer) {
  // An empty base path means the work began on a new file, so the word is none whatever offer.base
  // holds.
  if (offer.header().basePath.empty()) return "none";
  switch (offer.base) {
    case rec::TBaseState::Same:
      return "same";
    case rec::TBaseState::Changed:
      return "changed";
    case rec::TBaseState::Missing:
      return "missing";
  }
  // Reached only for a base value outside the three named cases.
  return "missing";
}

// Whether the steps fit the file they name: only known when that file is the one.
std::optional<bool> fitsFile(const rec::TJournalOffer& offer) {
  // Unknown for an unreadable journal and for any base state other than Same. This is why the JSON
  // gives null and the text prints no fits line in those cases.
  if (!offer.readable() || offer.base != rec::TBaseState::Same) return std::nullopt;
  return offer.summary.fits;
}

// Every key is assigned on every call, with null where a field does not apply, and ordered_json
// keeps insertion order. Consumers therefore see the same keys in the same order for each journal.
Json offerJson(const rec::TJournalOffer& offer, bool kept) {
  const bool readable = offer.readable();
  const rec::TJournalSummary& summary = offer.summary;
  const std::string& base = offer.header().basePath;
  Json json;
  json["journal"] = offer.path;
  json["written"] = utcTimeJson(offer.written);
  // Null both for an unreadable journal and for work begun on a new, unnamed file.
  json["file"] = readable && !base.empty() ? Json(base) : Json(nullptr);
  json["version"] = readable ? Json(offer.header().clientVersion) : Json(nullptr);
  json["steps"] = summary.steps;
  json["end"] = endWord(offer);
  // A reason only where work is lost.
  json["reason"] = !readable           ? Json(summary.read.reason)
                   : summary.damaged() ? Json(summary.damage)
                                       : Json(nullptr);
  json["base"] = readable ? Json(baseWord(offer)) : Json(nullptr);
  json["last"] = readable && summary.last ? Json(rec::describeStep(*summary.last)) : Json(nullptr);
  const std::optional<bool> fits = fitsFile(offer);
  json["fits"] = fits ? Json(*fits) : Json(nullptr);
  // Given only when fits is known and false, for example a base that is Same while summary.fits is
  // false.
  json["misfit"] = fits && !*fits ? Json(summary.misfit) : Json(nullptr);
  json["stopped"] = offer.stopped ? Json(*offer.stopped) : Json(nullptr);
  json["kept"] = kept;
  return json;
}

// Text counterpart of offerJson. An unreadable journal prints only its path, time and reason.
// Otherwise a line appears only for each field that applies, and damage is shown with its reason
// in place of the end word.
void printOffer(const TCliContext& context, const rec::TJournalOffer& offer, bool kept) {
  const rec::TJournalSummary& summary = offer.summary;
  context.print(rec::printable(offer.path) + (kept ? " (kept aside)" : ""));
  context.print("  written: " + (offer.written ? rec::minuteWording(offer.written) : "unknown"));
  if (!offer.readable()) {
    context.print("  unreadable: " + rec::printable(summary.read.reason));
    return;
  }
  context.print("  file: " + rec::fileWording(offer.header()));
  context.print("  version: " + rec::printable(offer.header().clientVersion));
  context.print("  steps: " + std::to_string(summary.steps));
  if (summary.last) context.print("  last: " + rec::describeStep(*summary.last));
  if (summary.damaged()) {
    context.print("  end: damaged (" + rec::printable(summary.damage) + ")");
  } else {
    context.print("  end: " + endWord(offer));
  }
  // A journal with a stopped reason is labelled as given up, with the note that work after its
  // last recorded step is absent.
  if (offer.stopped) {
    context.print("  given up: " + rec::printable(*offer.stopped) +
                  "; the work after its last step is not in it");
  }
  context.print("  base: " + baseWord(offer));
  if (const std::optional<bool> fits = fitsFile(offer)) {
    context.print(*fits ? std::string("  fits: yes")
                        : "  fits: no (" + rec::printable(summary.misfit) + ")");
  }
}

// Takes no operands. The folder comes from --folder or else from rec::recoveryFolder(), and an
// empty folder from either source is refused.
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
  // The error_code overload does not throw, so a path that is not there simply gives a status for
  // which exists is false.
  const fs::file_status status = fs::status(platform::pathFromUtf8(folder), error);
  if (fs::exists(status) && !fs::is_directory(status)) {
    context.error(folder, "is not a folder");
    return kExitTrouble;
  }
  if (fs::exists(status)) {
    // Not to be taken for a folder without journals.
    const fs::directory_iterator entries(platform::pathFromUtf8(folder), error);
    // The iterator is only a probe and is never advanced. A folder that cannot be opened is
    // reported here instead of being listed as holding nothing.
    if (error) {
      context.error(folder, "cannot read the folder: " + error.message());
      return kExitTrouble;
    }
  }
  // A folder that is not there yet holds no journals: the editor makes it with the first one.
  // The latest work first, as the editor offers it; then what was kept aside.
  std::vector<std::pair<rec::TJournalOffer, bool>> offers;
  // Each offered journal is paired with false and each kept one with true. That flag becomes the
  // kept field and the "(kept aside)" label, and the order of the two loops is the order printed.
  for (const std::string& journal : rec::journalsToOffer(folder)) {
    offers.emplace_back(rec::describeJournal(journal), false);
  }
  for (const std::string& journal : rec::keptJournals(folder)) {
    offers.emplace_back(rec::describeJournal(journal), true);
  }
  // The JSON form is printed even when there are no journals, as an empty array, while the text
  // form reports the empty case in a sentence.
  if (context.arguments().has("json")) {
    Json journals = Json::array();
    for (const auto& [offer, kept] : offers) journals.push_back(offerJson(offer, kept));
    Json json;
    json["folder"] = folder;
    json["journals"] = std::move(journals);
    context.printJson(json);
    return kExitOk;
  }
  if (offers.empty()) {
    context.print("no unsaved work to recover in " + folder);
    return kExitOk;
  }
  for (std::size_t i = 0; i < offers.size(); ++i) {
    // A blank line separates consecutive offers, with none before the first.
    if (i != 0) context.print("");
    printOffer(context, offers[i].first, offers[i].second);
  }
  return kExitOk;
}

// Whether `out` is the file at `base`: the same file, or, when that is gone, the same name.
bool namesBase(const std::string& out, const std::string& base) {
  // An empty base means the work had no file, so no OUT can name it.
  if (base.empty()) return false;
  if (sameFile(out, base)) return true;
  std::error_code error;
  // Fallback comparison of absolute, lexically normalized paths, so dir/./x.spr and dir/x.spr
  // compare equal. lexically_normal works on the text alone and follows no links.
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
  // For example, /w/ships.spr becomes /w/ships.recovered.spr. A base with no extension gets .spr,
  // so /w/ships also becomes /w/ships.recovered.spr.
  path += extension.empty() ? fs::path(".spr") : extension;
  return platform::utf8FromPath(path);
}

// Loads the file the journal was made on (or starts a new one) and replays every step onto it.
// What an import of objects in the replayed work left: the object file then open, if it changed.
struct TReplayedObjects {
  // Whether the replayed steps changed the objects, as reported by the replay.
  bool changed = false;
  // The object file left by the replay. Objects are written only when this is present and changed
  // is also true.
  std::optional<rec::TStepObjects> objects;
};

// Refuses a base that Changed or is Missing, with advice to use --new-file. Otherwise it loads the
// base, or starts a new file with the version's signature when there is no base path, and replays
// the journal through a document wrapping that file. Returns false only for those refusals and a
// failed load. A journal body the replay cannot read still returns true, leaving the caller to
// check result.read.
bool replayOntoBase(TCliContext& context, const rec::TJournalOffer& offer,
                    const TVersionInfo& version, TSpriteFile& file, rec::TReplayResult& result,
                    TReplayedObjects& replayed) {
  const std::string& journal = offer.path;
  const std::string& base = offer.header().basePath;
  switch (offer.base) {
    case rec::TBaseState::Same:
      break;
    case rec::TBaseState::Changed:
      context.error(journal, base +
                                 " has changed since the unsaved work was done, so the work "
                                 "cannot be replayed on it; give --new-file to recover the "
                                 "sprites the work holds into a new file");
      return false;
    case rec::TBaseState::Missing:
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
    // The listener points at progress, which lives only in this block, so it is removed straight
    // after the load.
    file.onLoadSprite.push_back(TonLoadSprite(&progress, &TProgress::onSprite));
    // Called before the load so that a takeMessage after a failure returns what this load left
    // rather than an older message.
    context.host().takeMessage();
    const bool loaded = loadAs(file, base, layoutOf(version));
    removeListener(file.onLoadSprite, TonLoadSprite(&progress, &TProgress::onSprite));
    if (!loaded) {
      // The file's own error is preferred, then the host's message, then a generic line.
      std::string message = file.errorString();
      if (message.empty()) message = context.host().takeMessage();
      context.error(base, message.empty() ? "cannot read the sprite file" : message);
      return false;
    }
  }
  // document and replay are locals, so everything the caller needs is copied into result and
  // replayed before returning.
  TSpriteDocument document(file);
  rec::TDocumentReplay replay(document);
  result = rec::replayJournal(journal, replay);
  replayed.changed = replay.objectsChanged();
  replayed.objects = replay.objects();
  return true;
}

// A new file of the journal's version holding every sprite the journal's steps hold.
void collectIntoNewFile(const std::string& journal, const TVersionInfo& version, TSpriteFile& file,
                        rec::TReplayResult& result) {
  // No base is read. journalSprites takes result by reference and returns the sprites, which are
  // appended in that order to an emptied file carrying the version's signature.
  std::vector<std::unique_ptr<TSprite>> sprites = rec::journalSprites(journal, result);
  file.New();
  file.signature = version.spriteSignature;
  TSpriteDocument document(file);
  document.appendSprites(sprites);
}

// Checks that need only the journal and OUT run before any replay, checks on the recovered sprites
// run after it, and OUT is written last, only with a non-empty, fitting sprite set. Exit is Ok on
// full recovery or a torn end, Negative when OUT was written but later work was lost, and Trouble
// otherwise.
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
  // Writing over the journal would destroy the record of the work being recovered.
  if (sameFile(out, journal)) {
    context.error(out, "is the journal itself; name another OUT");
    return kExitTrouble;
  }
  std::string reason;
  // --force goes to mayWrite. reason carries its refusal and is reused by the later checks.
  if (!mayWrite(out, context.arguments().has("force"), reason)) {
    context.error(out, reason);
    return kExitTrouble;
  }

  // The version comes from the journal header, matched against the known versions. Its layout
  // governs both reading the base and writing OUT.
  const TVersionInfo version = rec::journalVersion(header, context.versions());
  const TSprLayout layout = layoutOf(version);
  TSpriteFile file(context.host());
  rec::TReplayResult result;
  TReplayedObjects replayed;
  if (newFile) {
    collectIntoNewFile(journal, version, file, result);
  } else {
    // Read through first without making a sprite: a file the version cannot hold is refused
    // before memory is spent on it.
    const rec::TJournalOffer offer = rec::describeJournal(journal);
    // The early check runs only when the replay will go onto an unchanged base, since
    // replayOntoBase refuses the other cases anyway. The count is checked again after the replay
    // on the actual sprites.
    if (offer.readable() && offer.base == rec::TBaseState::Same &&
        !countFits(layout.sprite32, offer.summary.finalCount)) {
      context.error(journal, "the recovered file would have " +
                                 std::to_string(offer.summary.finalCount) + " sprites; version " +
                                 version.name + " counts them in 16 bits and holds at most " +
                                 std::to_string(kMaxSprites16));
      return kExitTrouble;
    }
    if (!replayOntoBase(context, offer, version, file, result, replayed)) return kExitTrouble;
  }
  // Both paths reach this check, so a journal whose header read but whose body was refused still
  // fails before anything is written.
  if (result.read.refused()) {
    context.error(journal,
                  "is not a recovery journal this program can read: " + result.read.reason);
    return kExitTrouble;
  }
  // A torn last record is what the crash itself leaves; any other early end is work lost.
  const bool torn = result.read.end == rec::TJournalEnd::Torn;
  // Empty when the only early end was a torn final record; otherwise it holds the reason the
  // replay stopped.
  const std::string lost = torn ? std::string() : result.stoppedBecause;
  const std::size_t count = file.Sprites.size();
  if (count == 0) {
    // A sprite file cannot be written without sprites.
    std::string why = "the recovered work leaves no sprites to write";
    // Lost work explains an empty result best, then an empty --new-file collection, then the
    // generic line.
    if (!lost.empty()) {
      why = "nothing could be recovered: " + lost;
    } else if (newFile) {
      why = "the unsaved work holds no sprites to recover";
    }
    context.error(journal, why);
    return kExitTrouble;
  }
  // Checked on the actual sprites, which also covers --new-file and the base cases the early check
  // skipped.
  if (!countFits(layout.sprite32, count)) {
    context.error(journal, "the recovered file would have " + std::to_string(count) +
                               " sprites; version " + version.name +
                               " counts them in 16 bits and holds at most " +
                               std::to_string(kMaxSprites16));
    return kExitTrouble;
  }
  // Objects the work imported go with the sprites they draw: both files are written as one pair.
  const bool withObjects = replayed.changed && replayed.objects.has_value();
  const std::string outObjects = withObjects ? objectFileFor(out) : std::string();
  objects::TObjectFile objectFile;
  if (withObjects) {
    // The object file open during the work gets the same protection as the sprite base. namesBase
    // is tested first and does not touch reason, so when it alone refuses, an empty reason selects
    // the object-file wording.
    if (namesBase(outObjects, replayed.objects->path) ||
        !mayWrite(outObjects, context.arguments().has("force"), reason)) {
      context.error(outObjects, reason.empty() ? "is the object file the unsaved work was done "
                                                 "on, which recover never writes; name another OUT"
                                               : reason);
      return kExitTrouble;
    }
    // The objects are read before anything is written, so a failure here leaves OUT unwritten.
    if (!rec::objectsOfStep(*replayed.objects, objectFile, reason)) {
      context.error(journal, "the imported objects do not read: " + reason);
      return kExitTrouble;
    }
  }
  TProgress progress("writing " + out, context.showProgress());
  file.onLoadSprite.push_back(TonLoadSprite(&progress, &TProgress::onSprite));
  if (withObjects) {
    // With objects, both files go through savePair; otherwise saveAs writes the sprite file alone,
    // with layout as both the write and the read layout.
    if (!savePair(file, out, version.spriteSignature, layout, savedAlphaFor(layout.alpha),
                  objectFile, outObjects, reason)) {
      context.error(out, writeFailureReason(out, reason));
      return kExitTrouble;
    }
  } else if (!saveAs(file, out, version.spriteSignature, layout, layout)) {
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
  if (withObjects) {
    context.print(outObjects + ": " + countOf(objectFile.size(), "object") +
                  " as the recovered work left them");
  }
  // A torn end only adds a note and still exits Ok. Lost work after a successful write exits
  // Negative, so a partial recovery can be told from a full one.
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
    // read may return fewer bytes than asked for, so the loop continues until the magic's length
    // is read or a read returns zero.
    while (got < head.size()) {
      const std::size_t n = input.read(head.data() + got, head.size() - got);
      if (n == 0) break;
      got += n;
    }
  } catch (const platform::FileError&) {
    // A file that cannot be opened or read is treated as not a journal.
    return false;
  }
  // Only the bytes read are compared. A file shorter than the magic matches when its bytes are a
  // prefix of it, and an empty file compares an empty range and so matches.
  return std::equal(head.begin(), head.begin() + static_cast<std::ptrdiff_t>(got),
                    rec::kJournalMagic.begin());
}

// Deletion needs a journal-suffixed name, plain or kept, matching first bytes, and no running
// editor owning the journal. Any failed condition deletes nothing.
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
  // A kept journal's name ends with the kept suffix placed after the journal suffix.
  const std::string kept = std::string(rec::kJournalSuffix) + std::string(rec::kKeptJournalSuffix);
  if ((!endsWith(journal, rec::kJournalSuffix) && !endsWith(journal, kept)) ||
      !startsAsJournal(journal)) {
    context.error(journal, "is not a recovery journal; nothing is deleted");
    return kExitTrouble;
  }
  if (rec::journalInUse(journal)) {
    context.error(journal, "is the journal of an editor still running (process " +
                               std::to_string(rec::journalOwner(journal)) +
                               "); nothing is deleted");
    return kExitTrouble;
  }
  std::string why;
  if (!rec::removeJournal(journal, why)) {
    context.error(journal, "cannot delete the journal: " + why);
    return kExitTrouble;
  }
  context.print(journal + ": discarded");
  return kExitOk;
}

}  // namespace

int runRecover(TCliContext& context) {
  // Each entry gives a subcommand name, its handler and the options that subcommand accepts.
  return runAction(context, "recover",
                   {{"list", runRecoverList, {"folder", "json"}},
                    {"apply", runRecoverApply, {"new-file", "force"}},
                    {"discard", runRecoverDiscard, {}}});
}

}  // namespace tess::cli
