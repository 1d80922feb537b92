#pragma once

namespace engine {

// Whether this build runs under AddressSanitizer. The pools that keep freed blocks for reuse
// step aside there, so the sanitizer sees every allocation and every use after a free.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kAddressSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kAddressSanitized = true;
#else
inline constexpr bool kAddressSanitized = false;
#endif
#else
inline constexpr bool kAddressSanitized = false;
#endif

}  // namespace engine
