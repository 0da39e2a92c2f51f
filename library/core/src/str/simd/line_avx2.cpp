// Delimiter search that also notes bytes outside ASCII, at the AVX2 level
// (built with -mavx2): one pass over a line finds its end and tells whether
// it needs the full UTF-8 check.
#include <immintrin.h>

#include "tarn/core/str/simd/kernels.hpp"

namespace tarn::core::str::simd {

usize find_noting_high_avx2(const u8* p, usize n, u8 delim, bool* high) {
  const __m256i d = _mm256_set1_epi8(char(delim));
  __m256i acc = _mm256_setzero_si256();
  usize i = 0;
  for (; i + 64 <= n; i += 64) {
    __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i));
    __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i + 32));
    __m256i hit = _mm256_or_si256(_mm256_cmpeq_epi8(a, d), _mm256_cmpeq_epi8(b, d));
    if (!_mm256_testz_si256(hit, hit)) {
      u64 m = u64(u32(_mm256_movemask_epi8(_mm256_cmpeq_epi8(a, d)))) |
              u64(u32(_mm256_movemask_epi8(_mm256_cmpeq_epi8(b, d)))) << 32;
      unsigned at = unsigned(__builtin_ctzll(m));
      // Only the bytes up to the delimiter belong to this line.
      u64 h = u64(u32(_mm256_movemask_epi8(a))) | u64(u32(_mm256_movemask_epi8(b))) << 32;
      u64 upto = at == 63 ? ~u64(0) : (u64(2) << at) - 1;
      if ((h & upto) != 0 || !_mm256_testz_si256(acc, _mm256_set1_epi8(char(0x80)))) *high = true;
      return i + at;
    }
    acc = _mm256_or_si256(acc, _mm256_or_si256(a, b));
  }
  if (!_mm256_testz_si256(acc, _mm256_set1_epi8(char(0x80)))) *high = true;
  u8 any = 0;
  for (; i < n; ++i) {
    if (p[i] == delim) break;
    any |= p[i];
  }
  if (any & 0x80) *high = true;
  return i;
}

}  // namespace tarn::core::str::simd
