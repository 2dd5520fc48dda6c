#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tess::objects {

// The client versions whose object files share one table of properties.
enum class TObjectFamily : std::uint8_t { V710, V755, V780, V860, V1000 };
inline constexpr std::size_t kObjectFamilyCount = 5;

inline constexpr std::array<TObjectFamily, kObjectFamilyCount> kObjectFamilies = {
    TObjectFamily::V710, TObjectFamily::V755, TObjectFamily::V780, TObjectFamily::V860,
    TObjectFamily::V1000};

// "7.10-7.50", "7.55-7.72", "7.80-8.54", "8.60-9.86", "10.00-10.98": the name config.ini uses.
[[nodiscard]] std::string_view familyName(TObjectFamily family) noexcept;
// The family of that name; none for any other text.
[[nodiscard]] std::optional<TObjectFamily> familyNamed(std::string_view name) noexcept;

// How an object file is laid out. Nothing in the file says so: the client version does, or a
// file that reads to its exact end in it.
struct TObjectLayout {
  TObjectFamily family = TObjectFamily::V1000;
  // Sprite IDs are 32 bits wide (else 16).
  bool extended = false;
  // An animated sprite block carries its mode, loop count, start frame and frame durations.
  bool frameDurations = false;
  // An outfit's texture is a list of frame groups (idle, moving), each a sprite block.
  bool frameGroups = false;

  constexpr std::size_t spriteIdBytes() const noexcept { return extended ? 4 : 2; }
  // Pattern Z is stored (not in the 7.10-7.50 family, where it is 1).
  constexpr bool hasPatternZ() const noexcept { return family != TObjectFamily::V710; }

  friend constexpr bool operator==(const TObjectLayout&, const TObjectLayout&) = default;
};

// "with extended IDs, frame durations and frame groups", "with frame groups"; empty with none.
[[nodiscard]] std::string optionsText(const TObjectLayout& layout);
// The family's name (or `name` when given) and the options: "10.00-10.98 with extended IDs,
// frame durations and frame groups", "7.60-7.72".
[[nodiscard]] std::string describeLayout(const TObjectLayout& layout, std::string_view name = {});

// Every layout there is: each family with each of the eight choices of options.
inline constexpr std::size_t kObjectLayoutCount = kObjectFamilyCount * 8;
[[nodiscard]] std::array<TObjectLayout, kObjectLayoutCount> allLayouts() noexcept;

// The order in which layouts are tried on a file: `first` as given (each once), then every
// other layout, those nearest the first of `first` before the rest (the same family with other
// options, then the neighbouring families). Without `first`, oldest family and fewest options
// first.
[[nodiscard]] std::vector<TObjectLayout> layoutsToTry(const std::vector<TObjectLayout>& first);

}  // namespace tess::objects
