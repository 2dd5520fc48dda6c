/*
 * Loads a catalog that is a JSON array of objects, keeps the ones whose "type" is "sprite" as
 * sheet entries, answers which sheet holds a sprite ID, and appends new entries to the stored
 * text. read() resolves a folder to the catalog file inside it, checks the size and reads the
 * bytes, then hands them to parse(). parse() validates each entry, sorts the good ones by first ID
 * and drops any whose IDs overlap an earlier kept one, recording every rejection as a problem
 * line. Stored state is replaced only once parse() gets past all its failure returns, so a failed
 * read leaves the previous catalog intact.
 */
#include "assets/assetCatalog.h"
#include "platform/platform.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>

namespace tess::assets {

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

// The catalog is a flat array of flat objects; later clients nest a little more. Nesting or a
// count of values far beyond that is refused, so that a hostile file cannot make the parsed
// document many times larger than the text.
constexpr int kMaxDepth = 32;
// 1 << 21 is 2,097,152 parse events.
constexpr std::size_t kMaxValues = std::size_t{1} << 21;

// Produces a label such as "entry 3 (a.png)", or just "entry 3" when "file" is missing or not a
// string.
std::string describe(std::size_t index, const Json& entry) {
  std::string name = "entry " + std::to_string(index);
  if (const auto file = entry.find("file"); file != entry.end() && file->is_string()) {
    name += " (" + file->get<std::string>() + ")";
  }
  return name;
}

// A whole number field of the entry in [minimum, maximum]; false with the reason otherwise.
bool numberField(const Json& entry, const char* key, std::int64_t minimum, std::int64_t maximum,
                 std::int64_t& value, std::string& reason) {
  const auto found = entry.find(key);
  if (found == entry.end()) {
    reason = std::string("has no \"") + key + "\"";
    return false;
  }
  if (!found->is_number_integer()) {
    reason = std::string("\"") + key + "\" is not a whole number";
    return false;
  }
  // nlohmann stores non-negative integers from the text as unsigned, so only the maximum can be
  // broken there. Every minimum passed in this file is at most zero.
  if (found->is_number_unsigned()
          ? found->get<std::uint64_t>() > std::uint64_t(maximum)
          : (found->get<std::int64_t>() < minimum || found->get<std::int64_t>() > maximum)) {
    reason = std::string("\"") + key + "\" is outside " + std::to_string(minimum) + " to " +
             std::to_string(maximum);
    return false;
  }
  value = found->get<std::int64_t>();
  return true;
}

// Fills the sheet field by field, so on false it may be half filled. The caller discards it then.
bool readSheetEntry(const Json& entry, TSheetEntry& sheet, std::string& reason) {
  const auto file = entry.find("file");
  if (file == entry.end() || !file->is_string()) {
    reason = "has no \"file\" name";
    return false;
  }
  sheet.file = file->get<std::string>();
  if (!isPlainFileName(sheet.file)) {
    reason = "its file name leaves the catalog's folder; refused";
    return false;
  }
  std::int64_t type = 0;
  if (!numberField(entry, "spritetype", 0, kSheetTypeCount - 1, type, reason) ||
      !numberField(entry, "firstspriteid", 0, kMaxSpriteId, sheet.firstId, reason) ||
      !numberField(entry, "lastspriteid", 0, kMaxSpriteId, sheet.lastId, reason)) {
    return false;
  }
  // The type was range-checked to [0, kSheetTypeCount - 1] just above.
  sheet.type = *sheetTypeFrom(type);
  // "area" is optional and takes any integer. When it is absent, sheet.area keeps its default.
  if (entry.contains("area") &&
      !numberField(entry, "area", INT64_MIN, INT64_MAX, sheet.area, reason)) {
    return false;
  }
  if (sheet.lastId < sheet.firstId) {
    reason = "its last ID " + std::to_string(sheet.lastId) + " is below its first " +
             std::to_string(sheet.firstId);
    return false;
  }
  if (sheet.count() > cellsPerSheet(sheet.type)) {
    reason = "IDs " + std::to_string(sheet.firstId) + "-" + std::to_string(sheet.lastId) +
             " are more than its " + std::to_string(cellsPerSheet(sheet.type)) + " cells";
    return false;
  }
  return true;
}

// Puts the indent at the start and after every newline, so a multi-line dump sits one level deeper
// inside the array.
std::string indented(const std::string& text, const std::string& indent) {
  std::string out = indent;
  for (const char c : text) {
    out += c;
    if (c == '\n') out += indent;
  }
  return out;
}

}  // namespace

// Gives "5" for a single ID and "5-9" for a range.
std::string idSpan(std::int64_t first, std::int64_t last) {
  if (first == last) return std::to_string(first);
  return std::to_string(first) + "-" + std::to_string(last);
}

std::string idsText(std::int64_t first, std::int64_t last) {
  return (first == last ? "ID " : "IDs ") + idSpan(first, last);
}

// The explicit length 4 keeps the NUL in the set. Refusing separators, colons, "." and ".." means
// the name can only join directly under the catalog's folder.
bool isPlainFileName(std::string_view name) noexcept {
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of(std::string_view("/\\\0:", 4)) == std::string_view::npos;
}

bool TAssetCatalog::read(const std::string& path, std::string& reason) {
  std::error_code error;
  fs::path file = platform::pathFromUtf8(path);
  // The error from is_directory is overwritten by the status call below, which decides.
  if (fs::is_directory(file, error)) file /= kCatalogFileName;
  const fs::file_status status = fs::status(file, error);
  if (error || !fs::exists(status)) {
    reason = "no " + std::string(kCatalogFileName) + " there";
    return false;
  }
  if (!fs::is_regular_file(status)) {
    reason = "is not a regular file";
    return false;
  }
  // Exactly this many bytes are read. If the file shrinks before reading, the read below fails.
  const std::uint64_t size = fs::file_size(file, error);
  if (error) {
    reason = "cannot read the catalog: " + error.message();
    return false;
  }
  if (size > kMaxCatalogBytes) {
    reason = "the catalog is " + std::to_string(size) + " bytes; more than " +
             std::to_string(kMaxCatalogBytes >> 20) + " MiB is refused";
    return false;
  }
  std::ifstream in(file, std::ios::binary);
  std::string text(static_cast<std::size_t>(size), '\0');
  if (!in || !in.read(text.data(), static_cast<std::streamsize>(text.size()))) {
    reason = "cannot read the catalog";
    return false;
  }
  return parse(std::move(text), platform::utf8FromPath(file), reason);
}

bool TAssetCatalog::parse(std::string text, const std::string& path, std::string& reason) {
  // The JSON reader stops at a NUL byte as if the text ended there; what follows would then be
  // neither read nor kept in place by a rewrite.
  if (text.find('\0') != std::string::npos) {
    reason = "is not valid JSON: it holds a NUL byte";
    return false;
  }
  bool refused = false;
  std::size_t values = 0;
  // Counts each parse event, keys and container starts and ends included. Returning false discards
  // that value but parsing goes on, so the flag makes every later event fail too.
  const Json::parser_callback_t limit = [&](int depth, Json::parse_event_t, Json&) {
    if (refused || depth > kMaxDepth || ++values > kMaxValues) {
      refused = true;
      return false;
    }
    return true;
  };
  // With exceptions off, malformed text yields a discarded value instead of throwing.
  const Json document = Json::parse(text, limit, false);
  if (refused) {
    reason = "the catalog nests too deeply or holds too many values to be a catalog";
    return false;
  }
  if (document.is_discarded()) {
    reason = "is not valid JSON";
    return false;
  }
  if (!document.is_array()) {
    reason = "is not a JSON array of entries";
    return false;
  }
  std::vector<TSheetEntry> sheets;
  std::vector<std::string> problems;
  for (std::size_t i = 0; i < document.size(); ++i) {
    const Json& entry = document[i];
    if (!entry.is_object()) {
      problems.push_back("entry " + std::to_string(i) + " is not an object");
      continue;
    }
    const auto type = entry.find("type");
    // Entries with no "type", or any type other than "sprite", are skipped without a problem line.
    if (type == entry.end() || *type != "sprite") continue;
    TSheetEntry sheet;
    std::string why;
    if (!readSheetEntry(entry, sheet, why)) {
      problems.push_back(describe(i, entry) + ": " + why);
      continue;
    }
    sheets.push_back(std::move(sheet));
  }
  // The sort is stable so that, among equal first IDs, the one listed first in the file is kept.
  std::stable_sort(sheets.begin(), sheets.end(), [](const TSheetEntry& a, const TSheetEntry& b) {
    return a.firstId < b.firstId;
  });
  std::vector<TSheetEntry> kept;
  kept.reserve(sheets.size());
  for (TSheetEntry& sheet : sheets) {
    // Kept sheets are sorted and disjoint, so the last one has the largest last ID and is the only
    // one to check. With 0-99 kept, 50-120 is dropped and 100-150 is kept.
    if (!kept.empty() && sheet.firstId <= kept.back().lastId) {
      problems.push_back(sheet.file + ": " + idsText(sheet.firstId, sheet.lastId) +
                         (sheet.count() == 1 ? " overlaps" : " overlap") + " those of " +
                         kept.back().file + " (" + idSpan(kept.back().firstId, kept.back().lastId) +
                         "); left out");
      continue;
    }
    kept.push_back(std::move(sheet));
  }
  FText = std::move(text);
  FEmptyArray = document.empty();
  FPath = path;
  // A bare file name has no parent, hence ".".
  const fs::path folder = platform::pathFromUtf8(path).parent_path();
  FFolder = folder.empty() ? "." : platform::utf8FromPath(folder);
  FSheets = std::move(kept);
  FProblems = std::move(problems);
  return true;
}

// upper_bound finds the first sheet starting after id, so the one before it starts at or below id.
// With sheets 0-99 and 200-299, id 150 reaches 0-99 and fails the lastId test, giving null.
const TSheetEntry* TAssetCatalog::sheetOf(std::int64_t id) const noexcept {
  const auto after = std::upper_bound(
      FSheets.begin(), FSheets.end(), id,
      [](std::int64_t value, const TSheetEntry& sheet) { return value < sheet.firstId; });
  if (after == FSheets.begin()) return nullptr;
  const TSheetEntry& sheet = *std::prev(after);
  return id <= sheet.lastId ? &sheet : nullptr;
}

std::int64_t TAssetCatalog::highestId() const noexcept {
  // Returns -1 when there are no sheets. Otherwise the last sheet ends highest because the sheets
  // are sorted and disjoint.
  return FSheets.empty() ? -1 : FSheets.back().lastId;
}

std::string TAssetCatalog::sheetPath(const TSheetEntry& sheet) const {
  return platform::utf8FromPath(platform::pathFromUtf8(FFolder) /
                                platform::pathFromUtf8(sheet.file));
}

std::string TAssetCatalog::withEntries(std::span<const TSheetEntry> added) const {
  // parse() accepted the text as an array, so its last character that is not white space is
  // the closing bracket; the new entries go right after whatever stands before it.
  constexpr std::string_view kSpace = " \t\r\n";
  const std::size_t close = FText.find_last_not_of(kSpace);
  // This is the position just past the last entry's "}", or just past "[" for an empty array. The
  // text holds at least "[]", so close - 1 stays in range.
  const std::size_t insertAt = FText.find_last_not_of(kSpace, close - 1) + 1;
  std::string entries;
  for (std::size_t i = 0; i < added.size(); ++i) {
    const TSheetEntry& sheet = added[i];
    // Json is ordered_json, so keys are written in the order they are set here.
    Json entry;
    entry["type"] = "sprite";
    entry["file"] = sheet.file;
    entry["spritetype"] = static_cast<int>(sheet.type);
    entry["firstspriteid"] = sheet.firstId;
    entry["lastspriteid"] = sheet.lastId;
    entry["area"] = sheet.area;
    // An array that was empty has no earlier entry to put a comma after.
    entries += (i == 0 && FEmptyArray ? "\n" : ",\n") + indented(entry.dump(2), "  ");
  }
  std::string text = FText.substr(0, insertAt) + entries;
  // An array closed on the line of its last entry is closed on a line of its own now.
  const std::string rest = FText.substr(insertAt);
  // For "[{...}]", rest is just "]", and a newline is added before it. With nothing added, the
  // text comes back unchanged.
  if (!added.empty() && rest.find('\n') == std::string::npos) text += '\n';
  return text + rest;
}

}  // namespace tess::assets
