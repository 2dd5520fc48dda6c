#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "fileio/AtomicFile.h"
#include "platform/platform.h"
#include "support/TempDir.h"
#include "support/windows/WindowsTestSupport.h"

namespace tess {
namespace {

using testing::ScopedHandle;
using testing::TempDir;

std::vector<unsigned char> newBytes() {
  std::vector<unsigned char> bytes(std::size_t{4} << 20);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<unsigned char>(i * 13 + 1);
  return bytes;
}

// Starts the saving child on `target` and ends it with TerminateProcess as soon as it reports
// that it reached `moment`; false when it never got there.
bool killSaveAt(const std::string& target, const std::string& marker, const char* moment) {
  const std::filesystem::path child = testing::besideThisProgram(L"tess_killed_save_child.exe");
  std::wstring commandLine = L"\"" + child.wstring() + L"\" \"" + testing::widen(target) +
                             L"\" \"" + testing::widen(marker) + L"\" " + testing::widen(moment);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  // Under wine a start now and then fails for a moment; a few more tries ride that out.
  int tries = 5;
  while (!::CreateProcessW(child.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                           nullptr, &startup, &process)) {
    if (--tries == 0) return false;
    ::Sleep(200);
  }
  const ScopedHandle processHandle(process.hProcess);
  const ScopedHandle threadHandle(process.hThread);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  bool reached = false;
  while (std::chrono::steady_clock::now() < deadline) {
    if (std::filesystem::exists(platform::pathFromUtf8(marker))) {
      reached = true;
      break;
    }
    if (::WaitForSingleObject(process.hProcess, 0) == WAIT_OBJECT_0) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ::TerminateProcess(process.hProcess, 9);
  ::WaitForSingleObject(process.hProcess, INFINITE);
  return reached;
}

// A save killed in the middle of its write leaves the old file whole; one killed after its
// rename leaves the new file whole. Either way the next save of the file clears what the killed
// one left beside it. The target's folder name is one the system's code page cannot spell.
TEST(KilledSaveWindows, LeavesTheOldOrTheNewFileWholeAndTheNextSaveSweeps) {
  const TempDir dir;
  const std::string folder = platform::utf8FromPath(dir.path()) +
                             "\\\xC5\x81\xC3\xB3"
                             "d\xC5\xBA";
  ASSERT_TRUE(std::filesystem::create_directory(platform::pathFromUtf8(folder)));
  const std::string target = folder + "\\Tibia \xC3\xBF.spr";
  const std::vector<unsigned char> oldBytes(300000, 0x5A);

  struct Case {
    const char* moment;
    bool newFileExpected;
  };
  for (const Case& c : {Case{"inside", false}, Case{"after", true}}) {
    SCOPED_TRACE(c.moment);
    writeFileAtomically(target, oldBytes.data(), oldBytes.size());
    const std::string marker = dir.file(std::string("reached-") + c.moment);
    ASSERT_TRUE(killSaveAt(target, marker, c.moment));
    const auto left = testing::readBytes(platform::pathFromUtf8(target));
    if (c.newFileExpected) {
      EXPECT_TRUE(left == newBytes()) << "not the new file, " << left.size() << " bytes";
    } else {
      EXPECT_TRUE(left == oldBytes) << "not the old file, " << left.size() << " bytes";
    }
    const auto entries = testing::TempDir::entriesOf(platform::pathFromUtf8(folder));
    EXPECT_EQ(entries.size(), c.newFileExpected ? 1u : 2u) << "a temporary file is expected "
                                                              "beside the target only after a "
                                                              "kill inside the write";
    // The next save replaces the file and sweeps what the killed save left.
    writeFileAtomically(target, oldBytes.data(), oldBytes.size());
    EXPECT_EQ(testing::TempDir::entriesOf(platform::pathFromUtf8(folder)).size(), 1u);
  }
}

}  // namespace
}  // namespace tess
