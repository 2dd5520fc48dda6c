#pragma once

// The one place that knows the operating system. Every path the program handles is a UTF-8
// std::string; each system turns it into its own kind of name here and nowhere else. Failures
// that the caller must report throw std::runtime_error with a text naming the file and the cause;
// queries that may simply not know an answer say so in their return value.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace tess::platform {

// A UTF-8 path as the standard library's path type, whatever the system's narrow code page is.
inline std::filesystem::path pathFromUtf8(std::string_view utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

inline std::string utf8FromPath(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

// Whether both names reach one existing file (links and case-blind systems included).
[[nodiscard]] inline bool sameFile(const std::string& a, const std::string& b) noexcept {
  std::error_code error;
  return std::filesystem::equivalent(pathFromUtf8(a), pathFromUtf8(b), error) && !error;
}

// The program's arguments as UTF-8, whatever code page the system passed them in.
[[nodiscard]] std::vector<std::string> utf8Arguments(int argc, char** argv);

// The full path of the running program, or empty when the system does not say.
[[nodiscard]] std::string executablePath();

[[nodiscard]] std::uint32_t processId() noexcept;

[[nodiscard]] bool stderrIsTerminal() noexcept;

// Where the system limits the size of a process's files with a signal that ends the process
// (SIGXFSZ), the signal is ignored: a write past the limit then fails like any other write.
void failWritesPastTheFileSizeLimit() noexcept;

// Standard output and error carry exactly the bytes the program writes, on every system (no line
// ends added), and a console shows them as UTF-8.
void useExactStandardStreams() noexcept;

// Zeroed, private, read-write memory straight from the system, or nullptr when it refuses.
// `hugePages` asks for a block placed and marked so that the system may back it with huge pages,
// only a hint: the block works the same without them.
[[nodiscard]] void* mapMemory(std::size_t bytes, bool hugePages) noexcept;
// Gives back a whole block mapMemory returned, with the size it was asked for.
void unmapMemory(void* block, std::size_t bytes) noexcept;

// A failure of the system on a file: what() names the action and the file, reason() is the
// system's own word on the cause ("No such file or directory").
class FileError : public std::runtime_error {
 public:
  FileError(const std::string& what, const std::string& path, std::string reason)
      : std::runtime_error(what + " \"" + path + "\": " + reason), FReason(std::move(reason)) {}
  [[nodiscard]] const std::string& reason() const noexcept { return FReason; }

 private:
  std::string FReason;
};

// A file open for reading from start to end. Failures throw FileError.
class InputFile {
 public:
  // Opens a regular file; a folder, a device or a pipe is refused, since only a file has
  // contents that end.
  explicit InputFile(const std::string& path);
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  ~InputFile();

  // The size the system reports now; only a first guess, the file may change while it is read.
  [[nodiscard]] std::uint64_t sizeHint() const noexcept { return FSizeHint; }
  // Up to `size` bytes into `buffer`; 0 at the end of the file.
  [[nodiscard]] std::size_t read(void* buffer, std::size_t size);

 private:
  std::string FPath;
  std::intptr_t FHandle;
  std::uint64_t FSizeHint = 0;
};

// Where a replacement file gets its bytes: in order, with the chance to go back and fill in bytes
// already written.
class ReplacementWriter {
 public:
  virtual ~ReplacementWriter() = default;
  virtual void write(const void* data, std::size_t size) = 0;
  virtual void writeAt(std::uint64_t offset, const void* data, std::size_t size) = 0;
};

// Replaces the file at `path` so that it is, at every moment, either the old file byte for byte
// or the whole new one written by `produce`: the bytes go to a temporary file beside it, which
// takes the target's place once whole. On any failure the target is untouched, the temporary
// file is gone, and std::runtime_error says why. An existing target the user may not write is
// refused. `durable` flushes the file (and where the system has one, its folder) to the disk
// before and after the swap. `sweep` first removes what killed writers of the same file left.
void replaceFile(const std::string& path, const std::function<void(ReplacementWriter&)>& produce,
                 bool durable, bool sweep);

// Removes the temporary files that replaceFile left beside `path` when its process was killed or
// crashed. A temporary file whose writer is still running, in this process or another, is never
// touched, nor is any other file. Best effort: never throws.
void removeStaleTemporaries(const std::string& path) noexcept;

// The file that saving to `path` replaces in the end: `path` itself, or where its symbolic links
// lead. A file staged to take its place later (moveFileOver) belongs beside this one, so that the
// move is one rename within a folder.
[[nodiscard]] std::string replacedFile(const std::string& path);

// Puts the whole file `from` in the place of `to`, in the same folder, in one rename that the
// file system does whole or not at all: `to` is at every moment the old file or the new one.
// `durable` flushes the folder to the disk afterwards. Failures throw FileError naming `to`.
void moveFileOver(const std::string& from, const std::string& to, bool durable);

// A file that only grows, for a log of work that must outlive a crash. Failures throw FileError.
class DurableAppendFile {
 public:
  // Creates the file, or empties an existing one, readable and writable by its owner alone.
  explicit DurableAppendFile(const std::string& path);
  DurableAppendFile(const DurableAppendFile&) = delete;
  DurableAppendFile& operator=(const DurableAppendFile&) = delete;
  ~DurableAppendFile();

  void append(const void* data, std::size_t size);
  // Returns once everything appended so far is on the disk, and the file's name with it.
  void sync();
  // Closes now, so that a failure of the close itself is seen.
  void close();

 private:
  std::string FPath;
  std::intptr_t FHandle;
  bool FNameSynced = false;
};

// The folder where this program keeps state of its own between runs for the current user (not
// created here), or empty when the system names none.
[[nodiscard]] std::string applicationStateFolder();

// Whether a process with this ID is running now. An ID the system reuses for a later process
// reads as alive; 0 and IDs the system cannot hold read as not running.
[[nodiscard]] bool processIsAlive(std::uint32_t id) noexcept;

// When the running process with this ID started, as a number that a later process given the same
// ID (after it ended, or after a restart of the machine) does not share; 0 when the system does
// not say.
[[nodiscard]] std::uint64_t processStartTime(std::uint32_t id) noexcept;

}  // namespace tess::platform
