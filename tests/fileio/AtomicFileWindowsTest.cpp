/*
 * Checks on Windows that writeFileAtomically either puts the new bytes in place whole or leaves
 * the target and its folder as they were. The cases cover new, empty, large and non-durable
 * writes, read-only and held-open targets, a missing folder, sweeping of what a killed save left,
 * and names outside the code page. Each test works in its own TempDir and then lists the folder,
 * so a temporary left beside the target fails the test. The last test checks reading: InputFile
 * throws FileError for a missing file or a folder.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "fileio/AtomicFile.h"
#include "platform/platform.h"
#include "sprite/TNStream.h"
#include "support/TempDir.h"
#include "support/windows/WindowsTestSupport.h"

namespace tess {
namespace {

using testing::readBytes;
using testing::ScopedHandle;
using testing::TempDir;
using testing::widen;
using testing::writeBytes;

std::vector<unsigned char> pattern(std::size_t size) {
  std::vector<unsigned char> bytes(size);
  // Byte i is i * 7 + 3 cut to 8 bits, e.g. 0 → 3, 1 → 10, 37 → 262 → 6, so a truncated or mixed
  // file compares unequal.
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<unsigned char>(i * 7 + 3);
  return bytes;
}

void write(const std::string& path, const std::vector<unsigned char>& data, bool durable = true) {
  writeFileAtomically(path, data.data(), data.size(), durable);
}

// Gives the runtime_error's message, or an empty string when the write went through; other
// exception types leave the test.
std::string failureOf(const std::string& path, const std::vector<unsigned char>& data) {
  try {
    write(path, data);
  } catch (const std::runtime_error& error) {
    return error.what();
  }
  return {};
}

// Opens `path` as another program would: reading and writing allowed to others, deleting and
// renaming not.
ScopedHandle holdOpen(const std::string& path) {
  return ScopedHandle(::CreateFileW(widen(path).c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
}

TEST(AtomicFileWindows, WritesNewFilesAndReplacesOldOnesWhole) {
  struct Case {
    const char* what;
    bool existing;
    std::size_t size;
    bool durable;
  };
  // "empty" replaces a 77-byte file with nothing, "export" is the only write with durable off, and
  // "large" is 3 << 20 = 3145728 bytes.
  for (const Case& c : {Case{"new", false, 10000, true}, Case{"replacing", true, 10000, true},
                        Case{"empty", true, 0, true}, Case{"export", true, 3000, false},
                        Case{"large", true, 3u << 20, true}}) {
    SCOPED_TRACE(c.what);
    const TempDir dir;
    const std::string target = dir.file("a.spr");
    if (c.existing) writeBytes(target, pattern(77));
    const auto data = pattern(c.size);
    write(target, data, c.durable);
    EXPECT_EQ(readBytes(target), data);
    // Only the target is listed, so the temporary the write went through is gone in every case.
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"a.spr"});
  }
}

TEST(AtomicFileWindows, AReadOnlyFileIsLeftAlone) {
  const TempDir dir;
  const std::string target = dir.file("protected.spr");
  writeBytes(target, pattern(50));
  ASSERT_TRUE(::SetFileAttributesW(widen(target).c_str(), FILE_ATTRIBUTE_READONLY));
  // The write must fail, and the 50 old bytes must survive it.
  EXPECT_NE(failureOf(target, pattern(900)), "");
  ::SetFileAttributesW(widen(target).c_str(), FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(readBytes(target), pattern(50));
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"protected.spr"});
}

// A file another program keeps open cannot be replaced on Windows: the save says so and why, and
// leaves the file and the folder as they were. Once the other program lets go, the save works.
TEST(AtomicFileWindows, AFileHeldOpenByAnotherProgramIsRefusedWithItsReason) {
  const TempDir dir;
  const std::string target = dir.file("held.spr");
  writeBytes(target, pattern(64));
  {
    const ScopedHandle other = holdOpen(target);
    ASSERT_TRUE(other.valid());
    // 500000 bytes are offered; the message must carry both the file's name and the reason.
    const std::string failure = failureOf(target, pattern(500000));
    EXPECT_NE(failure.find("held.spr"), std::string::npos) << failure;
    EXPECT_NE(failure.find("another program has the file open"), std::string::npos) << failure;
    EXPECT_EQ(readBytes(target), pattern(64));
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"held.spr"});
  }
  // The handle closed with the block above, so the same save now succeeds.
  write(target, pattern(500000));
  EXPECT_EQ(readBytes(target), pattern(500000));
}

TEST(AtomicFileWindows, AMissingFolderOrAFolderAsTargetFails) {
  const TempDir dir;
  // Neither a target under a folder that does not exist nor a target that is itself a folder may
  // be written, and the failed attempt creates nothing.
  EXPECT_NE(failureOf(dir.file("missing\\a.spr"), pattern(10)), "");
  std::filesystem::create_directory(dir / "folder");
  EXPECT_NE(failureOf(dir.file("folder"), pattern(10)), "");
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"folder"});
}

// What a killed save leaves beside its target goes with the next large save of that file; a
// temporary file whose save is still running (held open) stays, and so does every other file.
TEST(AtomicFileWindows, TheNextSaveSweepsWhatAKilledSaveLeft) {
  const TempDir dir;
  const std::string target = dir.file("big.spr");
  writeBytes(target, pattern(100));
  // Of these four, only ".big.spr.tess-abc123" is both a name the save makes for big.spr and not
  // held open, so it is the only one swept.
  writeBytes(dir.file(".big.spr.tess-abc123"), pattern(10));
  writeBytes(dir.file(".big.spr.tess-running"), pattern(10));  // not a name the save makes
  writeBytes(dir.file(".big.spr.tess-zz9999"), pattern(10));
  writeBytes(dir.file(".other.spr.tess-abc123"), pattern(10));
  const ScopedHandle running = holdOpen(dir.file(".big.spr.tess-zz9999"));
  ASSERT_TRUE(running.valid());
  // kSweepFromBytes is the size from which a save sweeps, so this write is large enough.
  write(target, pattern(kSweepFromBytes));
  EXPECT_EQ(readBytes(target), pattern(kSweepFromBytes));
  EXPECT_EQ(dir.entries(),
            (std::vector<std::string>{".big.spr.tess-running", ".big.spr.tess-zz9999",
                                      ".other.spr.tess-abc123", "big.spr"}));
}

// Names the system's code page cannot spell are written and read through their UTF-8 form.
TEST(AtomicFileWindows, UnicodeNamesAreWrittenAndReadBack) {
  const TempDir dir;
  // The literal is split before "d" because a hex escape takes every hex digit after it, and 'd'
  // would otherwise join \xB3.
  const std::string folder = platform::utf8FromPath(dir.path()) +
                             "\\\xC5\x81\xC3\xB3"
                             "d\xC5\xBA";
  ASSERT_TRUE(std::filesystem::create_directory(platform::pathFromUtf8(folder)));
  const std::string target = folder + "\\spr \xC3\xBF \xE6\x97\xA5.spr";
  const auto data = pattern(5000);
  write(target, data);
  write(target, data);  // and replaced
  // The same folder and file name, written as wide characters, must name a regular file.
  EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::path(
      L"" + dir.path().wstring() + L"\\\u0141\u00F3d\u017A\\spr \u00FF \u65E5.spr")));
  TNStream stream;
  // Both TNStream and InputFile open the file by its UTF-8 name.
  stream.LoadFromFile(target);
  EXPECT_EQ(stream.size(), data.size());
  const platform::InputFile file(target);
  EXPECT_EQ(file.sizeHint(), data.size());
}

TEST(AtomicFileWindows, ReadingRefusesFoldersAndNamesMissingFiles) {
  const TempDir dir;
  try {
    const platform::InputFile file(dir.file("missing.spr"));
    ADD_FAILURE() << "a missing file opened";
  } catch (const platform::FileError& error) {
    EXPECT_NE(std::string(error.what()).find("missing.spr"), std::string::npos);
    EXPECT_FALSE(error.reason().empty());
  }
  // A folder's path must throw FileError rather than open.
  EXPECT_THROW(platform::InputFile(platform::utf8FromPath(dir.path())), platform::FileError);
}

}  // namespace
}  // namespace tess
