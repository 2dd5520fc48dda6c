/*
 * Parses comma-separated sprite ID lists such as "1-100,250,300-" into ranges, where an empty
 * upper end becomes kOpenEnd. It expands them against a sprite count into ascending, distinct IDs,
 * and reports the smallest listed ID past that count. formatIdList turns an ascending list back
 * into that compact form.
 */
#include "core/idList.h"

#include <algorithm>
#include <charconv>

namespace tess {

std::optional<std::int64_t> parseNumber(std::string_view text, std::int64_t minimum,
                                        std::int64_t maximum) {
  // Capping at 18 characters keeps any accepted digit string inside the int64 range before
  // from_chars sees it.
  if (text.empty() || text.size() > 18) return std::nullopt;
  std::int64_t value = 0;
  const auto [end, status] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be consumed, so "12a" or "1 " is rejected.
  if (status != std::errc() || end != text.data() + text.size()) return std::nullopt;
  if (value < minimum || value > maximum) return std::nullopt;
  return value;
}

bool TIdList::parse(std::string_view text, TIdList& list, std::string& error) {
  list.FRanges.clear();
  const auto fail = [&](std::string_view part) {
    error = "bad ID list \"" + std::string(text) + "\" at \"" + std::string(part) +
            "\": give IDs and ranges such as 1-100,250,300-";
    return false;
  };
  if (text.empty()) return fail(text);
  std::size_t start = 0;
  // `<=` makes a trailing comma yield one final empty part, which fails. Likewise "1,,2" fails at
  // its empty middle part.
  while (start <= text.size()) {
    const std::size_t comma = std::min(text.find(',', start), text.size());
    const std::string_view part = text.substr(start, comma - start);
    const std::size_t dash = part.find('-');
    // IDs are positive, so a leading digit is always needed and "-5" is not a number here.
    const auto id = [](std::string_view digits) {
      if (digits.empty() || digits.front() < '0' || digits.front() > '9') {
        return std::optional<std::int64_t>();
      }
      // The upper bound INT32_MAX lets resolve store IDs as int32 without overflow.
      return parseNumber(digits, 1, INT32_MAX);
    };
    Range range;
    if (dash == std::string_view::npos) {
      const auto single = id(part);
      if (!single) return fail(part);
      range = {*single, *single};
    } else {
      const auto first = id(part.substr(0, dash));
      const std::string_view rest = part.substr(dash + 1);
      const auto last = rest.empty() ? std::optional<std::int64_t>(kOpenEnd) : id(rest);
      // A reversed range such as "5-3" is refused, and so is "-5", whose first part is empty.
      if (!first || !last || *first > *last) return fail(part);
      range = {*first, *last};
    }
    list.FRanges.push_back(range);
    start = comma + 1;
  }
  return true;
}

TIdList TIdList::all() {
  TIdList list;
  list.FRanges.push_back({1, kOpenEnd});
  return list;
}

std::vector<std::int32_t> TIdList::resolve(std::int32_t count, std::int64_t& beyond) const {
  beyond = 0;
  // Ranges are sorted by start on a copy, so resolve stays const and the parsed order is kept.
  std::vector<Range> ranges = FRanges;
  std::sort(ranges.begin(), ranges.end(),
            [](const Range& a, const Range& b) { return a.first < b.first; });
  std::vector<std::int32_t> ids;
  std::int64_t next = 1;  // the smallest ID not yet taken
  for (const Range& range : ranges) {
    // An open range lists no ID above the last sprite unless it starts there.
    const std::int64_t lastListed = range.last == kOpenEnd ? range.first : range.last;
    if (lastListed > count) {
      const std::int64_t candidate = std::max<std::int64_t>(range.first, std::int64_t{count} + 1);
      if (beyond == 0 || candidate < beyond) beyond = candidate;
    }
    // `next` skips IDs already emitted, so overlaps add nothing twice. With 1-10 and 5-20, the
    // second range starts at 11.
    const std::int64_t from = std::max(range.first, next);
    const std::int64_t to = std::min<std::int64_t>(range.last, count);
    for (std::int64_t id = from; id <= to; ++id) ids.push_back(static_cast<std::int32_t>(id));
    next = std::max(next, to + 1);
  }
  return ids;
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

}  // namespace tess
