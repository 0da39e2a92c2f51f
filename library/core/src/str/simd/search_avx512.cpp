// The substring-search candidate scan at this level (built with -mavx512f -mavx512bw).
#include <immintrin.h>

#include "tarn/core/str/simd/search_kernel.hpp"

namespace tarn::core::str::simd {

namespace {

struct V {
  using T = __m512i;
  static T splat(u8 b) { return _mm512_set1_epi8(char(b)); }
  static T load(const u8* p) { return _mm512_loadu_si512(p); }
  // One bit per byte position where a and b are equal.
  static u64 eq_mask(T a, T b) { return u64(_mm512_cmpeq_epi8_mask(a, b)); }
};

}  // namespace

PairResult pair_scan_avx512(const u8* h, usize from, usize last, const PairQuery& q) {
  return detail::pair_scan<V>(h, from, last, q);
}

}  // namespace tarn::core::str::simd
