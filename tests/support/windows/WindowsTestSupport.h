#pragma once

// Small helpers for the tests of Windows-only code.

#include <windows.h>

#include <filesystem>
#include <string>

#include "platform/windows/wide.h"

namespace tess::testing {

using platform::windows::widen;

// A handle closed when the object goes.
class ScopedHandle {
 public:
  explicit ScopedHandle(HANDLE handle) : FHandle(handle) {}
  ScopedHandle(const ScopedHandle&) = delete;
  ScopedHandle& operator=(const ScopedHandle&) = delete;
  ~ScopedHandle() { reset(); }
  HANDLE get() const { return FHandle; }
  bool valid() const { return FHandle != INVALID_HANDLE_VALUE && FHandle != nullptr; }
  void reset() {
    if (valid()) ::CloseHandle(FHandle);
    FHandle = INVALID_HANDLE_VALUE;
  }

 private:
  HANDLE FHandle;
};

// A program built beside the running test program.
inline std::filesystem::path besideThisProgram(const std::wstring& name) {
  std::wstring self(MAX_PATH * 4, L'\0');
  self.resize(::GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size())));
  return std::filesystem::path(self).parent_path() / name;
}

}  // namespace tess::testing
