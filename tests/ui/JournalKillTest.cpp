// Editing killed at random moments, some of them in the middle of a write of its recovery
// journal: the journal left behind recovers exactly the steps it holds, holds every step its
// writer said was on the disk before the kill, and a save of what it recovers is byte for byte the
// save the editing would have made.
//
// The editing runs in a child process (journal_kill_child.cpp) of the editor's own history and
// journal; this process does the same steps again from the same seed (RandomEditing.h) to know
// what each recovery must give.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <limits>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "RandomEditing.h"
#include "core/saveRules.h"
#include "recovery/TJournal.h"
#include "recovery/journalBase.h"
#include "recovery/journalFolder.h"
#include "recovery/journalReplay.h"
#include "recovery/stepSprites.h"
#include "sprite/ChildProcess.h"
#include "sprite/SaveFixture.h"
#include "support/FakeHost.h"
#include "support/Sanitized.h"
#include "ui/commands/EditHistory.h"
#include "ui/commands/JournalReplay.h"

namespace tess {
namespace {

namespace rec = recovery;
using namespace tess::recovery;
using Clock = std::chrono::steady_clock;
using testing::ChildProcess;

// Under AddressSanitizer every step is several times slower; fewer rounds still kill everywhere.
const int kRounds = testing::kSanitized ? 12 : 50;
// Every second round is stopped inside a write of the journal.
constexpr int kMidWriteEvery = 2;
// Every fifth round is also recovered the way the editor recovers, into its own history.
constexpr int kEditorReplayEvery = 5;
constexpr std::int32_t kBaseCount = 1500;
constexpr std::uint64_t kBaseSeed = 41;
// A stop inside a write that the journal never grows to is given up on after this.
constexpr auto kLongestWaitForTheStop = std::chrono::seconds(5);
constexpr int kStartTimeoutMs = 30000;

// One step as the child reported it, and when that reached this process.
struct Reported {
  std::uint64_t step = 0;
  // The journal the work was in after the step; "-" for none.
  std::string journal;
  // How many steps of that journal its writer had said were on the disk.
  std::uint64_t durable = 0;
  Clock::time_point at;
};

// A round's editing up to its kill.
struct KilledEditing {
  std::vector<Reported> steps;
  // Stopped inside a write of the journal, which then held `stoppedAt` bytes.
  bool stopped = false;
  long long stoppedAt = -1;
  // When it last did anything: the kill, or the stop before it.
  Clock::time_point frozenAt;
  // What went wrong apart from the kill: lines it should not have said, an end of its own.
  std::vector<std::string> troubles;
};

// The child's output, line by line, each line taken as soon as it arrives.
class LineReader {
 public:
  explicit LineReader(ChildProcess& child) : FChild(child) {}

  // The next whole line, or nothing once `deadline` passes or the output ends (ended()).
  std::optional<std::string> next(Clock::time_point deadline) {
    for (;;) {
      if (std::optional<std::string> line = takeLine()) return line;
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
      if (left.count() <= 0) return std::nullopt;
      const char byte = FChild.readByte(static_cast<int>(left.count()));
      if (byte == '\0') {
        FEnded = Clock::now() < deadline;
        return std::nullopt;
      }
      FPending += byte;
    }
  }

  // The whole lines the child wrote before it ended; a line cut off by the kill is no line.
  std::vector<std::string> rest() {
    FPending += FChild.readAll();
    std::vector<std::string> lines;
    while (std::optional<std::string> line = takeLine()) lines.push_back(std::move(*line));
    return lines;
  }

  bool ended() const noexcept { return FEnded; }

 private:
  std::optional<std::string> takeLine() {
    const std::size_t end = FPending.find('\n');
    if (end == std::string::npos) return std::nullopt;
    std::string line = FPending.substr(0, end);
    FPending.erase(0, end + 1);
    return line;
  }

  ChildProcess& FChild;
  std::string FPending;
  bool FEnded = false;
};

// Adds a line of the child to `editing`: a step, the stop, or trouble.
void takeLine(const std::string& line, Clock::time_point at, KilledEditing& editing) {
  if (line.rfind("step ", 0) == 0) {
    const std::size_t space = line.find(' ', 5);
    const std::size_t last = line.rfind(' ');
    if (space != std::string::npos && last > space) {
      editing.steps.push_back({std::stoull(line.substr(5, space - 5)),
                               line.substr(space + 1, last - space - 1),
                               std::stoull(line.substr(last + 1)), at});
      return;
    }
  } else if (line.rfind("stopped ", 0) == 0) {
    editing.stopped = true;
    editing.stoppedAt = std::stoll(line.substr(8));
    return;
  }
  editing.troubles.push_back("the child said \"" + line + "\"");
}

// Runs the child on `base` with its journal in `folder` for `runFor` or until it stops inside a
// write of the journal at `stopAt` bytes (0: never), and kills it.
KilledEditing editAndKill(const std::string& base, const std::string& folder, std::uint64_t seed,
                          long long stopAt, Clock::duration runFor) {
  KilledEditing editing;
  ChildProcess child(
      {TESS_JOURNAL_KILL_CHILD, base, folder, std::to_string(seed), std::to_string(stopAt)});
  LineReader lines(child);
  const std::optional<std::string> ready =
      lines.next(Clock::now() + std::chrono::milliseconds(kStartTimeoutMs));
  if (ready != "ready") {
    editing.troubles.push_back("the child did not start: \"" + ready.value_or("") + "\"");
    return editing;
  }
  const auto deadline = Clock::now() + runFor;
  while (std::optional<std::string> line = lines.next(deadline)) {
    takeLine(*line, Clock::now(), editing);
    if (editing.stopped) break;
  }
  editing.frozenAt = Clock::now();
  if (lines.ended()) editing.troubles.push_back("the child ended before the kill");
  if (editing.stopped && !testing::waitUntilStopped(child.pid(), std::chrono::seconds(30))) {
    editing.troubles.push_back("the child said it stopped, and did not");
  }
  child.kill();
  const int status = child.wait();
  if (!WIFSIGNALED(status) || WTERMSIG(status) != SIGKILL) {
    editing.troubles.push_back("the child was not ended by the kill");
  }
  // Steps it wrote just before the kill, which count as done at the kill.
  for (const std::string& line : lines.rest()) takeLine(line, editing.frozenAt, editing);
  return editing;
}

// The editing done again in this process: the base file opened, with a history of its own.
class RedoneEditing {
 public:
  RedoneEditing(const std::string& base, std::uint64_t seed) : FEditing(FHistory, FDocument, seed) {
    if (!FFile.load(base, layoutOf(testing::editingVersion()))) {
      throw std::runtime_error("cannot open " + base + ": " + FFile.errorString());
    }
    FHistory.follow(FFile);
  }

  void step() { static_cast<void>(FEditing.step()); }
  bool clean() const { return FHistory.isClean(); }
  TSpriteFile& file() noexcept { return FFile; }

 private:
  testing::FakeHost FHost;
  TSpriteFile FFile{FHost};
  TSpriteDocument FDocument{FFile};
  TEditHistory FHistory;
  testing::TRandomEditing FEditing;
};

// The first difference between the sprites of two files: count, IDs, empty flags and every
// pixel, a hidden image of an empty sprite too.
::testing::AssertionResult sameSprites(const TSpriteFile& actual, const TSpriteFile& expected) {
  if (actual.Sprites.size() != expected.Sprites.size()) {
    return ::testing::AssertionFailure()
           << actual.Sprites.size() << " sprites instead of " << expected.Sprites.size();
  }
  for (std::size_t i = 0; i < actual.Sprites.size(); ++i) {
    const TSprite& a = *actual.Sprites[i];
    const TSprite& e = *expected.Sprites[i];
    const auto id = static_cast<std::int32_t>(i + 1);
    if (a.ID() != id || e.ID() != id) {
      return ::testing::AssertionFailure()
             << "sprite " << id << " has ID " << a.ID() << " instead of " << e.ID();
    }
    if (a.isDUmmy != e.isDUmmy) {
      return ::testing::AssertionFailure()
             << "sprite " << id << (a.isDUmmy ? " is" : " is not") << " empty";
    }
    if (a.hasImage() != e.hasImage()) {
      return ::testing::AssertionFailure()
             << "sprite " << id << (a.hasImage() ? " has" : " has no") << " image";
    }
    if (!a.hasImage()) continue;
    const auto aImage = a.image();
    const auto eImage = e.image();
    if (aImage->Width() != eImage->Width() || aImage->Height() != eImage->Height() ||
        std::memcmp(aImage->FBits(), eImage->FBits(), aImage->pixelCount() * sizeof(TColor32)) !=
            0) {
      return ::testing::AssertionFailure() << "sprite " << id << " has other pixels";
    }
  }
  return ::testing::AssertionSuccess();
}

// What a save of `file` writes, as the editor saves a file of the editing's version.
std::vector<unsigned char> savedBytes(TSpriteFile& file, const std::filesystem::path& path) {
  const TVersionInfo version = testing::editingVersion();
  if (!file.save(path.string(), version.spriteSignature, layoutOf(version),
                 savedAlphaFor(version.alpha))) {
    throw std::runtime_error("cannot save " + path.string() + ": " + file.errorString());
  }
  return testing::readBytes(path);
}

// Whether two saves are the same, and where they first differ when not.
::testing::AssertionResult sameBytes(const std::vector<unsigned char>& actual,
                                     const std::vector<unsigned char>& expected) {
  const auto [a, e] = std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end());
  if (a == actual.end() && e == expected.end()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << actual.size() << " bytes instead of " << expected.size()
                                       << ", the first difference at byte " << (a - actual.begin());
}

std::vector<std::string> journalsIn(const std::filesystem::path& folder) {
  std::vector<std::string> journals;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    if (entry.path().extension() == rec::kJournalSuffix) journals.push_back(entry.path().string());
  }
  return journals;
}

// The bytes of a journal's start for `header`: a journal shorter than this was cut off before it
// held a step.
std::size_t startBytes(const rec::TJournalHeader& header) {
  std::vector<std::uint8_t> bytes;
  std::string why;
  if (!rec::encodeJournalStart(header, bytes, why)) throw std::runtime_error(why);
  return bytes.size();
}

// Whether the work is at the file's state after each step, from none up to `last`.
std::vector<bool> cleanAfterEachStep(const std::string& base, std::uint64_t seed,
                                     std::uint64_t last) {
  RedoneEditing redone(base, seed);
  std::vector<bool> clean{redone.clean()};
  for (std::uint64_t step = 1; step <= last; ++step) {
    redone.step();
    clean.push_back(redone.clean());
  }
  return clean;
}

// There is a journal exactly while the work is away from the file's state, and a fresh one each
// time the work leaves it.
::testing::AssertionResult journalFollowsTheWork(const std::vector<Reported>& steps,
                                                 const std::vector<bool>& clean) {
  std::set<std::string> started;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const Reported& step = steps[i];
    if ((step.journal == "-") != clean[step.step]) {
      return ::testing::AssertionFailure()
             << "after step " << step.step << " the journal is \"" << step.journal
             << "\" with the work " << (clean[step.step] ? "at" : "away from")
             << " the file's state";
    }
    if (clean[step.step]) continue;
    if (clean[step.step - 1] ? !started.insert(step.journal).second
                             : step.journal != steps[i - 1].journal) {
      return ::testing::AssertionFailure()
             << "step " << step.step << " is in journal " << step.journal << ", which "
             << (clean[step.step - 1] ? "was started before" : "is not the one before");
    }
  }
  return ::testing::AssertionSuccess();
}

// The step the journal called `name` begins with: one the child reported it after, or else the
// step the kill cut short, which can only have been the first of a fresh journal.
::testing::AssertionResult firstStepOf(const std::string& name, const std::vector<Reported>& steps,
                                       const std::vector<bool>& clean, std::uint64_t& first) {
  const auto in = [&](std::size_t i) { return steps[i].journal == name; };
  if (!steps.empty() && in(steps.size() - 1)) {
    std::size_t i = steps.size() - 1;
    while (i > 0 && in(i - 1)) --i;
    first = steps[i].step;
    return ::testing::AssertionSuccess();
  }
  for (std::size_t i = 0; i < steps.size(); ++i) {
    if (in(i)) {
      return ::testing::AssertionFailure()
             << "the journal of step " << steps[i].step << " was left behind";
    }
  }
  if (!clean[steps.size()]) {
    return ::testing::AssertionFailure() << "a journal no step was in: " << name;
  }
  first = steps.size() + 1;
  return ::testing::AssertionSuccess();
}

// The last step, up to the one the kill cut short, after which the work was at the file's state.
std::uint64_t lastAtTheFile(const std::vector<bool>& clean) {
  std::uint64_t step = clean.size() - 1;
  while (!clean[step]) --step;
  return step;
}

// The last step that the journal called `name`, which begins with step `first`, had on the
// disk by its writer's word before the kill; 0 for none.
std::uint64_t lastDurableStep(const KilledEditing& killed, const std::string& name,
                              std::uint64_t first) {
  std::uint64_t durable = 0;
  for (const Reported& step : killed.steps) {
    if (step.journal == name && step.durable > 0) durable = first - 1 + step.durable;
  }
  return durable;
}

// Where a journal's replay ended, and why when it is not whole.
::testing::AssertionResult endsWhereAKillLeavesIt(const TReplayResult& result,
                                                  const std::string& journal,
                                                  const rec::TJournalHeader& header) {
  switch (result.read.end) {
    case rec::TJournalEnd::Refused:
      // Only a journal cut off before its start was whole, which holds no step.
      if (std::filesystem::file_size(journal) < startBytes(header)) {
        return ::testing::AssertionSuccess();
      }
      return ::testing::AssertionFailure() << "a whole journal was refused: " << result.read.reason;
    case rec::TJournalEnd::Complete:
    case rec::TJournalEnd::Torn:
      if (result.read.header == header) return ::testing::AssertionSuccess();
      return ::testing::AssertionFailure() << "the journal names another file";
    default:
      return ::testing::AssertionFailure() << "the replay stopped: " << result.stoppedBecause;
  }
}

struct Totals {
  int rounds = 0;
  int midWrite = 0;
  int stopNeverReached = 0;
  int cutBeforeAStep = 0;
  int withoutJournal = 0;
  int withOldSteps = 0;
  int editorReplays = 0;
  std::uint64_t stepsDone = 0;
  std::uint64_t stepsRecovered = 0;
  int torn = 0;
  std::uint64_t fewestRecovered = std::numeric_limits<std::uint64_t>::max();
  std::uint64_t mostRecovered = 0;
};

class JournalKill : public ::testing::Test {
 protected:
  void SetUp() override {
    TSpriteFile made(FHost);
    testing::fillBaseSprites(made, kBaseCount, kBaseSeed);
    static_cast<void>(savedBytes(made, FDir / "made.spr"));
    // The base as the editor saves it once opened: a sprite whose pixels are all transparent
    // comes back from a file as an empty one, and is saved so from then on.
    const auto opened = openBase(FDir.file("made.spr"));
    FBaseBytes = savedBytes(*opened, FDir / "base.spr");
    FBase = FDir.file("base.spr");
    ASSERT_TRUE(sameBytes(savedBytes(*openBase(FBase), FDir / "resaved.spr"), FBaseBytes))
        << "the base file is not saved again as it is";
    FHeader = journalBaseFor(FBase, testing::editingVersion());
  }

  std::unique_ptr<TSpriteFile> openBase(const std::string& path) {
    auto file = std::make_unique<TSpriteFile>(FHost);
    if (!file->load(path, layoutOf(testing::editingVersion()))) {
      throw std::runtime_error("cannot open " + path + ": " + file->errorString());
    }
    return file;
  }

  std::vector<unsigned char> saved(TSpriteFile& file, const std::string& what, int round) {
    return savedBytes(file, FDir / (what + "-" + std::to_string(round) + ".spr"));
  }

  void killAndRecover(int round, std::uint64_t seed, long long stopAt, Clock::duration runFor,
                      bool editorReplay);
  void recoverIntoTheEditorsHistory(int round, const std::string& journal,
                                    const TReplayResult& model, RedoneEditing& expected);

  testing::FakeHost FHost;
  testing::MemoryTempDir FDir;
  std::string FBase;
  std::vector<unsigned char> FBaseBytes;
  rec::TJournalHeader FHeader;
  Totals FTotals;
};

// One round: editing from `seed` killed, its journal recovered and checked against the same
// editing done here.
void JournalKill::killAndRecover(int round, std::uint64_t seed, long long stopAt,
                                 Clock::duration runFor, bool editorReplay) {
  const std::filesystem::path folder = FDir / ("journals-" + std::to_string(round));
  const KilledEditing killed = editAndKill(FBase, folder.string(), seed, stopAt, runFor);
  ASSERT_TRUE(killed.troubles.empty()) << killed.troubles.front();
  for (std::size_t i = 0; i < killed.steps.size(); ++i) {
    ASSERT_EQ(killed.steps[i].step, i + 1) << "the steps came out of order";
  }
  const std::uint64_t reported = killed.steps.size();
  const std::vector<bool> clean = cleanAfterEachStep(FBase, seed, reported + 1);
  ASSERT_TRUE(journalFollowsTheWork(killed.steps, clean));

  const std::vector<std::string> journals = journalsIn(folder);
  ASSERT_LE(journals.size(), 1u) << "more than one journal was left";
  const std::vector<std::string> orphans = std::filesystem::exists(folder)
                                               ? rec::orphanedJournals(folder.string())
                                               : std::vector<std::string>();
  ASSERT_EQ(orphans, journals) << "the journal left is not found as work a crash left behind";
  ASSERT_TRUE(!killed.stopped || !journals.empty()) << "the journal stopped in is gone";

  // The journal's steps replayed onto the file, and which of the editing's steps that makes.
  const auto recoveredFile = openBase(FBase);
  TSpriteDocument recoveredDocument(*recoveredFile);
  TReplayResult replayed;
  std::uint64_t recovered = 0;
  std::uint64_t acknowledged = 0;
  if (journals.empty()) {
    // None yet, or none any more: the work was last at the file's state.
    recovered = lastAtTheFile(clean);
  } else {
    const std::string& journal = journals.front();
    std::uint64_t first = 0;
    ASSERT_TRUE(firstStepOf(std::filesystem::path(journal).filename().string(), killed.steps, clean,
                            first));
    if (killed.stopped) {
      EXPECT_EQ(killed.stoppedAt, stopAt) << "the child stopped elsewhere in the journal";
      EXPECT_EQ(std::filesystem::file_size(journal), static_cast<std::uintmax_t>(stopAt))
          << "the journal does not hold what it held when the child stopped";
    }
    recovery::TDocumentReplay replay(recoveredDocument);
    replayed = playJournal(journal, [&](const rec::TJournalStep& step, std::string& why) {
      return replay.apply(step, why);
    });
    ASSERT_TRUE(endsWhereAKillLeavesIt(replayed, journal, FHeader));
    recovered = first - 1 + replayed.steps;
    ASSERT_LE(recovered, reported + 1) << "the journal holds more steps than were done";
    acknowledged =
        lastDurableStep(killed, std::filesystem::path(journal).filename().string(), first);
  }

  // What the writer said was on the disk before the kill is never lost.
  EXPECT_LE(acknowledged, recovered)
      << "step " << acknowledged << " was on the disk by the writer's word and is lost";

  // Exactly the state after the steps recovered, and the same save.
  RedoneEditing expected(FBase, seed);
  for (std::uint64_t step = 0; step < recovered; ++step) expected.step();
  ASSERT_TRUE(sameSprites(*recoveredFile, expected.file())) << "after " << recovered << " steps";
  EXPECT_TRUE(sameBytes(saved(*recoveredFile, "recovered", round),
                        saved(expected.file(), "expected", round)))
      << "a save of the recovered work differs from the save of the work";

  ++FTotals.rounds;
  FTotals.midWrite += killed.stopped ? 1 : 0;
  FTotals.stopNeverReached += stopAt > 0 && !killed.stopped ? 1 : 0;
  FTotals.withoutJournal += journals.empty() ? 1 : 0;
  FTotals.cutBeforeAStep += replayed.read.refused() && !journals.empty() ? 1 : 0;
  FTotals.torn += replayed.read.end == rec::TJournalEnd::Torn ? 1 : 0;
  FTotals.withOldSteps += acknowledged > 0 ? 1 : 0;
  FTotals.stepsDone += reported;
  FTotals.stepsRecovered += replayed.steps;
  FTotals.fewestRecovered = std::min<std::uint64_t>(FTotals.fewestRecovered, replayed.steps);
  FTotals.mostRecovered = std::max<std::uint64_t>(FTotals.mostRecovered, replayed.steps);

  if (editorReplay && !journals.empty()) {
    recoverIntoTheEditorsHistory(round, journals.front(), replayed, expected);
  }
}

// The editor's own recovery of `journal`: every step into a history of the editor, which gives
// what the plain replay gave and then undoes to the file itself.
void JournalKill::recoverIntoTheEditorsHistory(int round, const std::string& journal,
                                               const TReplayResult& model,
                                               RedoneEditing& expected) {
  ++FTotals.editorReplays;
  const auto file = openBase(FBase);
  TSpriteDocument document(*file);
  TEditHistory history;
  history.follow(*file);
  THistoryReplay target(history, document);
  const TReplayResult result = replayJournal(journal, target);
  EXPECT_EQ(result.read.end, model.read.end) << result.stoppedBecause;
  EXPECT_EQ(result.steps, model.steps) << result.stoppedBecause;
  ASSERT_TRUE(sameSprites(*file, expected.file())) << "replayed into the editor's history";
  EXPECT_TRUE(sameBytes(saved(*file, "editor", round), saved(expected.file(), "expected", round)))
      << "a save of the work recovered into the editor's history differs";

  while (history.canUndo()) history.undo();
  ASSERT_TRUE(sameSprites(*file, *openBase(FBase))) << "every step undone";
  EXPECT_TRUE(sameBytes(saved(*file, "undone", round), FBaseBytes))
      << "a save with every recovered step undone is not the file the work was done on";
}

// How a round ends: stopped inside a journal write at a byte, or killed after a time.
struct KillPlan {
  long long stopAt = 0;
  Clock::duration runFor = kLongestWaitForTheStop;

  std::string words() const {
    if (stopAt > 0) return "stopped at journal byte " + std::to_string(stopAt);
    return "killed after " +
           std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(runFor).count()) +
           " ms";
  }
};

KillPlan planFor(int round, testing::TDraws& draws) {
  KillPlan plan;
  if (round % kMidWriteEvery == 1) {
    // Now and then inside the journal's start or its first records, mostly anywhere in the
    // first few hundred kilobytes.
    plan.stopAt = draws.below(5) == 0 ? 1 + draws.below(400) : 400 + draws.below(400000);
    return plan;
  }
  // Short runs, middling ones, and runs in which the first steps are more than a second old.
  const std::uint32_t kind = draws.below(10);
  const std::uint32_t ms = kind < 3   ? draws.below(300)
                           : kind < 6 ? 300 + draws.below(700)
                                      : 1100 + draws.below(500);
  plan.runFor = std::chrono::milliseconds(ms);
  return plan;
}

TEST_F(JournalKill, KilledEditingRecoversExactlyTheStepsItsJournalHolds) {
  const auto started = Clock::now();
  testing::TDraws draws(20261213);
  for (int round = 0; round < kRounds; ++round) {
    const std::uint64_t seed = draws.next();
    const KillPlan plan = planFor(round, draws);
    SCOPED_TRACE(::testing::Message()
                 << "round " << round << ", seed " << seed << ", " << plan.words());
    killAndRecover(round, seed, plan.stopAt, plan.runFor, round % kEditorReplayEvery == 0);
    if (HasFatalFailure()) return;
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
  const Totals& t = FTotals;
  std::cout << "journal kill: " << t.rounds << " rounds, " << t.midWrite
            << " killed inside a journal write (" << t.stopNeverReached
            << " more aimed there never got that far, " << t.cutBeforeAStep
            << " cut before the journal's start was whole), " << t.stepsDone << " steps done, "
            << t.stepsRecovered << " steps recovered (" << t.fewestRecovered << " to "
            << t.mostRecovered << " a round), " << t.torn << " torn records, " << t.withoutJournal
            << " rounds without a journal, " << t.withOldSteps
            << " rounds with steps the writer said were on the disk, " << t.editorReplays
            << " replays into the editor's history, " << seconds << " s" << std::endl;
  RecordProperty("rounds", t.rounds);
  RecordProperty("killedInsideAWrite", t.midWrite);
  RecordProperty("stepsRecovered", static_cast<int>(t.stepsRecovered));
  RecordProperty("tornRecords", t.torn);
  EXPECT_EQ(t.rounds, kRounds);
  EXPECT_GT(t.midWrite, 0);
}

}  // namespace
}  // namespace tess
