/*
 * Lists the version catalog, either as JSON (with `--json`) or as aligned text lines. Both forms
 * give each version's name, its signature in hex, and its layout. JSON spells the layout out as
 * count bits and alpha; text uses describeLayout. Any operand is refused as a usage error.
 */
#include <algorithm>
#include <string>

#include <nlohmann/json.hpp>

#include "cli/Commands.h"
#include "core/versionDetect.h"

namespace tess::cli {

int runVersions(TCliContext& context) {
  if (!context.arguments().operands.empty()) {
    context.usageError("versions takes no operands (name a catalog with --config)");
    return kExitTrouble;
  }
  const std::vector<TVersionInfo>& versions = context.versions();
  if (context.arguments().has("json")) {
    // ordered_json keeps the keys in insertion order, so "catalog" is printed before "versions".
    nlohmann::ordered_json json;
    json["catalog"] = context.catalogPath();
    // This starts as an empty array, so a catalog with no versions still gives "versions": [].
    json["versions"] = nlohmann::ordered_json::array();
    for (const TVersionInfo& version : versions) {
      const TSprLayout layout = layoutOf(version);
      nlohmann::ordered_json entry;
      entry["version"] = version.name;
      entry["signature"] = signatureHex(version.spriteSignature);
      entry["countBits"] = layout.countBits();
      entry["alpha"] = layout.alpha;
      json["versions"].push_back(entry);
    }
    context.printJson(json);
    return kExitOk;
  }
  // One version a line, in catalog order, which is the order "Auto detect" tries them in.
  context.print("catalog: " + context.catalogPath());
  // `width` is the longest name. Each name is padded to it plus two spaces, so the signatures line
  // up; with names "7.6" and "10.98", "7.6" gets 4 spaces.
  std::size_t width = 0;
  for (const TVersionInfo& version : versions) width = std::max(width, version.name.size());
  for (const TVersionInfo& version : versions) {
    context.print(version.name + std::string(width - version.name.size() + 2, ' ') +
                  signatureHex(version.spriteSignature) + "  " + describeLayout(layoutOf(version)));
  }
  return kExitOk;
}

}  // namespace tess::cli
