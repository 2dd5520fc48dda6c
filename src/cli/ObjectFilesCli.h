#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "cli/CliContext.h"
#include "core/objectVersion.h"
#include "objects/objectFile.h"

namespace tess::cli {

// What the subcommands over object files share.

// The version --client names, or none for "auto". False (after reporting it) for a name the
// catalog lacks.
[[nodiscard]] bool clientVersion(TCliContext& context, std::optional<TVersionInfo>& version);

// What object files are checked against in a sprite file: how many sprites it has, and the
// version it is read as (as openSpriteFile finds it), without reading its records.
struct TSpriteFileHead {
  std::string path;
  TSprLayout layout;  // as it was read
  std::uint32_t count = 0;
  std::optional<TVersionInfo> version;
};
// False (after reporting it) when the file cannot be read, or its count is 0 or its offset table
// runs past its end.
[[nodiscard]] bool readSpriteFileHead(TCliContext& context, const std::string& path,
                                      TSpriteFileHead& head);

// An object file as the tool read it.
struct TObjectFileRead {
  std::string path;
  TObjectOpening opening;
  bool opened = false;
  // When it did not open: why, and the header when the file has one.
  std::string reason;
  std::optional<objects::TObjectHeader> header;
  std::uint64_t bytes = 0;
};

// Reads the file at `path` and opens it in the layout of `chosen` first (openObjectBytes).
// False (after reporting it) when the file cannot be read at all; true otherwise, with `opened`
// saying whether its objects read in some layout. Notes, unless --quiet, a layout other than
// the one tried first, and the other layouts that read it too.
[[nodiscard]] bool readObjectFile(TCliContext& context, const std::string& path,
                                  const std::optional<TVersionInfo>& chosen, TObjectFileRead& read);

// The layout as JSON: {"name", "family", "extended", "frameDurations", "frameGroups"}.
[[nodiscard]] nlohmann::ordered_json layoutJson(const objects::TObjectLayout& layout,
                                                const std::string& name);

// A sprite file and its object file read to be written again as another pair.
struct TPairPaths {
  std::string sprites;
  std::string objects;
};
struct TPairInput {
  TOpenedFile sprites;
  TObjectFileRead objects;
};
// Refuses (after reporting it) outputs that are an input or each other, or that exist without
// --force; then reads both inputs and refuses a pair out of step (objects naming sprites the
// sprite file lacks), since what is written from it would be out of step too.
// `inPlace`: the outputs are the inputs themselves, which --force allows.
[[nodiscard]] bool openPairToWrite(TCliContext& context, const TPairPaths& in,
                                   const TPairPaths& out, TPairInput& input, bool inPlace = false);

// Latin-1 text (a market name) in UTF-8, as JSON holds it.
[[nodiscard]] std::string latin1ToUtf8(const std::string& text);

}  // namespace tess::cli
