#pragma once

namespace tess::testing {

// Whether the tests run under AddressSanitizer, whose own reservations of address space and
// memory hide what a bound on them would measure.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kSanitized = true;
#else
inline constexpr bool kSanitized = false;
#endif
#else
inline constexpr bool kSanitized = false;
#endif

}  // namespace tess::testing
