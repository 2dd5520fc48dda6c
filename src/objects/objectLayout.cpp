/*
 * Names the object families and orders the layouts a file is tried in. allLayouts lists every
 * family with each of the eight combinations of its three options, family by family and fewer
 * options first. layoutsToTry puts the caller's layouts first, without repeats, then all the
 * others sorted by how near they are to the first of those.
 */
#include "objects/objectLayout.h"

#include <algorithm>
#include <cstdlib>

namespace tess::objects {

namespace {

// Indexed by the family's value in familyName, so this order must follow the family enumeration.
constexpr std::array<std::string_view, kObjectFamilyCount> kFamilyNames = {
    "7.10-7.50", "7.55-7.72", "7.80-8.54", "8.60-9.86", "10.00-10.98"};

int optionCount(const TObjectLayout& layout) noexcept {
  return int{layout.extended} + int{layout.frameDurations} + int{layout.frameGroups};
}

// 0 to 3: the number of options that are set in one layout and not in the other.
int optionDifference(const TObjectLayout& a, const TObjectLayout& b) noexcept {
  return int{a.extended != b.extended} + int{a.frameDurations != b.frameDurations} +
         int{a.frameGroups != b.frameGroups};
}

}  // namespace

std::string_view familyName(TObjectFamily family) noexcept {
  return kFamilyNames[static_cast<std::size_t>(family)];
}

std::optional<TObjectFamily> familyNamed(std::string_view name) noexcept {
  for (const TObjectFamily family : kObjectFamilies) {
    if (familyName(family) == name) return family;
  }
  return std::nullopt;
}

std::string optionsText(const TObjectLayout& layout) {
  std::vector<std::string_view> options;
  if (layout.extended) options.push_back("extended IDs");
  if (layout.frameDurations) options.push_back("frame durations");
  if (layout.frameGroups) options.push_back("frame groups");
  // A layout with no options gives empty text, so describeLayout adds nothing after the name.
  if (options.empty()) return {};
  std::string text = "with ";
  for (std::size_t i = 0; i < options.size(); ++i) {
    // Three options give "with extended IDs, frame durations and frame groups"; two give "with A
    // and B".
    if (i > 0) text += i + 1 == options.size() ? " and " : ", ";
    text += options[i];
  }
  return text;
}

std::string describeLayout(const TObjectLayout& layout, std::string_view name) {
  std::string text(name.empty() ? familyName(layout.family) : name);
  const std::string options = optionsText(layout);
  if (!options.empty()) text += " " + options;
  return text;
}

std::array<TObjectLayout, kObjectLayoutCount> allLayouts() noexcept {
  std::array<TObjectLayout, kObjectLayoutCount> layouts{};
  std::size_t at = 0;
  for (const TObjectFamily family : kObjectFamilies) {
    // The three bits of `options` give every combination of the three flags, 0 to 7.
    for (int options = 0; options < 8; ++options) {
      layouts[at++] = {family, (options & 1) != 0, (options & 2) != 0, (options & 4) != 0};
    }
  }
  // Being stable, the sort keeps bit order among equal counts: no options, then the three single
  // options, then the three pairs, then all three.
  std::stable_sort(layouts.begin(), layouts.end(), [](const auto& a, const auto& b) {
    if (a.family != b.family) return a.family < b.family;
    return optionCount(a) < optionCount(b);
  });
  return layouts;
}

std::vector<TObjectLayout> layoutsToTry(const std::vector<TObjectLayout>& first) {
  std::vector<TObjectLayout> order;
  for (const TObjectLayout& layout : first) {
    if (std::find(order.begin(), order.end(), layout) == order.end()) order.push_back(layout);
  }
  auto others = allLayouts();
  // With no first layouts, the rest keep the order of allLayouts.
  if (!first.empty()) {
    const TObjectLayout near = first.front();
    // Layouts sort by distance between families first, then by how many options differ from the
    // first layout.
    std::stable_sort(others.begin(), others.end(), [&](const auto& a, const auto& b) {
      const int da = std::abs(static_cast<int>(a.family) - static_cast<int>(near.family));
      const int db = std::abs(static_cast<int>(b.family) - static_cast<int>(near.family));
      if (da != db) return da < db;
      return optionDifference(a, near) < optionDifference(b, near);
    });
  }
  for (const TObjectLayout& layout : others) {
    // Layouts already taken from `first` are skipped, so each layout is tried once.
    if (std::find(order.begin(), order.end(), layout) == order.end()) order.push_back(layout);
  }
  return order;
}

}  // namespace tess::objects
