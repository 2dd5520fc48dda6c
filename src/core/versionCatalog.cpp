#include "core/versionCatalog.h"
#include "platform/platform.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

namespace tess {

namespace {

constexpr std::string_view kSignatureKey = "SPRSignature";
constexpr std::string_view kSprite32Key = "sprite32";
constexpr std::string_view kAlphaKey = "alpha";
constexpr std::string_view kDatSignatureKey = "DATSignature";
constexpr std::string_view kDatFamilyKey = "DATFamily";
constexpr std::string_view kDatExtendedKey = "DATExtended";
constexpr std::string_view kDatDurationsKey = "DATFrameDurations";
constexpr std::string_view kDatGroupsKey = "DATFrameGroups";
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

bool isBlank(char c) noexcept {
  return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

std::string_view trim(std::string_view s) noexcept {
  while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
  return s;
}

char lowerAscii(char c) noexcept {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool sameKey(std::string_view a, std::string_view b) noexcept {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](char x, char y) { return lowerAscii(x) == lowerAscii(y); });
}

int hexValue(char c) noexcept {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Hexadecimal digits only, leading zeros not counted against the eight a 32-bit value has.
std::optional<std::uint32_t> parseHex32(std::string_view digits) noexcept {
  if (digits.empty()) return std::nullopt;
  std::uint32_t value = 0;
  int significant = 0;
  for (const char c : digits) {
    const int digit = hexValue(c);
    if (digit < 0) return std::nullopt;
    if (value != 0 || digit != 0) ++significant;
    if (significant > 8) return std::nullopt;
    value = (value << 4) | static_cast<std::uint32_t>(digit);
  }
  return value;
}

// An INI integer: an optional sign, then decimal digits, or hexadecimal digits after "$" or
// "0x". Decimal values must fit a signed 32-bit integer; hexadecimal ones may use all 32 bits.
// Anything else, including an out-of-range value, is not a number.
std::optional<std::int64_t> parseIniInteger(std::string_view text) noexcept {
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  std::int64_t magnitude = 0;
  if (!text.empty() && text.front() == '$') {
    const auto hex = parseHex32(text.substr(1));
    if (!hex) return std::nullopt;
    magnitude = *hex;
  } else if (text.size() > 1 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    const auto hex = parseHex32(text.substr(2));
    if (!hex) return std::nullopt;
    magnitude = *hex;
  } else {
    if (text.empty()) return std::nullopt;
    constexpr std::int64_t kLimit = std::int64_t{1} << 31;  // the magnitude of INT32_MIN
    for (const char c : text) {
      if (c < '0' || c > '9') return std::nullopt;
      magnitude = magnitude * 10 + (c - '0');
      if (magnitude > kLimit) return std::nullopt;
    }
    if (!negative && magnitude == kLimit) return std::nullopt;
  }
  return negative ? -magnitude : magnitude;
}

// A switch key ("sprite32", "alpha"): on when the integer's lowest 8 bits are not all zero.
bool switchFrom(const std::optional<std::string>& text) noexcept {
  const auto value = text ? parseIniInteger(*text) : std::nullopt;
  return value && (static_cast<std::uint64_t>(*value) & 0xFFu) != 0;
}

struct SectionValues {
  std::string name;
  std::optional<std::string> signature;
  std::optional<std::string> sprite32;
  std::optional<std::string> alpha;
  std::optional<std::string> datSignature;
  std::optional<std::string> datFamily;
  std::optional<std::string> datExtended;
  std::optional<std::string> datDurations;
  std::optional<std::string> datGroups;
};

void fail(std::string* reason, std::string text) {
  if (reason) *reason = std::move(text);
}

// Keeps the first value of each key the catalog knows; other keys, and keys before the first
// section, carry nothing for it.
void keepValue(std::vector<SectionValues>& sections, std::string_view key, std::string_view value) {
  if (sections.empty()) return;
  SectionValues& values = sections.back();
  const std::pair<std::string_view, std::optional<std::string>*> keys[] = {
      {kSignatureKey, &values.signature},
      {kSprite32Key, &values.sprite32},
      {kAlphaKey, &values.alpha},
      {kDatSignatureKey, &values.datSignature},
      {kDatFamilyKey, &values.datFamily},
      {kDatExtendedKey, &values.datExtended},
      {kDatDurationsKey, &values.datDurations},
      {kDatGroupsKey, &values.datGroups},
  };
  for (const auto& [name, kept] : keys) {
    if (sameKey(key, name)) {
      if (!*kept) *kept = std::string(value);
      return;
    }
  }
}

// "DATSignature": hexadecimal signatures separated by commas, blanks around each dropped.
std::optional<std::vector<std::uint32_t>> parseSignatureList(std::string_view text) {
  std::vector<std::uint32_t> signatures;
  for (;;) {
    const std::size_t comma = text.find(',');
    const auto signature = parseHex32(trim(text.substr(0, comma)));
    if (!signature) return std::nullopt;
    signatures.push_back(*signature);
    if (comma == std::string_view::npos) return signatures;
    text.remove_prefix(comma + 1);
  }
}

// The object file keys of a section into `version`; false with the reason for a value that
// cannot be read.
bool readObjectKeys(const SectionValues& section, TVersionInfo& version, std::string* reason) {
  if (section.datSignature) {
    auto signatures = parseSignatureList(*section.datSignature);
    if (!signatures) {
      fail(reason, "[" + section.name + "]: \"DATSignature\" is not hexadecimal");
      return false;
    }
    version.objectSignatures = std::move(*signatures);
  }
  if (section.datFamily) {
    const auto family = objects::familyNamed(*section.datFamily);
    if (!family) {
      std::string names;
      for (const objects::TObjectFamily each : objects::kObjectFamilies) {
        names += (names.empty() ? "" : ", ") + std::string(objects::familyName(each));
      }
      fail(reason, "[" + section.name + "]: \"DATFamily\" is none of " + names);
      return false;
    }
    version.objectLayout =
        objects::TObjectLayout{*family, switchFrom(section.datExtended),
                               switchFrom(section.datDurations), switchFrom(section.datGroups)};
  }
  return true;
}

// Reads the sections and their values. A structural fault anywhere (a broken section line, a line
// too long) fails at once; a line that is no "key=value" (or "key: value") is only reported in
// `firstBadLine`, so that a file without sections is told so first. Two sections of one name are
// two versions.
bool layOut(std::string_view text, std::vector<SectionValues>& sections, std::size_t& firstBadLine,
            std::string* reason) {
  if (text.find('\0') != std::string_view::npos) {
    fail(reason, "config.ini holds a NUL byte");
    return false;
  }
  if (text.starts_with(kUtf8Bom)) text.remove_prefix(kUtf8Bom.size());
  firstBadLine = 0;
  std::size_t lineNumber = 0;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = trim(text.substr(0, end));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    ++lineNumber;
    const std::string where = "line " + std::to_string(lineNumber) + ": ";

    if (line.empty() || line.front() == ';' || line.front() == '#') continue;
    if (line.front() == '[') {
      const std::size_t close = line.find(']');
      if (close == std::string_view::npos) {
        fail(reason, where + "a section name without its closing ']'");
        return false;
      }
      const std::string_view name = trim(line.substr(1, close - 1));
      const std::string_view rest = trim(line.substr(close + 1));
      if (name.empty()) {
        fail(reason, where + "an empty section name");
        return false;
      }
      if (!rest.empty() && rest.front() != ';' && rest.front() != '#') {
        fail(reason, where + "text after a section name");
        return false;
      }
      sections.push_back({});
      sections.back().name = std::string(name);
      continue;
    }
    // A comment may follow a value after a blank.
    for (std::size_t i = 1; i < line.size(); ++i) {
      if (line[i] == ';' && isBlank(line[i - 1])) {
        line = trim(line.substr(0, i));
        break;
      }
    }
    if (line.size() > kMaxIniValueLine) {
      fail(reason, where + "a line too long");
      return false;
    }
    const std::size_t separator = line.find_first_of("=:");
    if (separator == std::string_view::npos) {
      if (firstBadLine == 0) firstBadLine = lineNumber;
      continue;
    }
    keepValue(sections, trim(line.substr(0, separator)), trim(line.substr(separator + 1)));
  }
  return true;
}

}  // namespace

bool parseVersionCatalog(std::string_view text, std::vector<TVersionInfo>& versions,
                         std::string* reason) {
  versions.clear();
  std::vector<SectionValues> sections;
  std::size_t firstBadLine = 0;
  if (!layOut(text, sections, firstBadLine, reason)) return false;
  if (sections.empty()) {
    fail(reason, "No sprite Files versions configured!");
    return false;
  }
  if (firstBadLine != 0) {
    fail(reason, "line " + std::to_string(firstBadLine) + ": not a key=value line");
    return false;
  }
  versions.reserve(sections.size());
  for (const SectionValues& section : sections) {
    const auto signature =
        section.signature ? parseHex32(*section.signature) : std::optional<std::uint32_t>();
    if (!signature) {
      fail(reason, "[" + section.name + "]: \"SPRSignature\" is missing or not hexadecimal");
      return false;
    }
    if (*signature == 0) {
      fail(reason, "Error: Invalid SPR Signature! ");
      return false;
    }
    TVersionInfo version{static_cast<std::int32_t>(*signature), section.name,
                         switchFrom(section.sprite32), switchFrom(section.alpha)};
    if (!readObjectKeys(section, version, reason)) return false;
    versions.push_back(std::move(version));
  }
  return true;
}

bool readVersionCatalog(const std::string& iniPath, std::vector<TVersionInfo>& versions,
                        std::string* reason) {
  // A missing or unreadable file simply has no sections.
  std::string text;
  // A FIFO or a device would block the start or never end: only a regular file is read.
  std::error_code error;
  const auto status = std::filesystem::status(platform::pathFromUtf8(iniPath), error);
  if (!error && std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
    versions.clear();
    fail(reason, "config.ini is not a regular file");
    return false;
  }
  std::ifstream in(platform::pathFromUtf8(iniPath), std::ios::binary);
  char chunk[4096];
  while (in && (in.read(chunk, sizeof chunk), in.gcount() > 0)) {
    text.append(chunk, static_cast<std::size_t>(in.gcount()));
    if (text.size() > kMaxCatalogBytes) {
      versions.clear();
      fail(reason, "config.ini is larger than " + std::to_string(kMaxCatalogBytes) + " bytes");
      return false;
    }
  }
  return parseVersionCatalog(text, versions, reason);
}

}  // namespace tess
