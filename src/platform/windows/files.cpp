#include "platform/platform.h"
#include "platform/temporaryNames.h"
#include "platform/windows/wide.h"

#include <windows.h>

#include <chrono>
#include <cstring>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace tess::platform {

namespace {

[[noreturn]] void fail(const std::string& what, const std::string& path, DWORD error) {
  throw FileError(what, path, windows::systemMessage(error));
}

// Owns one open handle.
class Handle {
 public:
  explicit Handle(HANDLE handle) noexcept : FHandle(handle) {}
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() {
    if (valid()) ::CloseHandle(FHandle);
  }

  HANDLE get() const noexcept { return FHandle; }
  bool valid() const noexcept { return FHandle != INVALID_HANDLE_VALUE && FHandle != nullptr; }
  HANDLE release() noexcept { return std::exchange(FHandle, INVALID_HANDLE_VALUE); }
  // Closes now, so that a failure of the close itself is seen.
  bool close() noexcept { return ::CloseHandle(release()) != 0; }

 private:
  HANDLE FHandle;
};

// The largest piece one ReadFile or WriteFile call takes.
constexpr DWORD kChunk = DWORD{1} << 30;

std::string folderOf(const std::string& path) {
  const auto slash = path.find_last_of("/\\");
  if (slash == std::string::npos) return ".";
  if (slash == 0 || (slash == 2 && path[1] == ':')) return path.substr(0, slash + 1);
  return path.substr(0, slash);
}

std::string nameOf(const std::string& path) {
  const auto slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string joined(const std::string& folder, const std::string& name) {
  if (!folder.empty() && (folder.back() == '\\' || folder.back() == '/')) return folder + name;
  return folder + "\\" + name;
}

// A new, empty temporary file beside the target, under a name no one else uses. While it is open
// here nobody else may delete it, rename it or write to it: the sharing mode is the lock that
// tells a running save from one that died.
HANDLE createTemporary(const std::string& folder, const std::string& name, std::string& tempPath) {
  TemporaryNames names(joined(folder, temporaryPrefix(name)));
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    std::string candidate = names.next();
    const HANDLE file =
        ::CreateFileW(windows::widen(candidate).c_str(), GENERIC_READ | GENERIC_WRITE,
                      FILE_SHARE_READ, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      const DWORD error = ::GetLastError();
      if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) continue;
      fail("Cannot create a temporary file in", folder, error);
    }
    tempPath = std::move(candidate);
    return file;
  }
  fail("Cannot create a temporary file in", folder, ERROR_FILE_EXISTS);
}

// The open temporary file; removed unless it took the target's place. Windows deletes no file
// that is still open without shared deletion, so it is closed first.
class TemporaryFile {
 public:
  TemporaryFile(HANDLE file, std::string path) : FFile(file), FPath(std::move(path)) {}
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  ~TemporaryFile() {
    if (FCommitted) return;
    if (FFile.valid()) FFile.close();
    ::DeleteFileW(windows::widen(FPath).c_str());
  }

  HANDLE handle() const noexcept { return FFile.get(); }
  const std::string& path() const noexcept { return FPath; }
  bool close() noexcept { return FFile.close(); }
  void commit() noexcept { FCommitted = true; }

 private:
  Handle FFile;
  std::string FPath;
  bool FCommitted = false;
};

// Writes through the open temporary file at explicit offsets, so that going back to fill in a
// table never moves where the next append lands.
class HandleWriter final : public ReplacementWriter {
 public:
  HandleWriter(HANDLE file, const std::string& path) : FFile(file), FPath(path) {}

  void write(const void* data, std::size_t size) override { writeAt(FEnd, data, size); }

  void writeAt(std::uint64_t offset, const void* data, std::size_t size) override {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    while (size > 0) {
      const DWORD chunk = size < kChunk ? static_cast<DWORD>(size) : kChunk;
      OVERLAPPED at{};
      at.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
      at.OffsetHigh = static_cast<DWORD>(offset >> 32);
      DWORD written = 0;
      if (!::WriteFile(FFile, bytes, chunk, &written, &at))
        fail("Cannot write", FPath, ::GetLastError());
      if (written == 0) fail("Cannot write", FPath, ERROR_WRITE_FAULT);
      bytes += written;
      offset += written;
      size -= written;
      if (offset > FEnd) FEnd = offset;
    }
  }

 private:
  HANDLE FFile;
  const std::string& FPath;
  std::uint64_t FEnd = 0;
};

bool heldByAnother(DWORD error) noexcept {
  return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION ||
         error == ERROR_ACCESS_DENIED;
}

// Whether another program has the existing target open in a way that keeps it from being
// replaced: it did not allow others to delete it. (A virus scanner or an indexer does this for a
// moment; a program that keeps it open does it for good.)
bool isHeldOpen(const std::wstring& target) noexcept {
  const HANDLE probe =
      ::CreateFileW(target.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (probe != INVALID_HANDLE_VALUE) {
    ::CloseHandle(probe);
    return false;
  }
  return ::GetLastError() == ERROR_SHARING_VIOLATION;
}

[[noreturn]] void failHeldOpen(const std::string& path) {
  throw FileError("Cannot replace", path,
                  "another program has the file open; close it there and save again");
}

// Moves the finished temporary file over the target in one rename, which the file system does
// whole or not at all. A target held open for a moment by a scanner gets a few more tries.
void moveIntoPlace(const std::string& temporary, const std::string& path, bool durable) {
  const std::wstring from = windows::widen(temporary);
  const std::wstring to = windows::widen(path);
  const DWORD flags = MOVEFILE_REPLACE_EXISTING | (durable ? MOVEFILE_WRITE_THROUGH : 0);
  constexpr int kTries = 10;
  for (int attempt = 1;; ++attempt) {
    if (::MoveFileExW(from.c_str(), to.c_str(), flags)) return;
    const DWORD error = ::GetLastError();
    if (!heldByAnother(error) || attempt == kTries) {
      if (heldByAnother(error) && isHeldOpen(to)) failHeldOpen(path);
      fail("Cannot replace", path, error);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

}  // namespace

std::string replacedFile(const std::string& path) { return path; }

void moveFileOver(const std::string& from, const std::string& to, bool durable) {
  moveIntoPlace(from, to, durable);
}

void replaceFile(const std::string& path, const std::function<void(ReplacementWriter&)>& produce,
                 bool durable, bool sweep) {
  if (path.empty()) throw std::runtime_error("Cannot write a file without a name");
  const std::string name = nameOf(path);
  if (name.empty() || name == "." || name == "..") fail("Cannot write", path, ERROR_DIRECTORY);
  const std::string folder = folderOf(path);
  const std::wstring target = windows::widen(path);

  const DWORD attributes = ::GetFileAttributesW(target.c_str());
  const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
  if (exists && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
    fail("Cannot write", path, ERROR_DIRECTORY);
  // A file made read-only to protect it stays protected.
  if (exists && (attributes & FILE_ATTRIBUTE_READONLY) != 0)
    fail("Cannot write", path, ERROR_ACCESS_DENIED);
  if (exists && isHeldOpen(target)) failHeldOpen(path);

  if (sweep) removeStaleTemporaries(path);

  std::string tempPath;
  const HANDLE created = createTemporary(folder, name, tempPath);
  TemporaryFile temporary(created, tempPath);
  {
    HandleWriter writer(temporary.handle(), path);
    produce(writer);
  }
  if (durable && !::FlushFileBuffers(temporary.handle()))
    fail("Cannot flush", path, ::GetLastError());
  if (!temporary.close()) fail("Cannot close", path, ::GetLastError());
  // The replaced file's hidden or system mark stays with the name.
  if (exists) {
    const DWORD kept = attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
    if (kept != 0)
      ::SetFileAttributesW(windows::widen(tempPath).c_str(), kept | FILE_ATTRIBUTE_ARCHIVE);
  }
  moveIntoPlace(tempPath, path, durable);
  temporary.commit();
}

void removeStaleTemporaries(const std::string& path) noexcept {
  try {
    const std::string name = nameOf(path);
    if (name.empty() || name == "." || name == "..") return;
    const std::string folder = folderOf(path);
    const std::string prefix = temporaryPrefix(name);

    WIN32_FIND_DATAW found{};
    const HANDLE search =
        ::FindFirstFileW(windows::widen(joined(folder, prefix + "*")).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    std::vector<std::string> candidates;
    do {
      const std::string entry = windows::narrow(found.cFileName);
      if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 && isTemporaryOf(entry, prefix))
        candidates.push_back(joined(folder, entry));
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);

    for (const std::string& candidate : candidates) {
      // A running save holds its temporary file open without sharing its deletion, so this
      // fails for it; only the file of a save that died goes. (Between closing its file and
      // moving it into place a save leaves it unguarded for an instant; a sweep that hits that
      // instant makes the save fail with its reason, the target untouched.)
      ::DeleteFileW(windows::widen(candidate).c_str());
    }
  } catch (...) {
    // Sweeping is a courtesy to the folder; a save never fails because of it.
  }
}

InputFile::InputFile(const std::string& path)
    : FPath(path), FHandle(reinterpret_cast<std::intptr_t>(INVALID_HANDLE_VALUE)) {
  const std::wstring wide = windows::widen(path);
  const DWORD attributes = ::GetFileAttributesW(wide.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
    throw FileError("Cannot read", path, std::strerror(EISDIR));
  // Others may go on writing, renaming or deleting the file while it is read, as they may on
  // every other system.
  Handle file(::CreateFileW(wide.c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!file.valid()) fail("Cannot open", path, ::GetLastError());
  // A pipe or a device may never end; only a file has contents to load.
  if (::GetFileType(file.get()) != FILE_TYPE_DISK)
    throw FileError("Cannot read", path, std::strerror(EINVAL));
  LARGE_INTEGER size{};
  if (::GetFileSizeEx(file.get(), &size) && size.QuadPart > 0)
    FSizeHint = static_cast<std::uint64_t>(size.QuadPart);
  FHandle = reinterpret_cast<std::intptr_t>(file.release());
}

InputFile::~InputFile() { ::CloseHandle(reinterpret_cast<HANDLE>(FHandle)); }

std::size_t InputFile::read(void* buffer, std::size_t size) {
  const DWORD chunk = size < kChunk ? static_cast<DWORD>(size) : kChunk;
  DWORD got = 0;
  if (!::ReadFile(reinterpret_cast<HANDLE>(FHandle), buffer, chunk, &got, nullptr))
    fail("Cannot read", FPath, ::GetLastError());
  return got;
}

}  // namespace tess::platform
