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
  return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

std::string idSpan(std::int64_t first, std::int64_t last) {
  if (first == last) return "ID " + std::to_string(first);
  return "IDs " + std::to_string(first) + "-" + std::to_string(last);
}

std::string formatIdList(const std::vector<std::int32_t>& ids) {
  std::string text;
  for (std::size_t i = 0; i < ids.size();) {
    std::size_t j = i;
    while (j + 1 < ids.size() && ids[j + 1] == ids[j] + 1) ++j;
    if (!text.empty()) text += ',';
    text += std::to_string(ids[i]);
    if (j > i) text += '-' + std::to_string(ids[j]);
    i = j + 1;
  }
  return text;
}

}  // namespace tess::cli
