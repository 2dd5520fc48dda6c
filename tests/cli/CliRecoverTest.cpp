/*
 * Runs the command-line tool's `recover list`, `recover apply` and `recover discard` as a separate
 * process, then checks its exit status, standard output and standard error against journals built
 * in a temporary directory. The fixture writes a config naming three client versions and builds
 * base sprite files and journals with the recovery writer. It works out the file `apply` should
 * produce by replaying the same steps in this process and saving them, so outputs are compared
 * byte for byte. Tests tear, flip or hand-build journal bytes, change or delete base files, and
 * write locks naming live or ended processes. They check which journals are listed, the reason
 * each one gives, and that nothing but OUT is written; POSIX-only tests add the default folder,
 * FIFOs, escaping and peak memory.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "MiniJson.h"
#include "core/saveRules.h"
#include "core/spriteDocument.h"
#include "objects/ObjectFixtures.h"
#include "platform/platform.h"
#include "recovery/TJournalWriter.h"
#include "recovery/journalBase.h"
#include "recovery/journalFolder.h"
#include "recovery/journalReplay.h"
#include "recovery/stepSprites.h"
#include "sprite/TSpriteFile.h"
#include "support/CliRunner.h"
#include "support/FakeHost.h"
#include "support/TempDir.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace tess::testing {
namespace {

namespace fs = std::filesystem;
namespace rec = recovery;
using namespace tess::recovery;
using Steps = std::vector<rec::TJournalStep>;

// The tool reads these sections through --config, while the test writes files with the
// TVersionInfo constants below, so the signatures in both places must match. The booleans of each
// constant line up with the sprite32 and alpha keys of its section.
constexpr const char* kConfig =
    "[7.40]\nSPRSignature=41B9EA86\nsprite32=0\n"
    "[10.98]\nSPRSignature=57BBD603\nsprite32=1\n"
    "[A32]\nSPRSignature=A1A1A132\nsprite32=1\nalpha=1\n";
const TVersionInfo kV740{0x41B9EA86, "7.40", false, false};
const TVersionInfo kV1098{0x57BBD603, "10.98", true, false};
// 0xA1A1A132 is larger than the int32 maximum, so the unsigned literal is cast to reach the signed
// field; the conversion wraps modulo 2^32.
const TVersionInfo kA32{static_cast<std::int32_t>(0xA1A1A132u), "A32", true, true};

// A 32x32 picture that differs for every seed: transparent, opaque and half-transparent pixels.
std::vector<std::uint32_t> picture(std::uint32_t seed) {
  // kStepPixels is the pixel count of one step sprite, which is 32x32 as the comment above says.
  std::vector<std::uint32_t> pixels(rec::kStepPixels);
  for (std::uint32_t i = 0; i < pixels.size(); ++i) {
    // Only the low 24 bits are kept, so the alpha chosen on the next line is the only thing that
    // sets the top byte.
    const std::uint32_t colour = (seed * 2654435761u + i * 40503u) & 0xFFFFFF;
    // For seed 0, pixel 0 gives (0+0)%5 == 0 and is fully transparent. Pixel 9 gives 9%5 == 4, so
    // it is not transparent, and 9%9 == 0 gives it alpha 0x80. Pixel 1 gets alpha 0xFF.
    pixels[i] = (i + seed) % 5 == 0 ? 0u : ((i % 9 == 0 ? 0x80u : 0xFFu) << 24 | colour);
  }
  return pixels;
}

// The first flag is false for a sprite with pixels and true for nothing(). makeBase also pairs a
// true flag with pixels to make the sprite its comment calls cleared.
rec::TStepSprite shown(std::uint32_t seed) { return {false, 0, picture(seed)}; }
rec::TStepSprite nothing() { return {true, 0, {}}; }

// Edits of every kind on a file of at least four sprites, ending with an undo.
Steps someWork() {
  // On a four-sprite base the count goes 4, +2 = 6 (so sprite 5 exists for the Replace), clone +2
  // = 8, undo 6, redo 8, remove 1 = 7, paste 8, undo 7. That 7 is the sprite count the apply test
  // expects, and the nine steps are the "steps: 9" of the list test.
  return {rec::TAppendStep{"Add", {shown(11), nothing()}},
          rec::TReplaceStep{{{1, shown(12)}, {5, shown(13)}}},
          rec::TFlagsStep{{{2, true}, {3, false}}},
          rec::TCloneStep{{{1, 0}, {4, 0}}},
          rec::TUndoStep{},
          rec::TRedoStep{},
          rec::TRemoveStep{1},
          rec::TAppendStep{"Paste", {shown(14)}},
          rec::TUndoStep{}};
}

// The ID of a process that has ended, so that a lock naming it names nobody.
std::uint32_t goneProcessId() {
#ifndef _WIN32
  // The child exits at once, and waitpid reaps it so its ID no longer belongs to a live process
  // when the lock is written.
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  int status = 0;
  ::waitpid(child, &status, 0);
  return static_cast<std::uint32_t>(child);
#else
  // On Windows a fixed all-ones ID is returned instead of starting a process.
  return 0xFFFFFFFFu;
#endif
}

// Sets a file's modification time to a whole second. `list` orders journals by this time and
// prints it, so the tests can fix both the order and the text.
void setWritten(const std::string& path, std::int64_t secondsSince1970) {
  // file_clock::from_sys converts the system-clock instant into the clock the filesystem library
  // uses for write times.
  fs::last_write_time(platform::pathFromUtf8(path),
                      std::chrono::file_clock::from_sys(
                          std::chrono::sys_seconds(std::chrono::seconds(secondsSince1970))));
}

// Formats to the minute in the local time zone, as the text form of `list` prints "written:". The
// JSON form uses UTC with a trailing Z instead.
std::string localMinute(std::int64_t secondsSince1970) {
  const auto time = static_cast<std::time_t>(secondsSince1970);
  // "YYYY-MM-DD HH:MM" is 16 characters plus the terminator, well inside 32.
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", std::localtime(&time));
  return text;
}

class CliRecoverTest : public ::testing::Test {
 protected:
  // Only the path of the recovery folder is set here; the folder is not created. The first list
  // test relies on it not existing on its first round.
  void SetUp() override {
    writeText(dir.file("config.ini"), kConfig);
    folder = dir.file("recovery");
  }

  static void writeText(const std::string& path, const std::string& text) {
    writeBytes(path, std::vector<unsigned char>(text.begin(), text.end()));
  }

  // Taken by value so that appending --config leaves the caller's vector alone. Every run
  // therefore reads kConfig and starts in the temporary directory.
  CliResult run(std::vector<std::string> arguments) {
    arguments.push_back("--config=" + dir.file("config.ini"));
    return runTool(TESS_CLI_PATH, arguments, dir.path().string());
  }

  // A base file of `version` with sprites 1 and 4 shown, 2 empty and 3 cleared.
  std::string makeBase(const std::string& name, const TVersionInfo& version) {
    // Sprite IDs run 1 to 4 in push order because each one is the size before the push plus one.
    TSpriteFile file(host);
    file.New();
    for (const rec::TStepSprite& step :
         {shown(1), nothing(), rec::TStepSprite{true, 0, picture(3)}, shown(4)}) {
      auto sprite = spriteOfStep(step);
      sprite->setID(static_cast<std::int32_t>(file.Sprites.size() + 1));
      file.Sprites.push_back(std::move(sprite));
    }
    const std::string path = dir.file(name);
    // The save runs inside EXPECT_TRUE, so a failure is reported but the path is still returned.
    EXPECT_TRUE(file.save(path, version.spriteSignature, layoutOf(version))) << file.errorString();
    return path;
  }

  // `name` in the recovery folder, spelt as the tool spells what it finds there.
  std::string inFolder(const std::string& name) const {
    // Joining through the platform path conversions yields the same spelling the tool prints for
    // files it finds in the folder. This is what lets the list tests search its output for exact
    // strings.
    return platform::utf8FromPath(platform::pathFromUtf8(folder) / platform::pathFromUtf8(name));
  }

  // A journal of `steps` in the recovery folder, left as an editor that ended leaves it.
  std::string writeJournal(const std::string& name, const rec::TJournalHeader& header,
                           const Steps& steps) {
    const std::string path = inFolder(name);
    // Each step is encoded, then appended with its type as the record type. A failed encode
    // reports its reason through `why` and still appends whatever the payload holds.
    rec::TJournalWriter writer(path, header);
    for (const rec::TJournalStep& step : steps) {
      std::vector<std::uint8_t> payload;
      std::string why;
      EXPECT_TRUE(rec::encodeStep(step, payload, why)) << why;
      writer.append(static_cast<std::uint8_t>(rec::stepType(step)), payload);
    }
    // Nothing is read back until the flush; a journal written here carries no lock unless a test
    // adds one.
    EXPECT_TRUE(writer.flush()) << writer.errorString();
    return path;
  }

  // What the first `count` steps make of `base` (empty: a new file), saved as the editor saves.
  std::vector<unsigned char> replayed(const std::string& base, const TVersionInfo& version,
                                      const Steps& steps, std::size_t count) {
    // A copy of what `apply` is expected to write, built independently of the tool. An empty base
    // starts from New(), as a journal with no base file does.
    TSpriteFile file(host);
    if (base.empty()) {
      file.New();
    } else {
      EXPECT_TRUE(file.load(base, layoutOf(version))) << file.errorString();
    }
    TSpriteDocument document(file);
    recovery::TDocumentReplay replay(document);
    // A count below steps.size() models a torn or damaged journal, where only a prefix of the
    // steps is recovered.
    for (std::size_t i = 0; i < count; ++i) {
      std::string why;
      EXPECT_TRUE(replay.apply(steps[i], why)) << why;
    }
    // The result goes through a fixed temporary name and is deleted after reading, so only the
    // bytes stay and the name can be reused by the next call.
    const std::string path = dir.file("expected.spr");
    EXPECT_TRUE(
        file.save(path, version.spriteSignature, layoutOf(version), savedAlphaFor(version.alpha)))
        << file.errorString();
    auto bytes = readBytes(path);
    fs::remove(path);
    return bytes;
  }

  FakeHost host;
  TempDir dir;
  std::string folder;
};

// ----- list

TEST_F(CliRecoverTest, ListSaysSoWhenNoEditorLeftWorkBehind) {
  // No folder yet, then one with only a journal whose editor is still running.
  for (int round = 0; round < 2; ++round) {
    // Round 0 runs with no folder at all. Round 1 runs with the folder holding the journal written
    // at the end of round 0, whose lock names this test process.
    SCOPED_TRACE(round);
    // Both rounds must give the same empty answer, because a journal whose lock names a live
    // process is not offered for recovery.
    const CliResult text = run({"recover", "list", "--folder", folder});
    EXPECT_EQ(text.status, 0) << text.err;
    EXPECT_EQ(text.out, "no unsaved work to recover in " + folder + "\n");
    EXPECT_EQ(text.err, "");
    const CliResult json = run({"recover", "list", "--json", "--folder", folder});
    EXPECT_EQ(json.status, 0) << json.err;
    const Json object = Json::parse(json.out);
    EXPECT_EQ(object["folder"].text, folder);
    EXPECT_TRUE(object["journals"].items.empty());

    // Written at the end of the loop body so that only the second round sees it.
    const std::string running =
        writeJournal("running.journal", journalBaseFor({}, kV1098), {rec::TRemoveStep{0}});
    std::string why;
    ASSERT_TRUE(rec::writeJournalLock(running, platform::processId(), why)) << why;
  }
  // A file is no folder to look in.
  const CliResult file = run({"recover", "list", "--folder", dir.file("config.ini")});
  // Status 2 is what the tool returns when it refuses outright, as here when the folder path names
  // a file.
  EXPECT_EQ(file.status, 2);
  EXPECT_EQ(file.err, "tessaline-cli: " + dir.file("config.ini") + ": is not a folder\n");
}

// The folder ends up holding seven files, and only the five left by ended editors are listed.
// running.journal is locked by this live process, and notes.txt is not a journal name.
TEST_F(CliRecoverTest, ListTellsOfEveryJournalLeftByAnEditorThatIsGone) {
  const std::string same = makeBase("same.spr", kV740);
  const std::string changed = makeBase("changed.spr", kV1098);
  const std::string missing = makeBase("missing.spr", kA32);
  const std::string whole = writeJournal("whole.journal", journalBaseFor(same, kV740), someWork());
  const std::string torn = writeJournal("torn.journal", journalBaseFor({}, kA32),
                                        {rec::TAppendStep{"Add", {shown(1)}}, rec::TUndoStep{}});
  // Removing the final byte cuts the Undo record short, so one step is read and the end is
  // reported as torn.
  fs::resize_file(torn, fs::file_size(torn) - 1);
  const std::string damaged = writeJournal(
      "damaged.journal", journalBaseFor(changed, kV1098),
      {rec::TFlagsStep{{{1, true}}}, rec::TFlagsStep{{{2, true}}}, rec::TFlagsStep{{{3, true}}}});
  {
    // The last byte of the last record's payload, which its checksum no longer matches.
    auto bytes = readBytes(damaged);
    bytes.back() ^= 1;
    writeBytes(damaged, bytes);
  }
  const std::string gone =
      writeJournal("gone.journal", journalBaseFor(missing, kA32), {rec::TRemoveStep{1}});
  const std::string garbage = inFolder("garbage.journal");
  writeText(garbage, "no journal at all");
  writeText(folder + "/notes.txt", "not a journal");
  std::string why;
  // A lock naming a process that has already ended counts as left behind. The torn journal's lock
  // names ID 0 and is listed as well.
  ASSERT_TRUE(rec::writeJournalLock(whole, goneProcessId(), why)) << why;
  ASSERT_TRUE(rec::writeJournalLock(torn, 0, why)) << why;
  const std::string running =
      writeJournal("running.journal", journalBaseFor(same, kV740), {rec::TRemoveStep{1}});
  ASSERT_TRUE(rec::writeJournalLock(running, platform::processId(), why)) << why;
  // The base files as they are when the list is asked for.
  fs::resize_file(changed, fs::file_size(changed) + 1);
  fs::remove(missing);
  // 2024-05-01 12:00:00 UTC, then a minute earlier each.
  const std::int64_t noon = 1714564800;
  // The write times are spaced a minute apart so the newest-first order is torn, damaged, gone,
  // garbage, whole. running.journal keeps its current time, but it is excluded anyway.
  setWritten(whole, noon - 240);
  setWritten(torn, noon);
  setWritten(damaged, noon - 60);
  setWritten(gone, noon - 120);
  setWritten(garbage, noon - 180);

  const CliResult json = run({"recover", "list", "--json", "--folder", folder});
  ASSERT_EQ(json.status, 0) << json.err;
  const auto journals = Json::parse(json.out)["journals"].items;
  // Five of the seven files in the folder.
  ASSERT_EQ(journals.size(), 5u) << json.out;
  struct Expected {
    std::string journal;
    const char* written;
    std::optional<std::string> file;
    const char* version;
    long long steps;
    const char* end;
    const char* base;
  };
  // The latest work first, as the editor offers it.
  const std::vector<Expected> expected = {
      {torn, "2024-05-01T12:00:00Z", std::nullopt, "A32", 1, "torn", "none"},
      {damaged, "2024-05-01T11:59:00Z", changed, "10.98", 2, "damaged", "changed"},
      {gone, "2024-05-01T11:58:00Z", missing, "A32", 1, "complete", "missing"},
      {garbage, "2024-05-01T11:57:00Z", std::nullopt, nullptr, 0, "unreadable", nullptr},
      {whole, "2024-05-01T11:56:00Z", same, "7.40", 9, "complete", "same"},
  };
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const Expected& want = expected[i];
    const Json& got = journals[i];
    SCOPED_TRACE(want.journal);
    EXPECT_EQ(got["journal"].text, want.journal);
    EXPECT_EQ(got["written"].text, want.written);
    EXPECT_EQ(got["file"].kind == Json::Kind::Null, !want.file);
    if (want.file) {
      EXPECT_EQ(got["file"].text, *want.file);
    }
    EXPECT_EQ(got["version"].kind == Json::Kind::Null, want.version == nullptr);
    if (want.version) {
      EXPECT_EQ(got["version"].text, want.version);
    }
    EXPECT_EQ(got["steps"].number, want.steps);
    EXPECT_EQ(got["end"].text, want.end);
    // A reason only where work is lost.
    const bool lost = std::string(want.end) == "damaged" || std::string(want.end) == "unreadable";
    EXPECT_EQ(got["reason"].kind == Json::Kind::String, lost);
    EXPECT_EQ(got["base"].kind == Json::Kind::Null, want.base == nullptr);
    if (want.base) {
      EXPECT_EQ(got["base"].text, want.base);
    }
  }
  EXPECT_NE(journals[1]["reason"].text.find("checksum"), std::string::npos);
  // What the work was, and whether it fits its file, where that file is the one.
  EXPECT_EQ(journals[0]["last"].text, "Add 1 sprite");  // the undo after it was torn
  EXPECT_EQ(journals[1]["last"].text, "Clear 1 sprite");
  EXPECT_EQ(journals[3]["last"].kind, Json::Kind::Null);
  // fits is a boolean only where the work can be checked against its file, a new file or an
  // unchanged base. It is null for a changed or missing base.
  EXPECT_EQ(journals[0]["fits"].kind, Json::Kind::Bool);
  EXPECT_TRUE(journals[0]["fits"].boolean);
  EXPECT_EQ(journals[1]["fits"].kind, Json::Kind::Null);
  EXPECT_EQ(journals[2]["fits"].kind, Json::Kind::Null);
  EXPECT_TRUE(journals[4]["fits"].boolean);
  // None of these journals is reported as kept.
  for (const Json& journal : journals) EXPECT_FALSE(journal["kept"].boolean);

  const CliResult text = run({"recover", "list", "--folder", folder});
  ASSERT_EQ(text.status, 0) << text.err;
  EXPECT_EQ(text.err, "");
  // The text form prints one block per journal with indented fields, followed by a blank line.
  // Times are local minutes from localMinute.
  EXPECT_NE(text.out.find(torn + "\n  written: " + localMinute(noon) +
                          "\n  file: a new file\n  version: A32\n  steps: 1\n  last: Add 1 sprite\n"
                          "  end: torn\n  base: none\n  fits: yes\n\n"),
            std::string::npos)
      << text.out;
  EXPECT_NE(
      text.out.find(damaged + "\n  written: " + localMinute(noon - 60) + "\n  file: " + changed +
                    "\n  version: 10.98\n  steps: 2\n  last: Clear 1 sprite\n  end: damaged "
                    "(record 3 fails its checksum)\n  base: changed\n\n"),
      std::string::npos)
      << text.out;
  // An unreadable journal shows only its time and its reason.
  EXPECT_NE(text.out.find(garbage + "\n  written: " + localMinute(noon - 180) +
                          "\n  unreadable: it is not a journal of this program\n\n"),
            std::string::npos)
      << text.out;
  // whole is the oldest, so it comes last, and the output ends with its final field and no
  // trailing blank line.
  EXPECT_TRUE(text.out.ends_with(whole + "\n  written: " + localMinute(noon - 240) + "\n  file: " +
                                 same + "\n  version: 7.40\n  steps: 9\n  last: Undo" +
                                 "\n  end: complete\n  base: same\n  fits: yes\n"))
      << text.out;
  EXPECT_EQ(text.out.find(running), std::string::npos);
  EXPECT_EQ(text.out.find("notes.txt"), std::string::npos);
}

#ifndef _WIN32
#include "support/EnvironmentVariable.h"
#include "support/Sanitized.h"

using tess::testing::EnvironmentVariable;

// With XDG_STATE_HOME pointing into the temporary directory and no --folder, the tool is expected
// to look in state/tessaline/recovery below it.
TEST_F(CliRecoverTest, ListLooksInTheEditorsRecoveryFolderByDefault) {
  const EnvironmentVariable state("XDG_STATE_HOME");
  state.set(dir.file("state"));
  // folder is reassigned before writeJournal, so inFolder puts the journal where the tool will
  // look.
  folder = dir.file("state") + "/tessaline/recovery";
  // A journal with no steps is still listed, and as the only one it starts the output.
  const std::string journal = writeJournal("w.journal", journalBaseFor({}, kV740), {});
  const CliResult result = run({"recover", "list"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_TRUE(result.out.starts_with(journal + "\n")) << result.out;
}

// Files nobody named never block the tool: a journal's file that has become a FIFO, and a FIFO
// among the journals, are passed over with a word instead of waiting for a writer for ever. The
// test program's time limit catches a hang.
TEST_F(CliRecoverTest, AFifoWhereAFileWasNeverBlocksTheList) {
  // The journal is written while base.spr is a normal file, so its header records that base.
  const std::string base = makeBase("base.spr", kV740);
  const std::string journal =
      writeJournal("w.journal", journalBaseFor(base, kV740), {rec::TRemoveStep{1}});
  // The base is replaced by a FIFO after the journal is written. Opening a FIFO for reading blocks
  // until a writer appears, so the tool must report the base as missing without opening it.
  fs::remove(base);
  ASSERT_EQ(::mkfifo(base.c_str(), 0600), 0);
  // A FIFO with a journal's name inside the folder itself; it must be skipped and not mentioned.
  ASSERT_EQ(::mkfifo(inFolder("pipe.journal").c_str(), 0600), 0);
  const CliResult result = run({"recover", "list", "--folder", folder});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_NE(result.out.find(journal + "\n"), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("\n  base: missing\n"), std::string::npos) << result.out;
  EXPECT_EQ(result.out.find("pipe.journal"), std::string::npos) << result.out;
  // apply takes the same view of the base and refuses with status 2, naming it as not found.
  const CliResult applied = run({"recover", "apply", journal, dir.file("out.spr")});
  EXPECT_EQ(applied.status, 2);
  EXPECT_NE(applied.err.find("cannot be found"), std::string::npos) << applied.err;
}

// The peak memory of the tool run with `arguments`, in bytes, and its exit status.
struct PeakRun {
  // -1 when wait4 fails or the child did not exit normally, such as when it was killed by a
  // signal.
  int status = -1;
  std::uint64_t peak = 0;
};

// Runs the tool directly, not through run(), which is why every caller passes --config itself.
PeakRun peakOf(std::vector<std::string> arguments) {
  std::vector<char*> argv;
  std::string tool = TESS_CLI_PATH;
  // argv needs non-const char pointers, so each pointer comes from an owned string's data(). Those
  // strings live until wait4 returns.
  argv.push_back(tool.data());
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    // Output goes to /dev/null so that large outputs neither fill a pipe nor add to what is
    // measured. A failed execv exits with 127, which fails the status assertions.
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    ::dup2(null, 2);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  PeakRun run;
  int status = 0;
  struct rusage usage {};
  if (::wait4(child, &status, 0, &usage) != child) return run;
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  // ru_maxrss is taken as kilobytes, the unit Linux reports it in, and scaled to bytes.
  run.peak = static_cast<std::uint64_t>(usage.ru_maxrss) * 1024;
  return run;
}

constexpr std::uint64_t kMiB = 1024 * 1024;

// A journal of one record of `type` with `payload`, made by hand: far too many entries to make
// as steps in this process.
std::string rawJournal(const std::string& path, const rec::TJournalHeader& header,
                       rec::TStepType type, const std::vector<std::uint8_t>& payload) {
  // Writes one record holding an already-encoded payload, which skips building millions of step
  // objects in this process.
  rec::TJournalWriter writer(path, header);
  writer.append(static_cast<std::uint8_t>(type), payload);
  EXPECT_TRUE(writer.flush()) << writer.errorString();
  return path;
}

// Little-endian, low byte first: 0x01020304 becomes 04 03 02 01.
void putU32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8)
    out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// Memory in proportion to what the journal holds, never to what its entries would become as
// objects: listing costs at most 64 MiB and twice the journal; applying at most what the file it
// writes may cost kept as records (file + 64 B a sprite + 64 MiB) and four times the journal.
TEST_F(CliRecoverTest, MemoryFollowsTheJournalAndTheFileItMakes) {
  // Under a sanitizer the peak includes the sanitizer's own memory, which would break the bounds.
  if (tess::testing::kSanitized) GTEST_SKIP() << "a sanitizer's own memory would be measured";
  fs::create_directories(folder);
  struct Case {
    const char* name;
    std::string journal;
    std::uint64_t sprites;  // in the file the apply writes
  };
  std::vector<Case> cases;
  {
    // 16 million sprites added empty: 2 bytes each in the journal.
    const std::uint32_t count = 16u << 20;
    // The payload starts with a length byte and the name "Add", then the count, as in the
    // hostile-journal test.
    std::vector<std::uint8_t> payload = {3, 'A', 'd', 'd'};
    putU32(payload, count);
    payload.reserve(payload.size() + std::size_t{count} * 2);
    for (std::uint32_t i = 0; i < count; ++i) payload.insert(payload.end(), {1, 0});
    cases.push_back({"append",
                     rawJournal(inFolder("append.journal"), journalBaseFor({}, kV1098),
                                rec::TStepType::Append, payload),
                     count});
  }
  {
    // Sprite 1 (a few pixels) cloned 400,000 times: 5 bytes each.
    TSpriteFile file(host);
    file.New();
    std::vector<std::uint32_t> pixels(rec::kStepPixels, 0);
    // Indexes i*33 step one row and one column at a time in a 32-wide image: i = 2 gives 66, which
    // is row 2, column 2.
    for (std::size_t i = 0; i < 8; ++i) pixels[i * 33] = 0xFF204080u;
    auto sprite = spriteOfStep({false, 0, pixels});
    sprite->setID(1);
    file.Sprites.push_back(std::move(sprite));
    const std::string base = dir.file("small.spr");
    ASSERT_TRUE(file.save(base, kV1098.spriteSignature, layoutOf(kV1098))) << file.errorString();
    // The clone case writes count + 1 sprites, the base's one sprite plus 400,000 clones.
    const std::uint32_t count = 400000;
    std::vector<std::uint8_t> payload;
    putU32(payload, count);
    for (std::uint32_t i = 0; i < count; ++i) payload.insert(payload.end(), {1, 0, 0, 0, 0});
    cases.push_back({"clone",
                     rawJournal(inFolder("clone.journal"), journalBaseFor(base, kV1098),
                                rec::TStepType::Clone, payload),
                     count + 1});
  }
  {
    // 8,000 sprites given new images: 4 KiB each.
    TSpriteFile file(host);
    file.New();
    const std::uint32_t count = 8000;
    for (std::uint32_t i = 0; i < count; ++i) {
      auto sprite = std::make_unique<TSprite>();
      sprite->setID(static_cast<std::int32_t>(i + 1));
      file.Sprites.push_back(std::move(sprite));
    }
    const std::string base = dir.file("empty.spr");
    ASSERT_TRUE(file.save(base, kV1098.spriteSignature, layoutOf(kV1098))) << file.errorString();
    std::vector<std::uint8_t> payload;
    putU32(payload, count);
    // Each entry is a 4-byte ID, two bytes, then 1024 pixels of 4 bytes: 4,102 bytes, about 32 MiB
    // over 8,000 sprites.
    for (std::uint32_t i = 0; i < count; ++i) {
      putU32(payload, i + 1);
      payload.insert(payload.end(), {2, 0});
      // p is a size_t, so the sum is formed wide and putU32 keeps its low 32 bits. The largest
      // sum, 1023*7 + 7999 = 15,160, fits easily.
      for (std::size_t p = 0; p < rec::kStepPixels; ++p) putU32(payload, 0xFF000000u | (p * 7 + i));
    }
    cases.push_back({"replace",
                     rawJournal(inFolder("replace.journal"), journalBaseFor(base, kV1098),
                                rec::TStepType::Replace, payload),
                     count});
  }

  // One list run over all three journals is measured against the largest journal, not their total.
  const PeakRun listed =
      peakOf({"recover", "list", "--folder", folder, "--config=" + dir.file("config.ini")});
  ASSERT_EQ(listed.status, 0);
  std::uint64_t journals = 0;
  for (const Case& test : cases)
    journals = std::max<std::uint64_t>(journals, fs::file_size(test.journal));
  // For example, with the append journal at about 32 MiB, listing may peak near 64 + 64 = 128 MiB.
  EXPECT_LE(listed.peak, 64 * kMiB + 2 * journals)
      << "recover list took " << listed.peak / kMiB << " MiB";
  // Printed for information only; the bound checked above is what passes or fails.
  std::printf("recover list of %zu journals (largest %llu MiB): %llu MiB\n", cases.size(),
              static_cast<unsigned long long>(journals / kMiB),
              static_cast<unsigned long long>(listed.peak / kMiB));

  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    const std::string out = dir.file(std::string(test.name) + ".spr");
    const PeakRun applied =
        peakOf({"recover", "apply", test.journal, out, "--config=" + dir.file("config.ini")});
    // ASSERT inside the loop ends the whole test at the first case that fails to apply.
    ASSERT_EQ(applied.status, 0);
    const std::uint64_t journal = fs::file_size(test.journal);
    // For the append case the per-sprite term alone is 64 × 16,777,216 bytes, which is 1 GiB.
    const std::uint64_t bound = fs::file_size(out) + 64 * test.sprites + 64 * kMiB + 4 * journal;
    EXPECT_LE(applied.peak, bound) << "recover apply took " << applied.peak / kMiB << " MiB";
    std::printf(
        "recover apply %s: journal %llu MiB, file %llu MiB, peak %llu MiB, bound %llu MiB\n",
        test.name, static_cast<unsigned long long>(journal / kMiB),
        static_cast<unsigned long long>(fs::file_size(out) / kMiB),
        static_cast<unsigned long long>(applied.peak / kMiB),
        static_cast<unsigned long long>(bound / kMiB));
    // Each output is deleted after it is measured, so the cases do not pile up on disk.
    fs::remove(out);
  }
}

// Names that come from a journal are printed with their control characters escaped.
TEST_F(CliRecoverTest, ListEscapesControlCharactersOfTheNamesAJournalGives) {
  rec::TJournalHeader header = journalBaseFor({}, kV740);
  // An ESC sequence in the version name and a newline and BEL in the base path: none of these may
  // reach the terminal raw.
  header.clientVersion = "7.40\x1b[2J";
  header.basePath = dir.file("a\nb\x07.spr");
  writeJournal("w.journal", header, {});
  const CliResult result = run({"recover", "list", "--folder", folder});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out.find('\x1b'), std::string::npos);
  EXPECT_EQ(result.out.find('\x07'), std::string::npos);
  // Escapes are written as \x followed by two uppercase hex digits, so ESC prints as \x1B.
  EXPECT_NE(result.out.find("  version: 7.40\\x1B[2J\n"), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("a\\x0Ab\\x07.spr"), std::string::npos) << result.out;
}
#endif

// ----- apply

TEST_F(CliRecoverTest, ApplyWritesWhatTheReplayedStepsMakeOfTheBase) {
  const Steps steps = someWork();
  // Covers a version without alpha and one with it, each on a base file and on a new file.
  for (const TVersionInfo& version : {kV740, kA32}) {
    for (const bool fresh : {false, true}) {
      SCOPED_TRACE(version.name + (fresh ? " new file" : " file"));
      // A new file gets the sprites someWork edits from an Append of its own first.
      Steps work = steps;
      // A new file starts with no sprites, so a four-sprite Append comes first. That gives the
      // fresh journal ten steps against nine, and the same final seven sprites.
      if (fresh) {
        work.insert(work.begin(),
                    rec::TAppendStep{"Add", {shown(1), nothing(), nothing(), shown(4)}});
      }
      const std::string base = fresh ? std::string() : makeBase("base.spr", version);
      const auto original = fresh ? std::vector<unsigned char>() : readBytes(base);
      const std::string journal = writeJournal("w.journal", journalBaseFor(base, version), work);
      const std::string out = dir.file("out.spr");
      // OUT is removed first so the run does not hit the already-exists refusal; --force is not
      // given.
      fs::remove(out);

      const CliResult result = run({"recover", "apply", journal, out});
      ASSERT_EQ(result.status, 0) << result.err;
      EXPECT_EQ(result.err, "");
      // Four sprites, two added, two cloned, the clones undone and redone, one removed, one
      // pasted and the paste undone.
      const std::size_t sprites = 7;
      EXPECT_EQ(result.out, out + ": " + std::to_string(work.size()) + " steps replayed onto " +
                                (fresh ? std::string("a new file") : base) + ", " +
                                std::to_string(sprites) + " sprites written as " + version.name +
                                "\n");
      // The tool's file must equal byte for byte the in-process replay saved with the same
      // version.
      EXPECT_EQ(readBytes(out), replayed(base, version, work, work.size()));
      // Nothing is taken from where it was.
      if (!fresh) {
        // apply reads the base and the journal and leaves both in place.
        EXPECT_EQ(readBytes(base), original);
      }
      EXPECT_TRUE(fs::exists(journal));
    }
  }
}

// Work that imported objects leaves an object file beside the sprites: recover writes both, as
// one pair, the object file named after OUT; an existing one is replaced only with --force.
TEST_F(CliRecoverTest, ApplyWritesTheObjectsAnImportLeft) {
  const std::string base = makeBase("base.spr", kV1098);
  const objects::TObjectLayout layout{objects::TObjectFamily::V1000, true, true, true};
  objects::TObjectFile imported;
  std::string why;
  ASSERT_TRUE(objects::TObjectFile::build(
      0x4A10, layout,
      {object(layout, objects::TObjectCategory::Item, 100, {}, objects::TBlockShape{}, 1),
       object(layout, objects::TObjectCategory::Item, 101, {}, objects::TBlockShape{}, 5)},
      imported, why))
      << why;
  // The objects step carries the imported object file; its result is expected beside OUT under
  // OUT's name with the .dat extension.
  const rec::TStepObjects objects = rec::stepObjectsOf(dir.file("base.dat"), imported);
  const std::string journal = writeJournal(
      "w.journal", journalBaseFor(base, kV1098),
      {rec::TObjectsStep{0, {shown(21)}, objects}, rec::TAppendStep{"Add", {shown(22)}}});
  const std::string out = dir.file("out.spr");

  CliResult result = run({"recover", "apply", journal, out});
  ASSERT_EQ(result.status, 0) << result.err;
  // Six sprites come from the four of the base, one from the objects step and one from the Add.
  EXPECT_EQ(result.out, out + ": 2 steps replayed onto " + base + ", 6 sprites written as 10.98\n" +
                            dir.file("out.dat") + ": 2 objects as the recovered work left them\n");
  const std::vector<std::uint8_t> bytes = imported.bytes();
  EXPECT_EQ(readBytes(dir.file("out.dat")), std::vector<unsigned char>(bytes.begin(), bytes.end()));

  // Only the sprite file is removed, so out.dat remains. The second run must refuse on it with
  // status 2 and write neither file, since the two are written as a pair.
  fs::remove(out);
  result = run({"recover", "apply", journal, out});
  EXPECT_EQ(result.status, 2);
  EXPECT_NE(result.err.find(dir.file("out.dat")), std::string::npos) << result.err;
  EXPECT_FALSE(fs::exists(out));
  // With --force both are replaced and the run succeeds.
  result = run({"recover", "apply", journal, out, "--force"});
  EXPECT_EQ(result.status, 0) << result.err;
}

TEST_F(CliRecoverTest, ApplyTellsWhereAJournalStoppedAndWritesTheWorkUpToThere) {
  const std::string base = makeBase("base.spr", kV1098);
  struct Case {
    const char* name;
    Steps steps;
    // Bytes cut off the end, or the last byte flipped when negative.
    int damage;
    std::size_t replayed;
    int status;
    std::string err;
  };
  // Each case leaves exactly one step readable, so OUT always holds 4 + 1 = 5 sprites. A torn end
  // exits 0 with a note, and a step that fails or a record that fails its checksum exits 1.
  const std::vector<Case> cases = {
      {"torn",
       {rec::TAppendStep{"Add", {shown(5)}}, rec::TFlagsStep{{{1, true}}}},
       2,
       1,
       0,
       "note: the last step was cut short by the crash and is left out"},
      {"a step that does not fit",
       {rec::TAppendStep{"Add", {shown(5)}}, rec::TFlagsStep{{{9, true}}}, rec::TRemoveStep{1}},
       0,
       1,
       1,
       "the rest of the unsaved work could not be recovered: step 2: sprite 9 does not exist"},
      {"a damaged record",
       {rec::TAppendStep{"Add", {shown(5)}}, rec::TReplaceStep{{{5, shown(6)}}}},
       -1,
       1,
       1,
       "the rest of the unsaved work could not be recovered: record 2 fails its checksum"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    // Each case rewrites the same journal name, and --force below lets each one overwrite the
    // previous case's OUT.
    const std::string journal = writeJournal("w.journal", journalBaseFor(base, kV1098), test.steps);
    if (test.damage > 0) {
      fs::resize_file(journal, fs::file_size(journal) - static_cast<std::uintmax_t>(test.damage));
    } else if (test.damage < 0) {
      auto bytes = readBytes(journal);
      // Flipping a bit in the final payload byte makes record 2 fail its checksum, as in the list
      // test.
      bytes.back() ^= 0x40;
      writeBytes(journal, bytes);
    }
    const std::string out = dir.file("out.spr");
    const CliResult result = run({"recover", "apply", journal, out, "--force"});
    EXPECT_EQ(result.status, test.status) << result.err;
    EXPECT_EQ(result.out,
              out + ": 1 step replayed onto " + base + ", 5 sprites written as 10.98\n");
    EXPECT_EQ(result.err, "tessaline-cli: " + journal + ": " + test.err + "\n");
    // Compared with the replay of only the prefix the tool says it applied.
    EXPECT_EQ(readBytes(out), replayed(base, kV1098, test.steps, test.replayed));
  }
}

TEST_F(CliRecoverTest, ApplyRefusesABaseThatChangedOrIsGoneAndNewFileTakesTheSpritesAnyway) {
  const Steps work = {rec::TAppendStep{"Add", {shown(5), nothing()}}, rec::TCloneStep{{{1, 0}}},
                      rec::TReplaceStep{{{2, shown(6)}}}, rec::TUndoStep{}};
  struct Case {
    const char* name;
    void (*change)(const std::string& base);
    const char* why;
  };
  const std::vector<Case> cases = {
      {"changed", [](const std::string& b) { fs::resize_file(b, fs::file_size(b) - 1); },
       " has changed since the unsaved work was done, so the work cannot be replayed on it; give "
       "--new-file to recover the sprites the work holds into a new file"},
      {"missing", [](const std::string& b) { fs::remove(b); },
       " cannot be found, so the unsaved work cannot be replayed on it; give --new-file to "
       "recover the sprites the work holds into a new file"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    const std::string base = makeBase("base.spr", kV1098);
    const std::string journal = writeJournal("w.journal", journalBaseFor(base, kV1098), work);
    test.change(base);
    const std::string out = dir.file("out.spr");
    fs::remove(out);

    // Without --new-file the tool refuses with status 2, prints nothing to standard output and
    // creates no OUT.
    const CliResult refused = run({"recover", "apply", journal, out});
    EXPECT_EQ(refused.status, 2);
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(refused.err, "tessaline-cli: " + journal + ": " + base + test.why + "\n");
    EXPECT_FALSE(fs::exists(out));

    // --new-file builds a new file from the sprites the journal holds, ignoring the base.
    const CliResult recovered = run({"recover", "apply", journal, out, "--new-file"});
    ASSERT_EQ(recovered.status, 0) << recovered.err;
    EXPECT_EQ(recovered.out,
              out + ": 3 sprites recovered from 4 steps into a new file, written as 10.98\n");
    TSpriteFile expected(host);
    expected.New();
    TReplayResult result;
    // The expected file is built in this process from journalSprites and appendSprites, then saved
    // the way replayed() saves.
    auto sprites = journalSprites(journal, result);
    TSpriteDocument(expected).appendSprites(sprites);
    const std::string path = dir.file("expected.spr");
    ASSERT_TRUE(
        expected.save(path, kV1098.spriteSignature, layoutOf(kV1098), savedAlphaFor(kV1098.alpha)));
    EXPECT_EQ(readBytes(out), readBytes(path));
    EXPECT_EQ(expected.Sprites.size(), 3u);
  }

  const std::string base = makeBase("base.spr", kV1098);
  // A journal of flag changes holds no sprite images, so --new-file has nothing to write and
  // refuses with status 2.
  const std::string noSprites =
      writeJournal("flags.journal", journalBaseFor(base, kV1098), {rec::TFlagsStep{{{1, true}}}});
  const CliResult empty = run({"recover", "apply", noSprites, dir.file("none.spr"), "--new-file"});
  EXPECT_EQ(empty.status, 2);
  EXPECT_EQ(empty.err,
            "tessaline-cli: " + noSprites + ": the unsaved work holds no sprites to recover\n");
  EXPECT_FALSE(fs::exists(dir.file("none.spr")));
}

TEST_F(CliRecoverTest, ApplyNeverWritesTheBaseTheJournalOrAnotherFileWithoutForce) {
  const std::string base = makeBase("base.spr", kV740);
  const auto original = readBytes(base);
  const std::string journal =
      writeJournal("w.journal", journalBaseFor(base, kV740), {rec::TRemoveStep{2}});
  // The same file as base.spr through ./ and sub/..; it shows the base is recognised by what the
  // path resolves to, not only by its spelling.
  const std::string respelled = dir.path().string() + "/./sub/../base.spr";
  // Created so the respelled path resolves through a real directory.
  fs::create_directory(dir / "sub");
  const std::string baseError =
      ": is the file the unsaved work was done on, which recover never writes; name another OUT, "
      "such as " +
      dir.file("base.recovered.spr") + "\n";
  // Neither --force nor --new-file allows writing the base. The error repeats OUT as given
  // (words[3]) and suggests a name of the form base.recovered.spr.
  for (const std::vector<std::string>& words :
       {std::vector<std::string>{"recover", "apply", journal, base},
        {"recover", "apply", journal, base, "--force"},
        {"recover", "apply", journal, respelled, "--force", "--new-file"}}) {
    const CliResult result = run(words);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err, "tessaline-cli: " + words[3] + baseError);
  }
  EXPECT_EQ(readBytes(base), original);

  // Naming the journal as OUT is refused even with --force.
  const CliResult onJournal = run({"recover", "apply", journal, journal, "--force"});
  EXPECT_EQ(onJournal.status, 2);
  EXPECT_EQ(onJournal.err,
            "tessaline-cli: " + journal + ": is the journal itself; name another OUT\n");

  const std::string taken = dir.file("taken.spr");
  writeText(taken, "taken");
  // An existing file that is neither the base nor the journal is kept unless --force is given, and
  // its bytes stay "taken".
  const CliResult exists = run({"recover", "apply", journal, taken});
  EXPECT_EQ(exists.status, 2);
  EXPECT_EQ(exists.err,
            "tessaline-cli: " + taken + ": already exists; give --force to replace it\n");
  EXPECT_EQ(readBytes(taken), std::vector<unsigned char>({'t', 'a', 'k', 'e', 'n'}));
  EXPECT_EQ(run({"recover", "apply", journal, taken, "--force"}).status, 0);
  EXPECT_EQ(readBytes(taken), replayed(base, kV740, {rec::TRemoveStep{2}}, 1));

  // Once the base is gone, its name is still not a place to write.
  fs::remove(base);
  // The base's name stays refused after the base is deleted; with --new-file nothing is created
  // there either.
  const CliResult gone = run({"recover", "apply", journal, base, "--new-file"});
  EXPECT_EQ(gone.status, 2);
  EXPECT_FALSE(fs::exists(base));
}

// Journals made by hand, byte for byte: whatever they hold, the tool says what is wrong in one
// line and never crashes.
TEST_F(CliRecoverTest, HostileJournalsGetAClearErrorAndNeverACrash) {
  // A journal header as the recovery code encodes it, so cases can be built by appending or
  // overwriting bytes.
  const auto start = [](const rec::TJournalHeader& header) {
    std::vector<std::uint8_t> bytes;
    std::string why;
    EXPECT_TRUE(rec::encodeJournalStart(header, bytes, why)) << why;
    return bytes;
  };
  const std::string base = makeBase("base.spr", kV1098);
  // A valid header on the base followed by one record of the given type and payload.
  const auto withRecord = [&](std::uint8_t type, std::vector<std::uint8_t> payload) {
    auto bytes = start(journalBaseFor(base, kV1098));
    rec::encodeJournalRecord(type, payload, bytes);
    return bytes;
  };
  const auto le32 = [](std::uint32_t value) {
    return std::vector<std::uint8_t>{
        static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
        static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
  };
  // The first 12 bytes are kept and followed by a length of 0xFFFFFFF0, which the tool must reject
  // as more than a header may have.
  auto hugeHeader = start(journalBaseFor({}, kV1098));
  hugeHeader.resize(12);
  for (const std::uint8_t byte : le32(0xFFFFFFF0u)) hugeHeader.push_back(byte);
  // A valid header followed by a record length of 0x7FFFFFFF and a few bytes. The header reads
  // fine, so the journal is listed with 0 steps and a damaged end.
  auto hugeRecord = start(journalBaseFor(base, kV1098));
  for (const std::uint8_t byte : le32(0x7FFFFFFFu)) hugeRecord.push_back(byte);
  hugeRecord.insert(hugeRecord.end(), {0, 0, 0, 0, 1, 1, 2, 3});
  auto otherVersion = start(journalBaseFor({}, kV1098));
  // Byte 8 is what the tool reports as the format version, given in its message as "version 9".
  otherVersion[8] = 9;
  // An Append that claims 0xFFFFFFFF sprites but carries none; it must fail to parse, not try to
  // read or reserve them all.
  std::vector<std::uint8_t> appendCount = {3, 'A', 'd', 'd'};
  for (const std::uint8_t byte : le32(0xFFFFFFFFu)) appendCount.push_back(byte);

  // A Remove (type 7) of one sprite on a new file, which has no sprites to remove.
  auto newFileRemove = start(journalBaseFor({}, kV1098));
  rec::encodeJournalRecord(7, le32(1), newFileRemove);

  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    int status;
    const char* why;
    // What `recover list` says of it.
    const char* listed;
  };
  // With a base, a failing step still leaves the base to write, so the status is 1. On a new file
  // the same failure leaves nothing, so the status is 2, as in the last two cases.
  const std::vector<Case> cases = {
      {"empty",
       {},
       2,
       "it is too short to be a journal",
       "\n  unreadable: it is too short to be a journal\n"},
      {"text",
       {'h', 'e', 'l', 'l', 'o', ' ', 't', 'h', 'e', 'r', 'e', '!', '!', '!', '!', '!'},
       2,
       "it is not a journal of this program",
       "\n  unreadable: it is not a journal of this program\n"},
      {"another version", otherVersion, 2, "version 9", "\n  unreadable: "},
      {"a header longer than any", hugeHeader, 2, "more bytes than a header may have",
       "\n  unreadable: "},
      {"a record longer than any", hugeRecord, 1, "more than any record may have",
       "\n  steps: 0\n  end: damaged ("},
      {"a record of no known type", withRecord(99, {1, 2, 3}), 1,
       "step 1: ", "\n  steps: 0\n  end: damaged (step 1: a record of type 99 is no edit step)\n"},
      {"an append of more sprites than it holds", withRecord(1, appendCount), 1,
       "step 1: ", "\n  steps: 0\n  end: damaged (step 1: a step of type 1 does not parse)\n"},
      {"a remove of more than there are", withRecord(7, le32(5)), 1,
       "the rest of the unsaved work could not be recovered: step 1: more sprites are taken out "
       "than there are",
       "\n  steps: 1\n  last: Remove 5 sprites\n  end: complete\n  base: same\n  fits: no (step "
       "1: more sprites are taken out than there are)\n"},
      {"a remove of more than there are on a new file", newFileRemove, 2,
       "nothing could be recovered: step 1: more sprites are taken out than there are",
       "\n  steps: 1\n  last: Remove 1 sprite\n  end: complete\n  base: none\n  fits: no (step "
       "1: more sprites are taken out than there are)\n"},
  };
  fs::create_directories(folder);
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    const std::string journal = inFolder("hostile.journal");
    // Every case reuses the same name inside the folder, so the list that follows shows only this
    // case.
    writeBytes(journal, std::vector<unsigned char>(test.bytes.begin(), test.bytes.end()));
    const std::string out = dir.file("out.spr");
    const CliResult result = run({"recover", "apply", journal, out, "--force"});
    EXPECT_EQ(result.status, test.status) << result.err;
    // regex_match covers the whole string, so the error must be exactly one line with the tool's
    // prefix.
    EXPECT_TRUE(std::regex_match(result.err, std::regex("tessaline-cli: [^\n]+\n"))) << result.err;
    EXPECT_NE(result.err.find(test.why), std::string::npos) << result.err;
    // list must stay at status 0 whatever the journal holds, reporting the problem inside that
    // journal's block.
    const CliResult listed = run({"recover", "list", "--folder", folder});
    EXPECT_EQ(listed.status, 0) << listed.err;
    EXPECT_NE(listed.out.find(journal + "\n  written: "), std::string::npos) << listed.out;
    EXPECT_NE(listed.out.find(test.listed), std::string::npos) << listed.out;
  }

  // A journal that does not exist, and a folder given as a journal, are both usage-level failures.
  for (const std::string& path : {dir.file("none.journal"), folder}) {
    const CliResult result = run({"recover", "apply", path, dir.file("o.spr")});
    EXPECT_EQ(result.status, 2);
    EXPECT_TRUE(std::regex_match(result.err, std::regex("tessaline-cli: [^\n]+\n"))) << result.err;
  }
}

// ----- discard

TEST_F(CliRecoverTest, DiscardDeletesAJournalAndItsLockAndNothingElse) {
  const std::string journal = writeJournal("w.journal", journalBaseFor({}, kV740), {});
  std::string why;
  ASSERT_TRUE(rec::writeJournalLock(journal, goneProcessId(), why)) << why;
  // The lock names an ended process, so the journal counts as left behind and may be discarded.
  // Both the journal and its lock go.
  const CliResult result = run({"recover", "discard", journal});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, journal + ": discarded\n");
  EXPECT_FALSE(fs::exists(journal));
  EXPECT_FALSE(fs::exists(rec::journalLockPath(journal)));

  // This process's ID, written by an earlier process that had it, where the system tells them
  // apart by their start.
  if (const std::uint64_t started = platform::processStartTime(platform::processId())) {
    const std::string earlier = writeJournal("earlier.journal", journalBaseFor({}, kV740), {});
    // The lock names this process's own ID with a start time one later. An ID whose start time
    // differs is treated as a different process that has ended, so the discard goes ahead.
    writeText(rec::journalLockPath(earlier),
              std::to_string(platform::processId()) + " " + std::to_string(started + 1) + "\n");
    EXPECT_EQ(run({"recover", "discard", earlier}).status, 0);
    EXPECT_FALSE(fs::exists(earlier));
  }

  const std::string running = writeJournal("running.journal", journalBaseFor({}, kV740), {});
  ASSERT_TRUE(rec::writeJournalLock(running, platform::processId(), why)) << why;
  const std::string text = folder + "/notes.journal";
  writeText(text, "my notes, not a journal");
  const std::string named = dir.file("base.spr.bak");
  writeBytes(named, readBytes(running));
  // Refused are a journal locked by this live process, a non-journal in the folder, a copy of a
  // journal outside the folder, a path that does not exist, and the folder itself.
  for (const std::string& path : {running, text, named, dir.file("none.journal"), folder}) {
    SCOPED_TRACE(path);
    const CliResult refused = run({"recover", "discard", path});
    EXPECT_EQ(refused.status, 2);
    EXPECT_TRUE(std::regex_match(refused.err, std::regex("tessaline-cli: [^\n]+\n")))
        << refused.err;
  }
  // None of the refusals removed anything, including the live journal's lock.
  EXPECT_TRUE(fs::exists(running));
  EXPECT_TRUE(fs::exists(rec::journalLockPath(running)));
  EXPECT_TRUE(fs::exists(text));
  EXPECT_TRUE(fs::exists(named));
}

TEST_F(CliRecoverTest, UsageErrorsAreOneLine) {
  const std::string journal = writeJournal("w.journal", journalBaseFor({}, kV740), {});
  // Each line misuses the subcommands: a missing or unknown action, a stray argument, or an option
  // the action does not take, such as --folder or --json for apply and --force for discard.
  const std::vector<std::vector<std::string>> usage = {
      {"recover"},
      {"recover", "frobnicate"},
      {"recover", "list", folder},
      {"recover", "list", "--new-file"},
      {"recover", "apply", journal},
      {"recover", "apply", journal, dir.file("o.spr"), "--folder", folder},
      {"recover", "apply", journal, dir.file("o.spr"), "--json"},
      {"recover", "discard"},
      {"recover", "discard", journal, "--force"},
  };
  for (const auto& words : usage) {
    SCOPED_TRACE(words.size() > 1 ? words[1] : words[0]);
    const CliResult result = run(words);
    // Usage errors exit 2 with nothing on standard output and one line on standard error.
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_TRUE(std::regex_match(result.err, std::regex("tessaline-cli: [^\n]+\n"))) << result.err;
  }
  // The journal named in several of those lines is left in place.
  EXPECT_TRUE(fs::exists(journal));
  // The help text lists the apply form with its two arguments.
  EXPECT_NE(run({"--help"}).out.find("recover apply JOURNAL OUT"), std::string::npos);
}

}  // namespace
}  // namespace tess::testing
