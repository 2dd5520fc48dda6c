#include "cli/ObjectFilesCli.h"

#include <vector>

namespace tess::cli {

bool clientVersion(TCliContext& context, std::optional<TVersionInfo>& version) {
  const std::string client = context.arguments().value("client").value_or("auto");
  version.reset();
  if (client == "auto") return true;
  version = context.resolveVersion(client);
  if (!version) {
    context.error({}, "no version \"" + client + "\" in the catalog");
    return false;
  }
  return true;
}

bool readObjectFile(TCliContext& context, const std::string& path,
                    const std::optional<TVersionInfo>& chosen, TObjectFileRead& read) {
  read = {};
  read.path = path;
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
  read.opened =
      openObjectBytes(std::move(bytes), chosen, context.versions(), read.opening, read.reason);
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
    if (byte < 0x80) {
      utf8 += c;
    } else {
      utf8 += static_cast<char>(0xC0 | byte >> 6);
      utf8 += static_cast<char>(0x80 | (byte & 0x3F));
    }
  }
  return utf8;
}

std::string jsonLine(const nlohmann::ordered_json& value) {
  return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace tess::cli
