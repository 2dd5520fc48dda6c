// "dat info|dump|verify": an older client's object file (Tibia.dat), alone or beside its sprite
// file.

#include <algorithm>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "cli/CliActions.h"
#include "cli/Commands.h"
#include "cli/ObjectFilesCli.h"
#include "core/objectPair.h"
#include "core/versionDetect.h"
#include "objects/objectFile.h"
#include "objects/spriteUsage.h"

namespace tess::cli {

namespace {

using json = nlohmann::ordered_json;
using objects::TObject;
using objects::TObjectCategory;

// The stored signature is unsigned; it is reinterpreted as signed only because signatureHex takes
// an int32.
std::string signatureText(std::uint32_t signature) {
  return signatureHex(static_cast<std::int32_t>(signature));
}

// ---- info -----------------------------------------------------------------------------------

int runDatInfo(TCliContext& context, const std::vector<std::string>& operands) {
  if (operands.size() != 1) {
    context.usageError("dat info takes one FILE.dat");
    return kExitTrouble;
  }
  std::optional<TVersionInfo> chosen;
  // A failure returns without a message here. chosen may stay empty and is handed to
  // readObjectFile as it is.
  if (!clientVersion(context, chosen)) return kExitTrouble;
  TObjectFileRead read;
  if (!readObjectFile(context, operands[0], chosen, read)) return kExitTrouble;
  // Only an unreadable header ends info. A file whose header reads but whose body does not open is
  // still described, and its reason becomes the one problem.
  if (!read.header) {
    context.error(read.path, read.reason);
    return kExitTrouble;
  }
  const objects::TObjectHeader& header = *read.header;
  std::vector<std::string> problems;
  if (!read.opened) problems.push_back(read.reason);
  // The reference summary needs the opened file. So, like the layout, it is null in JSON and left
  // out of the text when opening failed.
  std::optional<objects::TReferenceSummary> summary;
  if (read.opened) summary = objects::summarizeReferences(read.opening.file);
  // The catalog entry whose original object files have this signature.
  const TVersionInfo* const owner =
      versionWithObjectSignature(header.signature, context.versions());

  if (context.arguments().has("json")) {
    // Every key is always present, with null where the file gives no answer, so a script can rely
    // on the same keys each time.
    json answer = {
        {"signature", signatureText(header.signature)},
        {"version", owner ? json(owner->name) : json(nullptr)},
        {"layout", read.opened ? layoutJson(read.opening.file.layout(), read.opening.layoutName)
                               : json(nullptr)},
        {"triedFirst",
         read.opening.firstFailure.empty() ? json(nullptr) : json(read.opening.firstFailure)},
        {"alsoReadsAs", read.opening.alsoRead},
        {"items", header.items()},
        {"highestItemId", header.highestItemId},
        {"outfits", header.outfits},
        {"effects", header.effects},
        {"missiles", header.missiles},
        {"highestSpriteId", summary ? json(summary->highestId) : json(nullptr)},
        {"references", summary ? json(summary->references) : json(nullptr)},
        {"transparent", summary ? json(summary->transparent) : json(nullptr)},
        {"bytes", read.bytes},
        {"problems", problems}};
    context.print(jsonLine(answer));
  } else {
    context.print("signature: " + signatureText(header.signature));
    context.print("version: " + (owner ? owner->name : std::string("unknown")));
    context.print("layout: " + (read.opened ? read.opening.layoutName : std::string("none")));
    // The printed range always starts at 100 and is left out when there are no items.
    context.print("items: " + std::to_string(header.items()) +
                  (header.items() > 0 ? " (100-" + std::to_string(header.highestItemId) + ")"
                                      : std::string()));
    context.print("outfits: " + std::to_string(header.outfits));
    context.print("effects: " + std::to_string(header.effects));
    context.print("missiles: " + std::to_string(header.missiles));
    if (summary) {
      context.print("highest sprite ID: " + std::to_string(summary->highestId));
      context.print("sprite references: " + std::to_string(summary->references) + " (" +
                    std::to_string(summary->transparent) + " transparent)");
    }
    context.print("bytes: " + std::to_string(read.bytes));
    context.print("problems: " + std::to_string(problems.size()));
    for (const std::string& problem : problems) context.print("  " + problem);
  }
  // A file that could be described but had a problem exits negative rather than with trouble.
  return problems.empty() ? kExitOk : kExitNegative;
}

// ---- dump -----------------------------------------------------------------------------------

// The objects --category and --ids select, in file order; false (after reporting it) for an
// option that cannot be read or a selection of nothing.
bool selectObjects(TCliContext& context, const objects::TObjectFile& file, const std::string& path,
                   std::vector<std::size_t>& selected) {
  // Both options are read and checked before anything is selected, so a bad value fails with the
  // selection untouched.
  std::optional<TObjectCategory> only;
  if (const auto name = context.arguments().value("category")) {
    only = objects::categoryNamed(*name);
    if (!only) {
      context.usageError("--category takes item, outfit, effect or missile, not \"" + *name + "\"");
      return false;
    }
  }
  std::optional<TIdList> ids;
  if (const auto text = context.arguments().value("ids")) {
    TIdList list;
    std::string reason;
    if (!TIdList::parse(*text, list, reason)) {
      context.usageError(reason);
      return false;
    }
    ids = list;
  }
  selected.clear();
  // base is the file index of the current category's first object. It grows by every category's
  // count, selected or not, so each index stays aligned with file order.
  std::size_t base = 0;
  for (const TObjectCategory category : objects::kObjectCategories) {
    const std::uint32_t count = file.header().count(category);
    const std::uint32_t first = objects::firstIdOf(category);
    if (!only || *only == category) {
      if (!ids) {
        for (std::uint32_t k = 0; k < count; ++k) selected.push_back(base + k);
      } else if (count > 0) {
        std::int64_t beyond = 0;
        // This category's last ID; e.g. first 100 and count 5000 give 5099. IDs below first are
        // dropped, and ID 105 lands at base + 5.
        const auto last = static_cast<std::int32_t>(first + count - 1);
        for (const std::int32_t id : ids->resolve(last, beyond)) {
          if (static_cast<std::uint32_t>(id) >= first) selected.push_back(base + (id - first));
        }
      }
    }
    base += count;
  }
  // An empty selection is an error, also when the file holds no objects at all.
  if (selected.empty()) {
    context.error(path, "no objects selected");
    return false;
  }
  return true;
}

// Values other than 0 and 1 still print, with their number.
std::string groupTypeName(std::uint8_t type) {
  switch (type) {
    case 0:
      return "idle";
    case 1:
      return "moving";
    default:
      return "type " + std::to_string(type);
  }
}

std::string modeName(std::uint8_t mode) {
  switch (mode) {
    case 0:
      return "asynchronous";
    case 1:
      return "synchronous";
    default:
      return "mode " + std::to_string(mode);
  }
}

// propertyIn may not know the property in this layout's family; the entry then has id 0 and no
// value.
json propertyJson(const objects::TObjectProperty& property, const objects::TObjectLayout& layout) {
  const auto info = objects::propertyIn(layout.family, property.property);
  json entry = {{"name", std::string(objects::propertyName(property.property))},
                {"id", info ? info->id : 0}};
  const objects::TPayload payload = info ? info->payload : objects::TPayload::None;
  if (payload == objects::TPayload::None) return entry;
  const auto fields = objects::payloadFieldNames(property.property);
  json value = json::object();
  // payloadNumbers says how many numbers the payload holds; each number is paired by position with
  // a field name.
  for (std::size_t i = 0; i < objects::payloadNumbers(payload); ++i) {
    value[std::string(fields[i])] = property.values[i];
  }
  // A market payload also carries a name, stored as Latin-1 and converted to UTF-8 for JSON.
  if (payload == objects::TPayload::Market) value["name"] = latin1ToUtf8(property.text);
  entry["value"] = std::move(value);
  return entry;
}

std::string propertyText(const objects::TObjectProperty& property,
                         const objects::TObjectLayout& layout) {
  const auto info = objects::propertyIn(layout.family, property.property);
  std::string text(objects::propertyName(property.property));
  const objects::TPayload payload = info ? info->payload : objects::TPayload::None;
  const auto fields = objects::payloadFieldNames(property.property);
  for (std::size_t i = 0; i < objects::payloadNumbers(payload); ++i) {
    text += " " + std::string(fields[i]) + "=" + std::to_string(property.values[i]);
    // The name follows the third number, quoted as a JSON string, so spaces and quotes in it stay
    // unambiguous.
    if (payload == objects::TPayload::Market && i == 2) {
      text += " name=" + json(latin1ToUtf8(property.text)).dump();
    }
  }
  return text;
}

json blockJson(const objects::TFrameGroup& group) {
  const objects::TSpriteBlock& block = group.block;
  const objects::TBlockShape& shape = block.shape;
  // Stays null when the block has no animation; when it has one, durations is always an array,
  // possibly empty.
  json animation = nullptr;
  if (block.animation) {
    json durations = json::array();
    for (const objects::TFrameDuration& d : block.animation->durations) {
      durations.push_back({{"minimum", d.minimum}, {"maximum", d.maximum}});
    }
    animation = {{"mode", block.animation->mode},
                 {"loops", block.animation->loops},
                 {"start", block.animation->start},
                 {"durations", std::move(durations)}};
  }
  return {{"type", group.type},         {"width", shape.width},
          {"height", shape.height},     {"exactSize", shape.exactSize},
          {"layers", shape.layers},     {"patternX", shape.patternX},
          {"patternY", shape.patternY}, {"patternZ", shape.patternZ},
          {"frames", shape.frames},     {"animation", std::move(animation)},
          {"sprites", block.sprites}};
}

json objectJson(const TObject& object, const objects::TObjectLayout& layout) {
  json properties = json::array();
  for (const auto& property : object.properties)
    properties.push_back(propertyJson(property, layout));
  json groups = json::array();
  for (const auto& group : object.groups) groups.push_back(blockJson(group));
  return {{"category", std::string(objects::categoryName(object.category))},
          {"id", object.id},
          {"properties", std::move(properties)},
          {"grouped", object.grouped},
          {"groups", std::move(groups)}};
}

void printObjectText(TCliContext& context, const TObject& object,
                     const objects::TObjectLayout& layout) {
  context.print(objects::objectName(object.category, object.id));
  for (const auto& property : object.properties) {
    context.print("  " + propertyText(property, layout));
  }
  for (std::size_t g = 0; g < object.groups.size(); ++g) {
    const objects::TFrameGroup& group = object.groups[g];
    const objects::TBlockShape& shape = group.block.shape;
    std::string sizes =
        std::to_string(shape.width) + "x" + std::to_string(shape.height) + " tiles, exact size " +
        std::to_string(shape.exactSize) + ", " + countOf(shape.layers, "layer") + ", patterns " +
        std::to_string(shape.patternX) + "x" + std::to_string(shape.patternY) + "x" +
        std::to_string(shape.patternZ) + ", " + countOf(shape.frames, "frame");
    std::string indent = "  ";
    // Grouped objects print each group's index and type and indent its lines one step deeper; the
    // others print each group as "texture".
    if (object.grouped) {
      context.print("  group " + std::to_string(g) + " (" + groupTypeName(group.type) +
                    "): " + sizes);
      indent = "    ";
    } else {
      context.print("  texture: " + sizes);
    }
    if (const auto& animation = group.block.animation) {
      std::string line = indent + "animation: " + modeName(animation->mode) + ", loops " +
                         std::to_string(animation->loops) + ", start " +
                         std::to_string(animation->start) + ", durations";
      for (const objects::TFrameDuration& d : animation->durations) {
        line += ' ';
        line += std::to_string(d.minimum);
        line += '-';
        line += std::to_string(d.maximum);
      }
      context.print(line);
    }
    std::string sprites = indent + "sprites:";
    for (const std::uint32_t id : group.block.sprites) {
      sprites += ' ';
      sprites += std::to_string(id);
    }
    context.print(sprites);
  }
}

int runDatDump(TCliContext& context, const std::vector<std::string>& operands) {
  if (operands.size() != 1) {
    context.usageError("dat dump takes one FILE.dat");
    return kExitTrouble;
  }
  std::optional<TVersionInfo> chosen;
  if (!clientVersion(context, chosen)) return kExitTrouble;
  TObjectFileRead read;
  if (!readObjectFile(context, operands[0], chosen, read)) return kExitTrouble;
  // Unlike info, dump needs a fully opened file, since it decodes objects.
  if (!read.opened) {
    context.error(read.path, read.reason);
    return kExitTrouble;
  }
  const objects::TObjectFile& file = read.opening.file;
  std::vector<std::size_t> selected;
  if (!selectObjects(context, file, read.path, selected)) return kExitTrouble;

  const bool asJson = context.arguments().has("json");
  // The head line loses its last character and gains "objects":[. With one object per line, commas
  // between them and the final "]}", the whole output is a single JSON object.
  if (asJson) {
    // One object to a line, which a reader can follow and a script can still parse whole.
    const std::optional<TVersionInfo>& version = read.opening.version;
    const json head = {{"signature", signatureText(file.header().signature)},
                       {"version", version ? json(version->name) : json(nullptr)},
                       {"layout", layoutJson(file.layout(), read.opening.layoutName)}};
    std::string text = jsonLine(head);
    text.pop_back();
    context.print(text + ",\"objects\":[");
  }
  for (std::size_t n = 0; n < selected.size(); ++n) {
    TObject object;
    std::string reason;
    // Objects are decoded one at a time as they are printed, so a failure stops the output after
    // the objects already printed.
    if (!file.decode(selected[n], object, reason)) {
      context.error(read.path, reason);
      return kExitTrouble;
    }
    if (asJson) {
      context.print(jsonLine(objectJson(object, file.layout())) +
                    (n + 1 < selected.size() ? "," : ""));
    } else {
      printObjectText(context, object, file.layout());
    }
  }
  if (asJson) context.print("]}");
  return kExitOk;
}

// ---- verify ---------------------------------------------------------------------------------

int runDatVerify(TCliContext& context, const std::vector<std::string>& operands) {
  const bool pair = context.arguments().has("pair");
  // With --pair both files are required; without it the sprite file is optional.
  if (operands.empty() || operands.size() > 2 || (pair && operands.size() != 2)) {
    context.usageError(pair ? "dat verify --pair takes FILE.dat and FILE.spr"
                            : "dat verify takes FILE.dat and an optional FILE.spr");
    return kExitTrouble;
  }
  const std::string& path = operands[0];
  std::optional<TVersionInfo> chosen;
  if (!clientVersion(context, chosen)) return kExitTrouble;
  std::optional<TSpriteFileHead> sprites;
  if (operands.size() == 2) {
    sprites.emplace();
    if (!readSpriteFileHead(context, operands[1], *sprites)) return kExitTrouble;
    // An explicitly chosen version wins; otherwise the version read from the sprite file's head is
    // used.
    if (!chosen) chosen = sprites->version;
  }
  TObjectFileRead read;
  if (!readObjectFile(context, path, chosen, read)) return kExitTrouble;

  std::size_t problems = 0;
  const auto problem = [&](const std::string& text) {
    ++problems;
    context.print(path + ": " + text);
  };
  // Reached only with two operands, so sprites is always set here.
  if (pair) {
    // The sprite file as a pair's writer checks it: its head and every table entry.
    TSpriteFileCheck check;
    std::string reason;
    if (!checkSpriteFile(sprites->path, sprites->layout, check, reason)) {
      ++problems;
      context.print(sprites->path + ": " + reason);
    }
  }
  if (!read.opened) {
    problem(read.reason);
  } else if (sprites) {
    const objects::TObjectFile& file = read.opening.file;
    const std::uint32_t count = sprites->count;
    // Usage is measured against the sprite file's count, so references above it count as beyond
    // the file.
    const objects::TSpriteUsage usage(file, count);
    // The IDs beyond the sprite file, gathered per object.
    std::map<std::size_t, std::set<std::int32_t>> beyond;
    for (const std::uint32_t reference : usage.referencesBeyond()) {
      const objects::TReferenceAt at = objects::referenceAt(file, reference);
      beyond[file.objectOfReference(reference)].insert(static_cast<std::int32_t>(at.sprite));
    }
    for (const auto& [index, ids] : beyond) {
      problem(objects::objectName(file.categoryOf(index), file.idOf(index)) + " names " +
              (ids.size() == 1 ? "sprite " : "sprites ") +
              formatIdList(std::vector<std::int32_t>(ids.begin(), ids.end())) + ", beyond the " +
              std::to_string(count) + " of " + sprites->path);
    }
    const objects::TReferenceSummary& summary = usage.summary();
    context.print(path + ": highest sprite ID " + std::to_string(summary.highestId) + ", " +
                  countOf(summary.references, "reference") + ", " +
                  std::to_string(usage.unusedCount()) + " of the " + std::to_string(count) +
                  " sprites of " + sprites->path + " unused");
  }
  // problems counts both the sprite file check and the object file's problems; any of them makes
  // the exit negative.
  if (problems == 0) {
    context.print(path + ": no problems");
    return kExitOk;
  }
  context.print(path + ": " + countOf(problems, "problem"));
  return kExitNegative;
}

}  // namespace

int runDat(TCliContext& context) {
  // Each action lists the options it takes beyond the common ones.
  return runAction(context, "dat",
                   {{"info", runDatInfo, {"json"}},
                    {"dump", runDatDump, {"json", "category", "ids"}},
                    {"verify", runDatVerify, {"pair"}}});
}

}  // namespace tess::cli
