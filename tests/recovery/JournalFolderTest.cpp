#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "JournalBytes.h"
#include "platform/platform.h"
#include "recovery/journalFolder.h"
#include "support/TempDir.h"

#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>

#include "support/EnvironmentVariable.h"
#endif

namespace {

using tess::testing::Bytes;

TEST(JournalLock, OwnProcessIsAliveAndNoProcessIsNot) {
  EXPECT_TRUE(tess::platform::processIsAlive(tess::platform::processId()));
  EXPECT_FALSE(tess::platform::processIsAlive(0));
  // Beyond any process ID; taken as negative it would name every process there is.
  EXPECT_FALSE(tess::platform::processIsAlive(0xFFFFFFFFu));
}

#ifndef _WIN32
// The ID of a child that has ended and been reaped, so that nothing holds it.
std::uint32_t exitedProcessId() {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  int status = 0;
  ::waitpid(child, &status, 0);
  return static_cast<std::uint32_t>(child);
}

TEST(JournalLock, AProcessThatHasEndedIsNotAlive) {
  EXPECT_FALSE(tess::platform::processIsAlive(exitedProcessId()));
}

#ifdef __linux__
// An editor that crashed while whatever started it has not yet taken note: it can still be
// signalled, but it runs no longer, and its work must be offered.
TEST(JournalLock, AProcessThatEndedUnreapedIsNotAlive) {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  siginfo_t info{};
  // Waits for the end without reaping it.
  ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOWAIT), 0);
  EXPECT_FALSE(tess::platform::processIsAlive(static_cast<std::uint32_t>(child)));
  int status = 0;
  ::waitpid(child, &status, 0);
}
#endif

using tess::testing::EnvironmentVariable;

TEST(JournalFolder, FollowsTheStateFolderOfTheUser) {
  const EnvironmentVariable state("XDG_STATE_HOME");
  const EnvironmentVariable home("HOME");
  struct Case {
    const char* state;
    const char* home;
    const char* folder;
  };
  const Case cases[] = {
      {"/var/state", "/home/a", "/var/state/tessaline/recovery"},
      {nullptr, "/home/a", "/home/a/.local/state/tessaline/recovery"},
      {"relative", "/home/a", "/home/a/.local/state/tessaline/recovery"},
      {nullptr, nullptr, ""},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.folder);
    state.set(test.state);
    home.set(test.home);
    EXPECT_EQ(tess::recovery::recoveryFolder(), test.folder);
  }
}
#endif

TEST(JournalFolder, ListsJournalsNoRunningProcessOwns) {
  const tess::testing::TempDir dir;
  const auto journal = [&](const std::string& name) {
    tess::testing::writeBytes(dir / name, Bytes{1});
    return dir.file(name);
  };
  std::string why;
  const std::string owned = journal("owned.journal");
  ASSERT_TRUE(tess::recovery::writeJournalLock(owned, tess::platform::processId(), why)) << why;
  const std::string unlocked = journal("unlocked.journal");
  const std::string noOwner = journal("no-owner.journal");
  ASSERT_TRUE(tess::recovery::writeJournalLock(noOwner, 0, why)) << why;
  const std::string garbled = journal("garbled.journal");
  tess::testing::writeBytes(tess::recovery::journalLockPath(garbled), Bytes{'1', '2', 'x', '\n'});
  journal("notes.txt");
  // This process's ID written by an earlier process that had it: a restart of the machine, or
  // an ID used again. A lock without a start time, as only an ID, still counts as its owner's.
  const auto lockText = [](std::uint64_t started) {
    const std::string text =
        std::to_string(tess::platform::processId()) + " " + std::to_string(started) + "\n";
    return Bytes(text.begin(), text.end());
  };
  const std::uint64_t started = tess::platform::processStartTime(tess::platform::processId());
#ifdef __linux__
  EXPECT_NE(started, 0u);
#endif
  const std::string earlier = journal("earlier.journal");
  tess::testing::writeBytes(tess::recovery::journalLockPath(earlier), lockText(started + 1));
  const std::string idOnly = journal("id-only.journal");
  const std::string id = std::to_string(tess::platform::processId()) + "\n";
  tess::testing::writeBytes(tess::recovery::journalLockPath(idOnly), Bytes(id.begin(), id.end()));
  std::vector<std::string> expected = {unlocked, noOwner, garbled};
  // Where the system says when processes start; wine and other systems may not.
  if (started != 0) expected.push_back(earlier);
#ifndef _WIN32
  const std::string ended = journal("ended.journal");
  ASSERT_TRUE(tess::recovery::writeJournalLock(ended, exitedProcessId(), why)) << why;
  expected.push_back(ended);
#endif

  EXPECT_EQ(tess::recovery::journalOwner(owned), tess::platform::processId());
  EXPECT_EQ(tess::recovery::journalOwner(idOnly), tess::platform::processId());
  EXPECT_EQ(tess::recovery::journalOwner(garbled), 0u);
  std::vector<std::string> orphans = tess::recovery::orphanedJournals(dir.path().string());
  std::sort(orphans.begin(), orphans.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(orphans, expected);
  EXPECT_TRUE(tess::recovery::orphanedJournals(dir.file("missing")).empty());
}

}  // namespace
