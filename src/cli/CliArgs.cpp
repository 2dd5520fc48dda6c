/*
 * Small helpers for parsed arguments and report wording: an option lookup that tells a missing
 * option from a flag's empty value, a count with a plural noun, and an ID or ID-range phrase.
 */
#include "cli/CliArgs.h"

#include <algorithm>
#include <charconv>

namespace tess::cli {

std::optional<std::string> TArguments::value(const std::string& name) const {
  const auto found = options.find(name);
  if (found == options.end()) return std::nullopt;
  return found->second;
}

std::string countOf(std::uint64_t count, const std::string& noun) {
  // Only a count of exactly 1 stays singular, so 0 gives "0 sprites".
  return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

std::string idSpan(std::int64_t first, std::int64_t last) {
  if (first == last) return "ID " + std::to_string(first);
  return "IDs " + std::to_string(first) + "-" + std::to_string(last);
}

}  // namespace tess::cli
