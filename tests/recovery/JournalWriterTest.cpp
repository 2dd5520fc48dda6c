/*
 * Tests the journal writer end to end. Appended records reach the file in order after a flush, and
 * also on their own without one. discard removes the journal and its lock. A writer that cannot
 * make its folder, cannot encode its header or may not write in its folder fails once, keeps its
 * first reason and writes nothing more. Results are read back through readBack, and the lock
 * through journalOwner and journalLockPath.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "JournalBytes.h"
#include "platform/platform.h"
#include "recovery/TJournalWriter.h"
#include "recovery/journalFolder.h"
#include "support/TempDir.h"
#include "support/Unprivileged.h"

namespace {

using tess::recovery::TJournalWriter;
using tess::testing::Bytes;
using tess::testing::ReadRecord;

// 200 records whose types cycle from 0 to 4 and whose payload sizes are i*37 mod 1000. Sizes
// therefore range from 0 (record 0) to 999 (record 27) in no fixed pattern.
std::vector<ReadRecord> manyRecords() {
  std::vector<ReadRecord> records;
  for (int i = 0; i < 200; ++i) {
    Bytes payload(static_cast<std::size_t>(i * 37 % 1000));
    for (std::size_t k = 0; k < payload.size(); ++k)
      payload[k] = static_cast<std::uint8_t>(k * 7 + static_cast<std::size_t>(i));
    records.push_back({static_cast<std::uint8_t>(i % 5), std::move(payload)});
  }
  return records;
}

TEST(JournalWriter, WritesRecordsInTheOrderAppendedAndFlushPutsThemOnDisk) {
  const tess::testing::TempDir dir;
  // The folder does not exist yet: the writer makes it.
  const std::string path = (dir / "recovery" / "a.journal").string();
  const std::vector<ReadRecord> records = manyRecords();
  {
    TJournalWriter writer(path, tess::testing::sampleHeader());
    for (std::size_t i = 0; i < records.size(); ++i) {
      writer.append(records[i].type, records[i].payload);
      // Flushes at record 100 of 200, then checks that the file holds exactly records 0 to 100, so
      // flush is seen to work mid-stream.
      if (i == records.size() / 2) {
        ASSERT_TRUE(writer.flush()) << writer.errorString();
        const auto half = tess::testing::readBack(path);
        EXPECT_TRUE(half.result.complete()) << half.result.reason;
        EXPECT_EQ(half.records, std::vector<ReadRecord>(records.begin(), records.begin() + i + 1));
      }
    }
    ASSERT_TRUE(writer.flush()) << writer.errorString();
    EXPECT_FALSE(writer.failed());
    EXPECT_TRUE(writer.errorString().empty());
    const auto back = tess::testing::readBack(path);
    EXPECT_TRUE(back.result.complete()) << back.result.reason;
    EXPECT_EQ(back.result.header, tess::testing::sampleHeader());
    EXPECT_EQ(back.records, records);
    // While the writer lives, its lock names this process.
    EXPECT_EQ(tess::recovery::journalOwner(path), tess::platform::processId());
  }
  // The writer has gone: the journal stays for a later run, the lock does not.
  EXPECT_TRUE(std::filesystem::exists(path));
  // Destroying the writer removes the lock but keeps the journal.
  EXPECT_FALSE(std::filesystem::exists(tess::recovery::journalLockPath(path)));
  EXPECT_EQ(tess::testing::readBack(path).records, records);
}

TEST(JournalWriter, ARecordReachesTheDiskWithoutAFlush) {
  const tess::testing::TempDir dir;
  const std::string path = dir.file("a.journal");
  TJournalWriter writer(path, tess::testing::sampleHeader());
  const Bytes payload = {1, 2, 3};
  writer.append(9, payload);
  // Generous: this checks that a record is written at all without being asked, not how fast.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  std::vector<ReadRecord> seen;
  while (std::chrono::steady_clock::now() < deadline) {
    seen = tess::testing::readBack(path).records;
    if (!seen.empty()) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_EQ(seen, (std::vector<ReadRecord>{{9, payload}}));
}

TEST(JournalWriter, DiscardDeletesTheJournalAndItsLock) {
  const tess::testing::TempDir dir;
  const std::string path = dir.file("a.journal");
  TJournalWriter writer(path, tess::testing::sampleHeader());
  writer.append(1, Bytes{5});
  ASSERT_TRUE(writer.flush());
  // An append after a discard, followed by a second discard, must leave the folder empty.
  writer.discard();
  writer.append(1, Bytes{6});
  writer.discard();
  EXPECT_TRUE(dir.entries().empty());
}

// After the first failure nothing more is written, and the reason stays the first one.
void expectFailedOnce(TJournalWriter& writer, const std::string& named) {
  EXPECT_FALSE(writer.flush());
  EXPECT_TRUE(writer.failed());
  const std::string first = writer.errorString();
  EXPECT_NE(first.find(named), std::string::npos) << first;
  // Appends after the failure must neither make flush succeed nor change the reason.
  for (int i = 0; i < 50; ++i) writer.append(1, Bytes(100, 1));
  EXPECT_FALSE(writer.flush());
  EXPECT_EQ(writer.errorString(), first);
}

TEST(JournalWriter, FailsOnceWhenTheFolderIsAFile) {
  const tess::testing::TempDir dir;
  // A plain file stands where the writer needs its folder, so making the folder fails and the
  // reason names it.
  tess::testing::writeBytes(dir / "plain", Bytes{1});
  TJournalWriter writer((dir / "plain" / "a.journal").string(), tess::testing::sampleHeader());
  writer.append(1, Bytes{1});
  expectFailedOnce(writer, "plain");
}

TEST(JournalWriter, FailsOnceForAHeaderAJournalCannotHold) {
  const tess::testing::TempDir dir;
  auto header = tess::testing::sampleHeader();
  // One character over the client-version limit, so encoding the start fails and no file is made
  // at all.
  header.clientVersion = std::string(tess::recovery::kMaxJournalClientVersion + 1, 'v');
  TJournalWriter writer(dir.file("a.journal"), header);
  expectFailedOnce(writer, "client version");
  EXPECT_TRUE(dir.entries().empty());
}

#ifndef _WIN32
TEST(JournalWriter, FailsOnceInAFolderItMayNotWrite) {
  const tess::testing::TempDir dir;
  const auto folder = dir / "locked";
  std::filesystem::create_directory(folder);
  // Opens the temporary folder to everyone, so the unprivileged child can reach the folder inside
  // it.
  std::filesystem::permissions(dir.path(), std::filesystem::perms::all);
  // Read and search only, for owner, group and others alike, so an unprivileged process cannot
  // create a file in it.
  std::filesystem::permissions(
      folder, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec |
                  std::filesystem::perms::others_read | std::filesystem::perms::others_exec |
                  std::filesystem::perms::group_read | std::filesystem::perms::group_exec);
  const std::string path = (folder / "a.journal").string();
  // Runs in an unprivileged child, because a privileged user could write despite the permissions.
  // The child's return value tells which check failed.
  const int result = tess::testing::runUnprivileged([&] {
    TJournalWriter writer(path, tess::testing::sampleHeader());
    writer.append(1, Bytes{1});
    if (writer.flush() || !writer.failed()) return 1;
    const std::string first = writer.errorString();
    if (first.find("locked") == std::string::npos) return 2;
    for (int i = 0; i < 50; ++i) writer.append(1, Bytes{2});
    if (writer.flush() || writer.errorString() != first) return 3;
    return 0;
  });
  EXPECT_EQ(result, 0);
  // Nothing was made in the folder, not even a lock.
  EXPECT_TRUE(tess::testing::TempDir::entriesOf(folder).empty());
}
#endif

}  // namespace
