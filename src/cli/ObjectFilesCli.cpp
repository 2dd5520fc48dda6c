/*
 * Holds the steps shared by the subcommands that work on object files and sprite/object pairs.
 * These are: picking the client version from --client, reading just the header of a sprite file,
 * reading and opening an object file, and checking the outputs and inputs of a pair before it is
 * rewritten. openPairToWrite runs the output checks first and only then opens both inputs through
 * openSpriteFile and readObjectFile, ending with pairProblems between them. Each function that
 * fails reports through the context before returning false.
 */
#include "cli/ObjectFilesCli.h"

#include <filesystem>
#include <vector>

#include "core/objectPair.h"

#include "platform/platform.h"

namespace tess::cli {

bool clientVersion(TCliContext& context, std::optional<TVersionInfo>& version) {
  const std::string client = context.arguments().value("client").value_or("auto");
  // The version is reset first, so "auto" and a failed lookup leave nothing from an earlier call.
  version.reset();
  if (client == "auto") return true;
  version = context.resolveVersion(client);
  if (!version) {
    context.error({}, noVersionReason(client));
    return false;
  }
  return true;
}

bool readSpriteFileHead(TCliContext& context, const std::string& path, TSpriteFileHead& head) {
  // head is cleared so a failed read leaves no fields from an earlier file.
  head = {};
  head.path = path;
  if (!settledPair(context, path)) return false;
  TReadAs readAs;
  if (!readableAs(context, path, readAs)) return false;
  std::uint8_t bytes[8] = {};
  std::size_t got = 0;
  std::uint64_t size = 0;
  try {
    platform::InputFile file(path);
    size = file.sizeHint();
    // read may return fewer bytes than asked, so the loop keeps reading until all 8 bytes are in
    // or the file ends.
    while (got < sizeof bytes) {
      const std::size_t n = file.read(bytes + got, sizeof bytes - got);
      if (n == 0) break;
      got += n;
    }
  } catch (const platform::FileError& error) {
    context.error(path, error.reason());
    return false;
  }
  const std::size_t tableStart = readAs.layout.tableStart();
  if (got < tableStart) {
    context.error(path, "the file ends inside its header");
    return false;
  }
  // The signature is the first four bytes, little-endian: bytes 01 02 03 04 give 0x04030201. The
  // top byte is cast to unsigned so that shifting it by 24 stays defined.
  const auto signature = static_cast<std::int32_t>(bytes[0] | bytes[1] << 8 | bytes[2] << 16 |
                                                   static_cast<std::uint32_t>(bytes[3]) << 24);
  // A 32-bit count is read as signed, so values with the top bit set come out negative and are
  // refused below. A 16-bit count from bytes 10 27 is 0x2710, which is 10000.
  const std::int64_t count =
      readAs.layout.sprite32 ? static_cast<std::int32_t>(bytes[4] | bytes[5] << 8 | bytes[6] << 16 |
                                                         static_cast<std::uint32_t>(bytes[7]) << 24)
                             : std::int64_t{bytes[4] | bytes[5] << 8};
  if (count <= 0) {
    context.error(path, "the sprite count is 0 or less (" + std::to_string(count) + ")");
    return false;
  }
  // Each table entry takes 4 bytes, so 1000 sprites need 4000 bytes after tableStart. The product
  // is taken in 64 bits, so a large count cannot wrap.
  if (tableStart + 4 * static_cast<std::uint64_t>(count) > size) {
    context.error(path, "the offset table of " + std::to_string(count) +
                            " sprites runs past the end of the file");
    return false;
  }
  head.count = static_cast<std::uint32_t>(count);
  head.layout = readAs.layout;
  // As openSpriteFile names it: the version read as when the signature is its own, else the
  // catalog entry with the signature.
  if (readAs.version && readAs.version->spriteSignature == signature) {
    head.version = readAs.version;
  } else if (const TVersionInfo* const match = context.versionWithSignature(signature)) {
    head.version = *match;
  }
  return true;
}

bool openPairToWrite(TCliContext& context, const TPairPaths& in, const TPairPaths& out,
                     TPairInput& input, bool inPlace) {
  // Each input is always checked against the output of the other kind. The same-kind checks are
  // added only when not writing in place, since in place those paths are meant to be the same
  // file.
  std::vector<std::pair<std::string, std::string>> apart = {{in.sprites, out.objects},
                                                            {in.objects, out.sprites}};
  if (!inPlace) {
    apart.insert(apart.end(), {{in.sprites, out.sprites}, {in.objects, out.objects}});
  }
  for (const auto& [from, to] : apart) {
    if (sameFile(from, to)) {
      context.error(to, "is an input file; a pair is never written over its input");
      return false;
    }
  }
  // Neither output may exist yet, so their names are compared too.
  std::error_code error;
  const auto full = [&](const std::string& path) {
    return std::filesystem::weakly_canonical(platform::pathFromUtf8(path), error);
  };
  // sameFile settles files that exist. Comparing weakly_canonical names catches two outputs that
  // do not exist yet but name one path.
  if (sameFile(out.sprites, out.objects) || full(out.sprites) == full(out.objects)) {
    context.error(out.objects, "is the sprite file's output too");
    return false;
  }
  std::string reason;
  for (const std::string& output : {out.sprites, out.objects}) {
    if (!mayWrite(output, context.arguments().has("force"), reason)) {
      context.error(output, reason);
      return false;
    }
  }
  if (!openSpriteFile(context, in.sprites, input.sprites)) return false;
  // The object file is opened with the version the sprite file was read as, so that version's
  // layout is tried first.
  if (!readObjectFile(context, in.objects, input.sprites.version, input.objects)) return false;
  if (!input.objects.opened) {
    context.error(in.objects, input.objects.reason);
    return false;
  }
  const std::vector<std::string> problems =
      pairProblems(input.objects.opening.file,
                   static_cast<std::uint32_t>(input.sprites.file->Sprites.size()), 5);
  if (!problems.empty()) {
    // Every problem is reported before the closing line.
    for (const std::string& problem : problems) context.error(in.objects, problem);
    context.error(in.objects, "is out of step with " + in.sprites + "; nothing was written");
    return false;
  }
  return true;
}

bool readObjectFile(TCliContext& context, const std::string& path,
                    const std::optional<TVersionInfo>& chosen, TObjectFileRead& read) {
  read = {};
  read.path = path;
  if (!settledPair(context, path)) return false;
  if (const std::string reason = unreadableReason(path); !reason.empty()) {
    context.error(path, reason);
    return false;
  }
  std::vector<std::uint8_t> bytes;
  std::string reason;
  if (!objects::readFileBytes(path, bytes, reason)) {
    context.error(path, reason);
    return false;
  }
  read.bytes = bytes.size();
  read.header = objects::objectHeaderOf(bytes);
  // openObjectBytes takes the bytes by move, so read.bytes is set before this call, while the
  // vector still holds them.
  read.opened =
      openObjectBytes(std::move(bytes), chosen, context.versions(), read.opening, read.reason);
  // A file that does not open still returns true. Callers check read.opened and report read.reason
  // themselves.
  if (read.opened) {
    const TObjectOpening& opening = read.opening;
    if (!opening.firstFailure.empty()) {
      context.note(path, "read as " + opening.layoutName + "; " + opening.firstFailure);
    }
    for (const std::string& also : opening.alsoRead) {
      context.note(path, "it reads as " + also + " too");
    }
  }
  return true;
}

nlohmann::ordered_json layoutJson(const objects::TObjectLayout& layout, const std::string& name) {
  return {{"name", name},
          {"family", std::string(objects::familyName(layout.family))},
          {"extended", layout.extended},
          {"frameDurations", layout.frameDurations},
          {"frameGroups", layout.frameGroups}};
}

std::string latin1ToUtf8(const std::string& text) {
  std::string utf8;
  utf8.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // ASCII bytes pass through unchanged. Bytes 0x80 to 0xFF become two bytes, so 0xE9 becomes
    // 0xC3 0xA9.
    if (byte < 0x80) {
      utf8 += c;
    } else {
      utf8 += static_cast<char>(0xC0 | byte >> 6);
      utf8 += static_cast<char>(0x80 | (byte & 0x3F));
    }
  }
  return utf8;
}

}  // namespace tess::cli
