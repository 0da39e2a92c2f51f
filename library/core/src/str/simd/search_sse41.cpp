// The substring-search candidate scan at this level (built with -msse4.1).
#include <immintrin.h>

#include "tarn/core/str/simd/search_kernel.hpp"

namespace tarn::core::str::simd {

namespace {

struct V {
  using T = __m128i;
  static T splat(u8 b) { return _mm_set1_epi8(char(b)); }
  static T load(const u8* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
  // One bit per byte position where a and b are equal.
  static u64 eq_mask(T a, T b) { return u64(u32(_mm_movemask_epi8(_mm_cmpeq_epi8(a, b)))); }
};

}  // namespace

PairResult pair_scan_sse41(const u8* h, usize from, usize last, const PairQuery& q) {
  return detail::pair_scan<V>(h, from, last, q);
}

}  // namespace tarn::core::str::simd
