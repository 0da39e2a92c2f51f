#include "tarn/core/arch/x86.hpp"

#include <atomic>

#include "tarn/std_detect/detect.hpp"

namespace tarn::core::arch {

namespace {

// 0 = not asked yet; otherwise the level plus one.
::std::atomic<u8> CACHE{0};

}  // namespace

SimdLevel detect_simd_level() {
  using ::tarn::std::std_detect::detect::Feature;
  using ::tarn::std::std_detect::detect::is_detected;
  // The shared detection already counts a register width only when the
  // kernel saves it (XGETBV).
  if (!is_detected(Feature::ssse3) || !is_detected(Feature::sse4_1)) return SimdLevel::Scalar;
  if (!is_detected(Feature::avx2)) return SimdLevel::Sse41;
  if (is_detected(Feature::avx512f) && is_detected(Feature::avx512bw)) return SimdLevel::Avx512;
  return SimdLevel::Avx2;
}

SimdLevel simd_level() {
  u8 c = CACHE.load(::std::memory_order_relaxed);
  if (c == 0) [[unlikely]] {
    c = u8(u8(detect_simd_level()) + 1);
    CACHE.store(c, ::std::memory_order_relaxed);
  }
  return SimdLevel(c - 1);
}

}  // namespace tarn::core::arch
