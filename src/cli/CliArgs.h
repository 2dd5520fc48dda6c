#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/idList.h"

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

// "1 sprite", "12 sprites": digits as scripts read them, `noun` singular and taking an "s".
[[nodiscard]] std::string countOf(std::uint64_t count, const std::string& noun);
// "ID 7", "IDs 7-9", as formatIdList writes a range.
[[nodiscard]] std::string idSpan(std::int64_t first, std::int64_t last);

using tess::formatIdList;
using tess::parseNumber;
using tess::TIdList;

}  // namespace tess::cli
