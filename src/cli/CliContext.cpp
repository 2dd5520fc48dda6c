/*
 * Holds the state every subcommand shares and the file checks run before reading or writing.
 * TCliContext keeps the parsed arguments by reference, so they must outlive it, along with the
 * catalog that loadCatalog fills. Results go to the output stream; errors and notes go to the
 * error stream, one line each, and --quiet silences everything except errors. openSpriteFile
 * chains the read path: settledPair tidies a half-written pair, readableAs checks the file and
 * resolves a layout and version through resolveReadAs, the file loads, and its signature is
 * matched back to a catalog entry. The write helpers return or report reasons instead of throwing.
 */
#include "cli/CliContext.h"

#include "fileio/FilePair.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string_view>

#include <nlohmann/json.hpp>

#include "cli/SpriteIo.h"
#include "core/editorCore.h"
#include "core/versionDetect.h"
#include "platform/platform.h"

namespace tess::cli {

namespace {

namespace fs = std::filesystem;

// Reads up to `size` bytes from the start of the file.
bool readHead(const std::string& path, std::uint8_t* head, std::size_t size, std::size_t& got,
              std::string& reason) {
  try {
    platform::InputFile file(path);
    got = 0;
    // A read may return fewer bytes than asked, so this loops until `size` bytes arrive or a read
    // returns zero; `got` below `size` then means a short file, not a failure.
    while (got < size) {
      const std::size_t n = file.read(head + got, size - got);
      if (n == 0) break;
      got += n;
    }
    return true;
  } catch (const platform::FileError& error) {
    reason = error.reason();
    return false;
  }
}

}  // namespace

std::string unreadableReason(const std::string& path) {
  std::error_code error;
  const fs::file_status status = fs::status(platform::pathFromUtf8(path), error);
  // A status error is reported the same as absence, as "no such file".
  if (error || !fs::exists(status)) return "no such file";
  if (fs::is_directory(status)) return "is a folder, not a file";
  std::uint8_t byte = 0;
  std::size_t got = 0;
  std::string reason;
  // One byte is read so that open or permission failures surface with the system's reason; an
  // empty file reads zero bytes and still counts as readable.
  if (!readHead(path, &byte, 1, got, reason)) return reason;
  return {};
}

TCliContext::TCliContext(const TArguments& arguments, std::FILE* out, std::FILE* err)
    : FArguments(arguments), FOut(out), FErr(err), FQuiet(arguments.has("quiet")) {}

bool TCliContext::loadCatalog() {
  // --config wins; otherwise config.ini is appended directly to executableDirectory().
  FCatalogPath = FArguments.value("config").value_or(executableDirectory() + "config.ini");
  std::string reason;
  std::vector<TVersionInfo> versions;
  if (!readVersionCatalog(FCatalogPath, versions, &reason)) {
    // The file checks take precedence: the reader's own reason is shown only when the file exists
    // and opens but still fails to read as a catalog.
    const std::string missing = unreadableReason(FCatalogPath);
    error(FCatalogPath, "cannot read the version catalog: " + (missing.empty() ? reason : missing));
    return false;
  }
  // FVersions is replaced only on success, so a failed load leaves any earlier catalog in place.
  FVersions = std::move(versions);
  return true;
}

const TVersionInfo* TCliContext::versionNamed(const std::string& name) const noexcept {
  // This is a linear search, and the first entry with the name wins when names repeat.
  const auto found = std::find_if(FVersions.begin(), FVersions.end(),
                                  [&](const TVersionInfo& v) { return v.name == name; });
  return found == FVersions.end() ? nullptr : &*found;
}

const TVersionInfo* TCliContext::versionWithSignature(std::int32_t signature) const noexcept {
  // The first entry with the signature wins, which is how several versions sharing one signature
  // resolve.
  const auto found = std::find_if(FVersions.begin(), FVersions.end(), [&](const TVersionInfo& v) {
    return v.spriteSignature == signature;
  });
  return found == FVersions.end() ? nullptr : &*found;
}

std::optional<TVersionInfo> TCliContext::resolveVersion(const std::string& name) const {
  // Unlike versionNamed, this also accepts layout-variant names and returns a copy, not a pointer
  // into FVersions.
  return tess::versionNamed(name, FVersions);
}

void TCliContext::note(const std::string& file, const std::string& text) const {
  if (FQuiet) return;
  std::string line = "tessaline-cli: ";
  if (!file.empty()) line += file + ": ";
  line += "note: " + text;
  // Newlines in file names or text are flattened to spaces, so each message stays a single line
  // that scripts can split on.
  std::replace(line.begin(), line.end(), '\n', ' ');
  std::fprintf(FErr, "%s\n", line.c_str());
}

void TCliContext::error(const std::string& file, const std::string& reason) const {
  std::string line = "tessaline-cli: ";
  if (!file.empty()) line += file + ": ";
  line += reason;
  // One line each, whatever the reason holds.
  std::replace(line.begin(), line.end(), '\n', ' ');
  std::fprintf(FErr, "%s\n", line.c_str());
}

void TCliContext::usageError(const std::string& reason) const {
  error({}, reason + " (see tessaline-cli --help)");
}

void TCliContext::print(const std::string& line) const {
  if (FQuiet) return;
  // fwrite with an explicit size writes the whole line even if it holds a NUL byte, which "%s"
  // would cut short.
  std::fwrite(line.data(), 1, line.size(), FOut);
  std::fputc('\n', FOut);
}

std::string noVersionReason(const std::string& name) {
  return "no version \"" + name + "\" in the catalog (see tessaline-cli versions)";
}

std::string jsonLine(const nlohmann::ordered_json& value) {
  // An indent of -1 gives no newlines, and ensure_ascii false lets UTF-8 pass through. The replace
  // handler substitutes invalid UTF-8 instead of throwing.
  return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

void TCliContext::printJson(const nlohmann::ordered_json& value) const { print(jsonLine(value)); }

bool resolveReadAs(TCliContext& context, const std::string& path, TReadAs& readAs,
                   std::string& reason) {
  const std::string client = context.arguments().value("client").value_or("auto");
  // An unknown --client name fails at once with noVersionReason; auto detection is not tried as a
  // fallback.
  if (client != "auto") {
    const std::optional<TVersionInfo> version = context.resolveVersion(client);
    if (!version) {
      reason = noVersionReason(client);
      return false;
    }
    readAs.version = *version;
    readAs.layout = layoutOf(*version);
    return true;
  }
  // The editor's "Auto detect", which reads only a sample of the file where it can.
  if (const std::optional<TVersionInfo> version = detectCatalogVersion(path, context.versions())) {
    readAs.version = *version;
    readAs.layout = layoutOf(*version);
    return true;
  }
  // The layout probe is reached only when no catalog entry matched the file.
  const TSprProbe probe = probeSprFile(path);
  if (!probe.readable) {
    reason = probe.error.empty() ? "cannot read the file" : probe.error;
    return false;
  }
  const std::optional<TSprLayout> layout = probe.onlyLayout();
  if (!layout) {
    // When no single layout is found, the reason counts the layouts that read the file
    // consistently: 2 gives "2 layouts read it", and 0 gives "the file reads in no layout".
    const auto reading = std::count(probe.consistent.begin(), probe.consistent.end(), true);
    reason = "signature " + signatureHex(probe.signature) + " is not in the catalog and " +
             (reading == 0 ? std::string("the file reads in no layout")
                           : std::to_string(reading) + " layouts read it") +
             "; name a version with --client";
    return false;
  }
  // Clears any version the caller left in readAs, so an empty version always means the signature
  // is outside the catalog.
  readAs.version.reset();
  readAs.layout = *layout;
  return true;
}

bool readableAs(TCliContext& context, const std::string& path, TReadAs& readAs) {
  // The cheap existence check runs first, so a missing file or a folder gets its own plain reason
  // rather than a detection failure.
  if (const std::string reason = unreadableReason(path); !reason.empty()) {
    context.error(path, reason);
    return false;
  }
  std::string reason;
  if (!resolveReadAs(context, path, readAs, reason)) {
    context.error(path, reason);
    return false;
  }
  return true;
}

bool settledPair(TCliContext& context, const std::string& path) {
  const TPairSettlement settled = settleFilePair(path);
  if (settled.what == TPairSettled::Failed) {
    context.error(path, settled.text);
    return false;
  }
  // A Failed settlement is an error, Nothing is silent, and every other outcome is only noted.
  if (settled.what != TPairSettled::Nothing) context.note(path, settled.text);
  return true;
}

bool openSpriteFile(TCliContext& context, const std::string& path, TOpenedFile& opened) {
  opened.path = path;
  // The pair is settled before any check or read, so a write that stopped half-way is finished or
  // undone before the file is looked at.
  if (!settledPair(context, path)) return false;
  TReadAs readAs;
  if (!readableAs(context, path, readAs)) return false;
  opened.layout = readAs.layout;
  opened.file = std::make_unique<TSpriteFile>(context.host());
  TProgress progress("reading " + path, context.showProgress());
  // The listener points at the local progress object, so it is removed below, after loading and
  // before progress is destroyed.
  opened.file->onLoadSprite.push_back(TonLoadSprite(&progress, &TProgress::onSprite));
  // The taken message is dropped, so a message taken after a failed load comes from this load.
  context.host().takeMessage();
  const bool loaded = loadAs(*opened.file, path, opened.layout);
  removeListener(opened.file->onLoadSprite, TonLoadSprite(&progress, &TProgress::onSprite));
  if (!loaded) {
    // Fallback order: the file's own error, then the host's message, then a generic text.
    std::string message = opened.file->errorString();
    if (message.empty()) message = context.host().takeMessage();
    if (message.empty()) message = "cannot read the sprite file";
    if (const std::string hint = clientHint(context, path, opened.layout); !hint.empty()) {
      // The fallbacks leave message non-empty, so back() has a character to check. "bad header"
      // becomes "bad header. " plus the hint, and "bad header." gets only a space before the hint.
      const bool ended = std::string_view(".!?").find(message.back()) != std::string_view::npos;
      message += (ended ? " " : ". ") + hint;
    }
    context.error(path, message);
    return false;
  }
  opened.signature = opened.file->signature;
  // The version the file matches: the one it was read as, when the signature is that one's.
  opened.version.reset();
  // The version read as is kept only if the loaded signature agrees; otherwise the first catalog
  // entry with that signature is used, or none.
  if (readAs.version && readAs.version->spriteSignature == opened.signature) {
    opened.version = readAs.version;
  } else if (const TVersionInfo* const match = context.versionWithSignature(opened.signature)) {
    opened.version = *match;
  }
  std::error_code error;
  // With the error_code overload a failure does not throw; bytes then holds
  // static_cast<std::uintmax_t>(-1).
  opened.bytes = fs::file_size(platform::pathFromUtf8(path), error);
  return true;
}

bool readWholeFile(const std::string& path, std::vector<std::uint8_t>& bytes, std::string& reason) {
  try {
    platform::InputFile file(path);
    // bytes is cleared only after the file opens, so an open failure leaves the caller's vector as
    // it was.
    bytes.clear();
    // This is a 64 KiB buffer on the stack; each block is appended until read returns zero.
    std::uint8_t block[1 << 16];
    while (const std::size_t n = file.read(block, sizeof block)) {
      bytes.insert(bytes.end(), block, block + n);
    }
    return true;
  } catch (const platform::FileError& error) {
    reason = error.reason();
    return false;
  }
}

bool mayWrite(const std::string& path, bool force, std::string& reason) {
  std::error_code error;
  // symlink_status looks at a link itself, so any link, even a dangling one, counts as existing
  // and needs --force. A status error or absence allows the write.
  const fs::file_status status = fs::symlink_status(platform::pathFromUtf8(path), error);
  if (error || !fs::exists(status)) return true;
  if (fs::is_directory(status)) {
    reason = "is a folder";
    return false;
  }
  if (!force) {
    reason = "already exists; give --force to replace it";
    return false;
  }
  return true;
}

std::string writeFailureReason(const std::string& path, const std::string& said) {
  if (!said.empty()) return "cannot write the file: " + said;
  std::error_code error;
  const fs::path folder = fs::absolute(platform::pathFromUtf8(path), error).parent_path();
  // With no message from the writer, the only check made afterwards is the target's folder:
  // "out/x.spr" with no "out" folder gives "no such folder".
  if (!fs::is_directory(folder, error)) return "cannot write the file: no such folder";
  return "cannot write the file";
}

bool folderToWriteInto(TCliContext& context, const std::string& folder) {
  const fs::path path = platform::pathFromUtf8(folder);
  std::error_code error;
  // A missing folder passes, as does a status error; only something that is not a folder standing
  // in the way fails.
  if (fs::exists(path, error) && !fs::is_directory(path, error)) {
    context.error(folder, "is not a folder");
    return false;
  }
  return true;
}

bool createFolder(TCliContext& context, const std::string& folder) {
  std::error_code error;
  // Parent folders are created too, and a folder that already exists is no error.
  fs::create_directories(platform::pathFromUtf8(folder), error);
  if (error) {
    context.error(folder, "cannot create the folder: " + error.message());
    return false;
  }
  return true;
}

std::string inFolder(const std::string& folder, const std::string& name) {
  // The parts are joined as filesystem paths, so the platform separator is used. By
  // std::filesystem's operator/, an absolute `name` replaces `folder`.
  return platform::utf8FromPath(platform::pathFromUtf8(folder) / platform::pathFromUtf8(name));
}

std::string clientHint(const TCliContext& context, const std::string& path, TSprLayout failed) {
  const std::string client = context.arguments().value("client").value_or("auto");
  // Under auto detection there is no wrong choice to correct, so no hint is given.
  if (client == "auto") return {};
  const std::optional<TVersionInfo> other = versionThatReads(path, context.versions(), failed);
  if (!other) return {};
  // A version the catalog names, or a layout variant of one, can be named; a file whose
  // signature no entry has is read in its layout by auto detection.
  const bool named = !catalogNameOf(*other, context.versions()).empty();
  return readsAsHint(*other, context.versions()) + ". " +
         (named ? "Choose that version with --client \"" + other->name + "\"."
                : std::string("Read it with --client auto."));
}

}  // namespace tess::cli
