// The substring-search candidate scan at this level (built with -mavx2).
#include <immintrin.h>

#include "tarn/core/str/simd/search_kernel.hpp"

namespace tarn::core::str::simd {

namespace {

struct V {
  using T = __m256i;
  static T splat(u8 b) { return _mm256_set1_epi8(char(b)); }
  static T load(const u8* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
  // One bit per byte position where a and b are equal.
  static u64 eq_mask(T a, T b) { return u64(u32(_mm256_movemask_epi8(_mm256_cmpeq_epi8(a, b)))); }
};

}  // namespace

PairResult pair_scan_avx2(const u8* h, usize from, usize last, const PairQuery& q) {
  return detail::pair_scan<V>(h, from, last, q);
}

}  // namespace tarn::core::str::simd
