#include "platform/platform.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>

namespace tess::platform {

namespace {

[[noreturn]] void fail(const std::string& what, const std::string& path, int error) {
  throw FileError(what, path, std::strerror(error));
}

int descriptorOf(std::intptr_t handle) noexcept { return static_cast<int>(handle); }

std::string folderOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

}  // namespace

DurableAppendFile::DurableAppendFile(const std::string& path) : FPath(path), FHandle(-1) {
  // The journal holds the user's unsaved work, which other users have no business reading.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) fail("Cannot create", path, errno);
  FHandle = fd;
}

DurableAppendFile::~DurableAppendFile() {
  if (FHandle >= 0) ::close(descriptorOf(FHandle));
}

void DurableAppendFile::append(const void* data, std::size_t size) {
  if (FHandle < 0) fail("Cannot write", FPath, EBADF);
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  while (size > 0) {
    const std::size_t chunk = size < std::size_t{1} << 30 ? size : std::size_t{1} << 30;
    const ssize_t written = ::write(descriptorOf(FHandle), bytes, chunk);
    if (written < 0) {
      if (errno == EINTR) continue;
      fail("Cannot write", FPath, errno);
    }
    if (written == 0) fail("Cannot write", FPath, EIO);
    bytes += written;
    size -= static_cast<std::size_t>(written);
  }
}

void DurableAppendFile::sync() {
  if (FHandle < 0) fail("Cannot flush", FPath, EBADF);
  if (::fsync(descriptorOf(FHandle)) != 0) fail("Cannot flush", FPath, errno);
  if (FNameSynced) return;
  // A new file's bytes on the disk are no use after a crash unless its folder entry is too.
  const int folder = ::open(folderOf(FPath).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    // Some file systems refuse to flush a folder; the file itself is flushed, so this is best
    // effort.
    ::fsync(folder);
    ::close(folder);
  }
  FNameSynced = true;
}

void DurableAppendFile::close() {
  if (FHandle < 0) return;
  const int fd = descriptorOf(FHandle);
  FHandle = -1;
  if (::close(fd) != 0) fail("Cannot close", FPath, errno);
}

}  // namespace tess::platform
