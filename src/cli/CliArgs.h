#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tess::cli {

// What a command line gives a subcommand: its operands in order, and the options given, the
// common ones among them.
struct TArguments {
  std::vector<std::string> operands;
  // Options as given without their leading "--"; a flag maps to an empty value.
  std::map<std::string, std::string> options;

  bool has(const std::string& name) const { return options.count(name) != 0; }
  std::optional<std::string> value(const std::string& name) const;
};

// A set of sprite IDs written as IDs and ranges: "1-100,250,300-". An open range runs to the last
// sprite, whatever that turns out to be.
class TIdList {
 public:
  struct Range {
    std::int64_t first = 1;
    std::int64_t last = 0;  // kOpenEnd for an open range
  };
  static constexpr std::int64_t kOpenEnd = INT64_MAX;

  // False, with `error` saying why, for anything but comma-separated IDs of 1 or more and ranges
  // whose first ID is not above their last.
  [[nodiscard]] static bool parse(std::string_view text, TIdList& list, std::string& error);
  // Every ID from 1 to `count`.
  static TIdList all();

  // The listed IDs up to `count`, ascending and each once. `beyond` receives the smallest listed
  // ID above `count` (0 when there is none), so that a caller can refuse IDs the file lacks.
  [[nodiscard]] std::vector<std::int32_t> resolve(std::int32_t count, std::int64_t& beyond) const;

 private:
  std::vector<Range> FRanges;
};

// IDs in ascending order written back as a list: runs of consecutive IDs become ranges.
[[nodiscard]] std::string formatIdList(const std::vector<std::int32_t>& ids);
// "1 sprite", "12 sprites": digits as scripts read them, `noun` singular and taking an "s".
[[nodiscard]] std::string countOf(std::uint64_t count, const std::string& noun);
// "ID 7", "IDs 7-9", as formatIdList writes a range.
[[nodiscard]] std::string idSpan(std::int64_t first, std::int64_t last);

// A whole decimal number in [minimum, maximum]; nullopt otherwise.
[[nodiscard]] std::optional<std::int64_t> parseNumber(std::string_view text, std::int64_t minimum,
                                                      std::int64_t maximum);

}  // namespace tess::cli
