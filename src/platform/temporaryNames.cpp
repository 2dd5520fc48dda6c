/*
 * Builds and recognizes the names of temporary files placed beside a target: temporaryPrefix gives
 * ".name.tess-", TemporaryNames appends six characters drawn from a seeded generator, and
 * isTemporaryOf accepts only an entry of exactly that shape.
 */
#include "platform/temporaryNames.h"

#include <chrono>

#include "platform/platform.h"

namespace tess::platform {

namespace {

constexpr std::size_t kSuffixLength = 6;
constexpr std::string_view kDigits = "abcdefghijklmnopqrstuvwxyz0123456789";

}  // namespace

std::string temporaryPrefix(const std::string& name) { return "." + name + ".tess-"; }

bool isTemporaryOf(std::string_view entry, std::string_view prefix) noexcept {
  if (entry.size() != prefix.size() + kSuffixLength || !entry.starts_with(prefix)) return false;
  for (const char c : entry.substr(prefix.size())) {
    if (kDigits.find(c) == std::string_view::npos) return false;
  }
  return true;
}

// Mixes the clock with the process id shifted into the upper half, so two processes starting at
// the same tick still get different seeds.
TemporaryNames::TemporaryNames(std::string prefix)
    : FPrefix(std::move(prefix)),
      FSeed(
          static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
          (static_cast<std::uint64_t>(processId()) << 32)) {}

std::string TemporaryNames::next() {
  std::string candidate = FPrefix;
  for (std::size_t i = 0; i < kSuffixLength; ++i) {
    FSeed = FSeed * 6364136223846793005ULL + 1442695040888963407ULL;
    // Uses the upper bits of the new state, then maps them onto the 36 allowed characters.
    candidate += kDigits[(FSeed >> 33) % kDigits.size()];
  }
  return candidate;
}

}  // namespace tess::platform
