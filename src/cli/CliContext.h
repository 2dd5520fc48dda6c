#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "cli/CliArgs.h"
#include "cli/ConsoleHost.h"
#include "core/versionCatalog.h"
#include "platform/platform.h"
#include "sprite/TSprLayout.h"
#include "sprite/TSpriteFile.h"

namespace tess::cli {

// Errors in this layer: a subcommand reports each problem with error() or note() and returns its
// exit status; an exception that still escapes one is reported as an error with status 2.

// Exit statuses, as diff and cmp have them.
enum TExit : int { kExitOk = 0, kExitNegative = 1, kExitTrouble = 2 };

// What every subcommand shares: the options common to all, the catalog, the host and the two
// output streams.
class TCliContext {
 public:
  TCliContext(const TArguments& arguments, std::FILE* out, std::FILE* err);

  // Reads the catalog named by --config, or config.ini beside the executable. False (after
  // reporting why) when it cannot be read.
  [[nodiscard]] bool loadCatalog();
  const std::vector<TVersionInfo>& versions() const noexcept { return FVersions; }
  // The path the catalog was read from.
  const std::string& catalogPath() const noexcept { return FCatalogPath; }
  // The catalog entry called `name`, or nullptr.
  const TVersionInfo* versionNamed(const std::string& name) const noexcept;
  // The first catalog entry with `signature`, or nullptr, as "Auto detect" chooses.
  const TVersionInfo* versionWithSignature(std::int32_t signature) const noexcept;
  // The catalog entry called `name`, or the layout variant of one that `name` spells, as the
  // editor names them: "10.98 (16-bit, alpha)".
  std::optional<TVersionInfo> resolveVersion(const std::string& name) const;

  // One line on standard error: the program, the file (when there is one) and the reason.
  void error(const std::string& file, const std::string& reason) const;
  void usageError(const std::string& reason) const;
  // Results go to standard output, unless --quiet.
  void print(const std::string& line) const;
  // A JSON answer: one line, keys in the order they were added. Text that is not UTF-8 is
  // replaced, so that a reader always gets valid JSON.
  void printJson(const nlohmann::ordered_json& value) const;
  // Something the user should know that is no error ("note: ..."), on standard error, unless
  // --quiet.
  void note(const std::string& file, const std::string& text) const;

  bool quiet() const noexcept { return FQuiet; }
  bool showProgress() const noexcept { return !FQuiet && stderrIsTerminal(); }
  const TArguments& arguments() const noexcept { return FArguments; }
  TConsoleHost& host() noexcept { return FHost; }

 private:
  const TArguments& FArguments;
  std::FILE* FOut;
  std::FILE* FErr;
  bool FQuiet;
  TConsoleHost FHost;
  std::string FCatalogPath;
  std::vector<TVersionInfo> FVersions;
};

// Why a version name is refused: no catalog entry, nor a layout variant of one, is called that.
// It points at the subcommand that lists them.
[[nodiscard]] std::string noVersionReason(const std::string& name);
// A JSON answer as the tool prints it: one line, keys in the order they were added, text that is
// not UTF-8 replaced, so that a reader always gets valid JSON.
[[nodiscard]] std::string jsonLine(const nlohmann::ordered_json& value);

// Finishes or undoes a write of a pair that stopped half-way beside `path` (see writeFilePair),
// noting what was done; false (after reporting it) when it could not be.
[[nodiscard]] bool settledPair(TCliContext& context, const std::string& path);

// A sprite file read for a subcommand, with what was learnt about it on the way.
struct TOpenedFile {
  std::string path;
  std::unique_ptr<TSpriteFile> file;
  TSprLayout layout;
  // The version the file was read as when its signature is that version's (a catalog entry or
  // a layout variant of one), else the catalog entry whose signature the file has, if any.
  std::optional<TVersionInfo> version;
  std::int32_t signature = 0;
  std::uint64_t bytes = 0;
};

// How a file is to be read: as the version --client names, or as "Auto detect" finds it (with
// the layout detection for signatures the catalog lacks).
struct TReadAs {
  TSprLayout layout;
  // The catalog entry, or layout variant of one, read as; none for a signature the catalog
  // lacks.
  std::optional<TVersionInfo> version;
};
[[nodiscard]] bool resolveReadAs(TCliContext& context, const std::string& path, TReadAs& readAs,
                                 std::string& reason);
// `path` can be read, and as what: false (after reporting the file and the reason) when not.
[[nodiscard]] bool readableAs(TCliContext& context, const std::string& path, TReadAs& readAs);

// Reads `path` as --client says. False (after reporting the file and the reason) when it cannot.
[[nodiscard]] bool openSpriteFile(TCliContext& context, const std::string& path,
                                  TOpenedFile& opened);

// When --client names a version that does not read `path` as `failed`, its layout: the editor's
// hint of the version that does, and how to choose it. Empty when --client is auto or no other
// version reads the file.
[[nodiscard]] std::string clientHint(const TCliContext& context, const std::string& path,
                                     TSprLayout failed);

// Why `path` cannot be read as a file ("no such file", "is a folder, not a file", or what the
// system says), or empty when it looks readable.
[[nodiscard]] std::string unreadableReason(const std::string& path);

// The bytes of a whole file, or false with the reason the system gives.
[[nodiscard]] bool readWholeFile(const std::string& path, std::vector<std::uint8_t>& bytes,
                                 std::string& reason);

// Whether `path` may be written: it does not exist, or --force allows replacing it. A folder is
// never replaced. False with the reason otherwise.
[[nodiscard]] bool mayWrite(const std::string& path, bool force, std::string& reason);

// Why a file at `path` could not be written: what the writer said (`said`), or as far as can be
// told afterwards.
[[nodiscard]] std::string writeFailureReason(const std::string& path, const std::string& said);

// A folder to write into. `folderToWriteInto` reports it and returns false when something that
// is not a folder stands at `folder`; `createFolder` makes it, with the folders above it, and
// reports a failure the same way. `inFolder` names `name` inside it.
[[nodiscard]] bool folderToWriteInto(TCliContext& context, const std::string& folder);
[[nodiscard]] bool createFolder(TCliContext& context, const std::string& folder);
[[nodiscard]] std::string inFolder(const std::string& folder, const std::string& name);

// Whether both names reach one existing file.
using platform::sameFile;

}  // namespace tess::cli
