// Entry points of the vector kernels, one set per instruction-set level,
// each compiled in its own file with that level's flags. Callers choose by
// `arch::simd_level()`; nothing here may run on a lesser processor.
#pragma once

#include "core/src/primitive.hpp"

namespace tarn::core::str::simd {

// The length of a prefix of `p[0, n)`, a multiple of 64, in which no byte
// pair or sequence start breaks UTF-8; it can still end inside a sequence.
// It stops at the first 64-byte block that holds a fault (the fault may
// reach back up to three bytes before it) or when fewer than 64 bytes are
// left.
usize utf8_prefix_sse41(const u8* p, usize n);
usize utf8_prefix_avx2(const u8* p, usize n);
usize utf8_prefix_avx512(const u8* p, usize n);

}  // namespace tarn::core::str::simd
