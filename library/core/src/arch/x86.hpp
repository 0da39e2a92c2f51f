// Internal: the vector level the UTF-8 and search kernels run at.
// The vector level of the text kernels (UTF-8 validation, substring search):
// the one place that turns the processor features (std_detect) into the
// width those kernels run at.
#pragma once

#include "tarn/core/primitive.hpp"

namespace tarn::core::arch {

// Levels in increasing order: each implies the ones below it.
enum class SimdLevel : u8 {
  Scalar = 0,
  Sse41 = 1,   // SSSE3 shuffles and SSE4.1 tests
  Avx2 = 2,    // 32-byte integer vectors
  Avx512 = 3,  // AVX-512 F and BW: 64-byte byte vectors
};

// From the detected processor features, without this module's cache.
TARN_EXPORT SimdLevel detect_simd_level();

// The detected level, asked once and kept.
TARN_EXPORT SimdLevel simd_level();

}  // namespace tarn::core::arch
