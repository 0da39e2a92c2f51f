// Which vector instruction sets this processor and its operating system
// support, for the vector paths of text validation and search. This is the
// one place that asks the processor: CPUID for the features, XGETBV for the
// register state the kernel saves.
#pragma once

#include "core/src/primitive.hpp"

namespace tarn::core::arch {

// Levels in increasing order: each implies the ones below it.
enum class SimdLevel : u8 {
  Scalar = 0,
  Sse41 = 1,   // SSSE3 shuffles and SSE4.1 tests
  Avx2 = 2,    // 32-byte integer vectors
  Avx512 = 3,  // AVX-512 F and BW: 64-byte byte vectors
};

// Asks the processor (CPUID, XGETBV); no caching.
TARN_EXPORT SimdLevel detect_simd_level();

// The detected level, asked once and kept.
TARN_EXPORT SimdLevel simd_level();

}  // namespace tarn::core::arch
