// The vector kernels at the AVX2 level (built with -mavx2).
#include <immintrin.h>

#include "tarn/core/str/simd/kernels.hpp"
#include "tarn/core/str/simd/utf8_kernel.hpp"

namespace tarn::core::str::simd {

namespace {

struct V {
  using T = __m256i;
  static T zero() { return _mm256_setzero_si256(); }
  static T splat(u8 b) { return _mm256_set1_epi8(char(b)); }
  static T load(const u8* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
  static T table(const u8 (&t)[16]) {
    return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(t)));
  }
  static T incomplete_limit(const u8 (&tail)[3]) {
    T t = _mm256_set1_epi8(-1);
    alignas(32) u8 b[32];
    _mm256_store_si256(reinterpret_cast<__m256i*>(b), t);
    b[29] = tail[0];
    b[30] = tail[1];
    b[31] = tail[2];
    return _mm256_load_si256(reinterpret_cast<const __m256i*>(b));
  }
  static T and_(T a, T b) { return _mm256_and_si256(a, b); }
  static T or_(T a, T b) { return _mm256_or_si256(a, b); }
  static T xor_(T a, T b) { return _mm256_xor_si256(a, b); }
  static T shr4(T a) { return _mm256_srli_epi16(a, 4); }
  static T subs(T a, T b) { return _mm256_subs_epu8(a, b); }
  static T lookup(T table, T idx) { return _mm256_shuffle_epi8(table, idx); }
  // Byte shifts work per 128-bit lane: first bring the preceding lane
  // (the previous vector's upper one for the lower lane) alongside.
  template <int N>
  static T prev(T input, T before) {
    T lanes = _mm256_permute2x128_si256(before, input, 0x21);
    return _mm256_alignr_epi8(input, lanes, 16 - N);
  }
  static bool is_ascii(T a) { return _mm256_movemask_epi8(a) == 0; }
  static bool nonzero(T a) { return !_mm256_testz_si256(a, a); }
};

}  // namespace

usize utf8_prefix_avx2(const u8* p, usize n) { return detail::utf8_prefix<V>(p, n); }

}  // namespace tarn::core::str::simd
