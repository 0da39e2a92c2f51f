// Stress tests scale their rounds down under ThreadSanitizer, which slows
// synchronisation by an order of magnitude; never to zero.
#pragma once

#include <cstddef>

#if defined(__SANITIZE_THREAD__)
#define TARN_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define TARN_TSAN 1
#endif
#endif

namespace support {
#ifdef TARN_TSAN
inline constexpr std::size_t stress_scale = 50;
#else
inline constexpr std::size_t stress_scale = 1;
#endif
// `n` rounds, or fewer under the sanitizer.
constexpr std::size_t rounds(std::size_t n) { return n / stress_scale > 0 ? n / stress_scale : 1; }
}  // namespace support
