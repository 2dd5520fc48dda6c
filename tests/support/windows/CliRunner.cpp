#include "support/CliRunner.h"

#include <windows.h>

#include "platform/windows/wide.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

namespace tess::testing {

namespace {

using platform::windows::widen;

// One argument as the C runtime's parser reads it back: quoted, with backslashes doubled only
// where they precede a quote.
std::wstring quoted(const std::wstring& argument) {
  std::wstring result = L"\"";
  std::size_t backslashes = 0;
  for (const wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    if (c == L'"') backslashes = backslashes * 2 + 1;
    result.append(backslashes, L'\\');
    backslashes = 0;
    result += c;
  }
  result.append(backslashes * 2, L'\\');
  return result + L"\"";
}

// The tool is built beside the test programs; the build names it by its path on the build
// machine, which the program running here may not be able to spell.
std::wstring besideThisProgram(const std::string& tool) {
  std::wstring self(MAX_PATH * 4, L'\0');
  self.resize(::GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size())));
  return (std::filesystem::path(self).parent_path() / std::filesystem::path(tool).filename())
      .wstring();
}

class OwnedHandle {
 public:
  explicit OwnedHandle(HANDLE handle) : FHandle(handle) {}
  OwnedHandle(const OwnedHandle&) = delete;
  OwnedHandle& operator=(const OwnedHandle&) = delete;
  ~OwnedHandle() {
    if (FHandle != INVALID_HANDLE_VALUE && FHandle != nullptr) ::CloseHandle(FHandle);
  }
  HANDLE get() const { return FHandle; }

 private:
  HANDLE FHandle;
};

HANDLE inheritable(const std::wstring& path, DWORD access, DWORD disposition) {
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  const HANDLE handle = ::CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                      &inherit, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot open a stream file");
  return handle;
}

std::string slurp(const std::wstring& path) {
  std::ifstream in(std::filesystem::path(path), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

CliResult runTool(const std::string& tool, const std::vector<std::string>& arguments,
                  const std::string& scratch) {
  const std::wstring outPath = widen(scratch + "\\.stdout");
  const std::wstring errPath = widen(scratch + "\\.stderr");
  const std::wstring program = besideThisProgram(tool);
  std::wstring commandLine = quoted(program);
  for (const std::string& argument : arguments) commandLine += L" " + quoted(widen(argument));

  CliResult result;
  {
    const OwnedHandle in(inheritable(L"NUL", GENERIC_READ, OPEN_EXISTING));
    const OwnedHandle out(inheritable(outPath, GENERIC_WRITE, CREATE_ALWAYS));
    const OwnedHandle err(inheritable(errPath, GENERIC_WRITE, CREATE_ALWAYS));
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in.get();
    startup.hStdOutput = out.get();
    startup.hStdError = err.get();
    PROCESS_INFORMATION process{};
    // Under wine a start now and then fails for a moment while other programs start; a few more
    // tries tell that from a tool that cannot be started at all.
    constexpr int kTries = 5;
    for (int attempt = 1;; ++attempt) {
      if (::CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                           nullptr, &startup, &process))
        break;
      if (attempt == kTries) {
        throw std::runtime_error("cannot start " + tool + ": error " +
                                 std::to_string(::GetLastError()));
      }
      ::Sleep(200);
    }
    const OwnedHandle processHandle(process.hProcess);
    const OwnedHandle threadHandle(process.hThread);
    ::WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    if (::GetExitCodeProcess(process.hProcess, &code)) result.status = static_cast<int>(code);
  }
  result.out = slurp(outPath);
  result.err = slurp(errPath);
  ::DeleteFileW(outPath.c_str());
  ::DeleteFileW(errPath.c_str());
  return result;
}

}  // namespace tess::testing
