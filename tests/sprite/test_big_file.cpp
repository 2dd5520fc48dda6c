// A file of two million sprites is opened, looked through from first to last, edited, saved
// and converted to pixels with alpha within an address space of one and a half times its size
// plus 100 MiB: the file's bytes are held once, the images decoded to be looked at stay within
// their cache's bound, and a save streams its records instead of building the file in memory.
// A separate process works under that bound and reports its memory stage by stage.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <system_error>

#include "ChildProcess.h"
#include "ClientArt.h"
#include "SaveFixture.h"
#include "support/Sanitized.h"
#include "support/TempDir.h"

namespace tess {
namespace {

using testing::kSanitized;

using testing::ChildProcess;

// Two million sprites, well above the 1000 edits below which the child refuses to run.
constexpr std::int32_t kCount = 2000000;
constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;

// The numbers of one "step" line from the child, sizes in KiB: the resident peak is that stage's
// alone, while the virtual peak covers everything so far.
struct StageReport {
  bool held = false;
  long residentPeakKiB = 0;
  long virtualPeakKiB = 0;
  long residentKiB = 0;
  long virtualKiB = 0;
  long long ms = 0;
};

// The stages in the order the child runs them; each one must report exactly once.
const char* const kStages[] = {"start", "open",    "scroll",       "edit",
                               "save",  "convert", "reopen-saved", "open-converted"};

// Turns KiB into MiB with one decimal, so 1536 KiB prints as "1.5 MiB".
std::string mib(double kib) {
  std::ostringstream text;
  text.setf(std::ios::fixed);
  text.precision(1);
  text << kib / 1024.0 << " MiB";
  return text.str();
}

// Compares a size in KiB with the file's bytes: a 153600 KiB peak against a 104857600-byte file
// gives "1.50 x file".
std::string timesFile(double kib, std::uint64_t fileBytes) {
  std::ostringstream text;
  text.setf(std::ios::fixed);
  text.precision(2);
  text << kib * 1024.0 / static_cast<double>(fileBytes) << " x file";
  return text.str();
}

TEST(BigFile, TwoMillionSpritesOpenScrollEditSaveAndConvertWithinTheBound) {
  if (kSanitized) GTEST_SKIP() << "the sanitizer reserves more address space than any bound";
  const auto started = std::chrono::steady_clock::now();
  const testing::TempDir dir;
  const std::string path = dir.file("big.spr");
  std::string reason;
  ASSERT_TRUE(testing::writeClientArtFile(path, testing::kNewSignature, TSprLayout{true, false},
                                          kCount, reason))
      << reason;
  const std::uint64_t fileBytes = std::filesystem::file_size(path);
  // Half the file again plus 100 MiB, so a 400 MiB file gets a 700 MiB bound on the child's whole
  // address space.
  const std::uint64_t bound = fileBytes + fileBytes / 2 + 100 * kMiB;
  const auto written = std::chrono::steady_clock::now();

  ChildProcess child({TESS_BIG_FILE_CHILD, path, dir.file("saved.spr"), dir.file("converted.spr"),
                      std::to_string(kCount), std::to_string(bound)});
  const std::string output = child.readAll();
  const int status = child.wait();
  const auto finished = std::chrono::steady_clock::now();

  std::map<std::string, StageReport> stages;
  std::istringstream lines(output);
  std::string line;
  long residentPeakKiB = 0;
  std::cout << "[ big file ] " << kCount << " sprites, " << fileBytes << " bytes ("
            << mib(static_cast<double>(fileBytes) / 1024.0) << "), bound " << bound << " bytes ("
            << mib(static_cast<double>(bound) / 1024.0) << ")\n";
  // A line that is not a step, such as a "fail" line, is counted as a failure, but parsing goes on
  // so that every finished stage is still printed.
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string kind;
    std::string name;
    words >> kind >> name;
    if (kind != "step") {
      ADD_FAILURE() << "the child says: " << line;
      continue;
    }
    StageReport report;
    int held = 0;
    words >> held >> report.residentPeakKiB >> report.virtualPeakKiB >> report.residentKiB >>
        report.virtualKiB >> report.ms;
    report.held = held == 1;
    // A repeated stage name replaces the earlier report, so only the last one is kept.
    stages[name] = report;
    // VmHWM is reset at the start of each stage, so the highest resident peak of the whole run is
    // the largest of the per-stage peaks.
    residentPeakKiB = std::max(residentPeakKiB, report.residentPeakKiB);
    std::cout << "[ big file ] " << name << ": " << report.ms << " ms, resident peak "
              << mib(report.residentPeakKiB) << " (" << timesFile(report.residentPeakKiB, fileBytes)
              << "), virtual peak so far " << mib(report.virtualPeakKiB) << " ("
              << timesFile(report.virtualPeakKiB, fileBytes) << ", "
              << mib(static_cast<double>(bound) / 1024.0 - report.virtualPeakKiB)
              << " below the bound), after it " << mib(report.residentKiB) << " resident, "
              << mib(report.virtualKiB) << " virtual\n";
  }
  std::cout << "[ big file ] resident peak " << residentPeakKiB * 1024 << " bytes ("
            << timesFile(residentPeakKiB, fileBytes) << "); writing the file took "
            << std::chrono::duration_cast<std::chrono::milliseconds>(written - started).count()
            << " ms, the child "
            << std::chrono::duration_cast<std::chrono::milliseconds>(finished - written).count()
            << " ms\n";
  for (const char* copy : {"saved.spr", "converted.spr"}) {
    std::error_code error;
    const std::uintmax_t bytes = std::filesystem::file_size(dir.file(copy), error);
    // A copy that was never written, because the child stopped before that stage, is simply not
    // reported.
    if (!error) {
      std::cout << "[ big file ] " << copy << ": " << bytes << " bytes ("
                << timesFile(static_cast<double>(bytes) / 1024.0, fileBytes) << ")\n";
    }
  }

  // The exit code means something only when the child exited, so a death by signal ends the test
  // here.
  ASSERT_TRUE(WIFEXITED(status)) << "the child was killed by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0) << "3: the bound was not set; 2: a stage could not go on";
  for (const char* stage : kStages) {
    SCOPED_TRACE(stage);
    // A missing stage means the child stopped before that stage printed its line, either by a fail
    // line or by dying.
    ASSERT_EQ(stages.count(stage), 1u) << "the stage did not finish";
    EXPECT_TRUE(stages[stage].held) << "its checks failed (the child's stderr says which)";
  }
}

}  // namespace
}  // namespace tess
