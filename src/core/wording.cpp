/*
 * Formats numbers, plural counts and ID ranges as text for messages.
 */
#include "core/wording.h"

namespace tess {

std::string groupedNumber(std::uint64_t value) {
  std::string digits = std::to_string(value);
  // Commas go in from the right, every three digits, never at position 0: 1234567 becomes
  // "1234,567", then "1,234,567".
  for (std::ptrdiff_t at = static_cast<std::ptrdiff_t>(digits.size()) - 3; at > 0; at -= 3) {
    digits.insert(static_cast<std::size_t>(at), 1, ',');
  }
  return digits;
}

std::string counted(std::uint64_t count, const std::string& noun) {
  return groupedNumber(count) + " " + noun + (count == 1 ? "" : "s");
}

std::string idRange(std::int64_t first, std::int64_t last) {
  if (first == last) return "ID " + std::to_string(first);
  return "IDs " + std::to_string(first) + "\u2013" + std::to_string(last);
}

}  // namespace tess
