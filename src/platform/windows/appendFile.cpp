/*
 * Implements the Windows side of DurableAppendFile, a write-only file that is created new, or
 * emptied if it exists, and then only appended to and flushed. The handle is kept as an integer,
 * with kNoHandle meaning closed. close() marks the handle closed before calling CloseHandle, so
 * the destructor never closes it twice. After that, append and sync fail with
 * ERROR_INVALID_HANDLE.
 */
#include "platform/platform.h"
#include "platform/windows/wide.h"

#include <windows.h>

#include <cstdint>
#include <string>

namespace tess::platform {

namespace {

[[noreturn]] void fail(const std::string& what, const std::string& path, DWORD error) {
  throw FileError(what, path, windows::systemMessage(error));
}

HANDLE handleOf(std::intptr_t handle) noexcept { return reinterpret_cast<HANDLE>(handle); }

constexpr std::intptr_t kNoHandle = -1;

}  // namespace

DurableAppendFile::DurableAppendFile(const std::string& path) : FPath(path), FHandle(kNoHandle) {
  // Others may read the journal while it grows, and delete it, but not write to it.
  const HANDLE file = ::CreateFileW(windows::widen(path).c_str(), GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  // FHandle is set only after creation succeeds, so a failed constructor leaves nothing for the
  // destructor to close.
  if (file == INVALID_HANDLE_VALUE) fail("Cannot create", path, ::GetLastError());
  FHandle = reinterpret_cast<std::intptr_t>(file);
}

DurableAppendFile::~DurableAppendFile() {
  if (FHandle != kNoHandle) ::CloseHandle(handleOf(FHandle));
}

void DurableAppendFile::append(const void* data, std::size_t size) {
  if (FHandle == kNoHandle) fail("Cannot write", FPath, ERROR_INVALID_HANDLE);
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  constexpr std::size_t kChunk = std::size_t{1} << 30;
  while (size > 0) {
    // WriteFile takes a DWORD length, so each call gets at most 1 GiB; a 3 GiB append takes at
    // least three calls.
    const DWORD chunk = static_cast<DWORD>(size < kChunk ? size : kChunk);
    DWORD written = 0;
    if (!::WriteFile(handleOf(FHandle), bytes, chunk, &written, nullptr))
      fail("Cannot write", FPath, ::GetLastError());
    // A call that succeeds yet writes nothing would loop forever, so it counts as a failure.
    if (written == 0) fail("Cannot write", FPath, ERROR_WRITE_FAULT);
    bytes += written;
    size -= written;
  }
}

void DurableAppendFile::sync() {
  if (FHandle == kNoHandle) fail("Cannot flush", FPath, ERROR_INVALID_HANDLE);
  // The file system keeps a new file's name with its data; no folder needs flushing here.
  if (!::FlushFileBuffers(handleOf(FHandle))) fail("Cannot flush", FPath, ::GetLastError());
  // Set only after a successful flush.
  FNameSynced = true;
}

void DurableAppendFile::close() {
  if (FHandle == kNoHandle) return;
  const HANDLE file = handleOf(FHandle);
  FHandle = kNoHandle;
  if (!::CloseHandle(file)) fail("Cannot close", FPath, ::GetLastError());
}

}  // namespace tess::platform
