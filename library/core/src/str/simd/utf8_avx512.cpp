// The vector kernels at the AVX-512 level (built with -mavx512f -mavx512bw).
#include <immintrin.h>

#include "tarn/core/str/simd/kernels.hpp"
#include "tarn/core/str/simd/utf8_kernel.hpp"

namespace tarn::core::str::simd {

namespace {

struct V {
  using T = __m512i;
  static T zero() { return _mm512_setzero_si512(); }
  static T splat(u8 b) { return _mm512_set1_epi8(char(b)); }
  static T load(const u8* p) { return _mm512_loadu_si512(p); }
  // Four copies of the 16-entry table, one per lane (built in memory:
  // GCC 12 warns falsely on _mm512_broadcast_i32x4).
  static T table(const u8 (&t)[16]) {
    alignas(64) u8 b[64];
    for (int i = 0; i < 64; ++i) b[i] = t[i % 16];
    return _mm512_load_si512(b);
  }
  static T incomplete_limit(const u8 (&tail)[3]) {
    alignas(64) u8 b[64];
    for (u8& x : b) x = 0xFF;
    b[61] = tail[0];
    b[62] = tail[1];
    b[63] = tail[2];
    return _mm512_load_si512(b);
  }
  static T and_(T a, T b) { return _mm512_and_si512(a, b); }
  static T or_(T a, T b) { return _mm512_or_si512(a, b); }
  static T xor_(T a, T b) { return _mm512_xor_si512(a, b); }
  static T shr4(T a) { return _mm512_srli_epi16(a, 4); }
  static T subs(T a, T b) { return _mm512_subs_epu8(a, b); }
  static T lookup(T table, T idx) { return _mm512_shuffle_epi8(table, idx); }
  // Byte shifts work per 128-bit lane: valignd brings each lane's
  // predecessor (the previous vector's top lane for lane 0) alongside.
  template <int N>
  static T prev(T input, T before) {
    T lanes = _mm512_alignr_epi32(input, before, 12);
    return _mm512_alignr_epi8(input, lanes, 16 - N);
  }
  static bool is_ascii(T a) { return _mm512_movepi8_mask(a) == 0; }
  static bool nonzero(T a) { return _mm512_test_epi8_mask(a, a) != 0; }
};

}  // namespace

usize utf8_prefix_avx512(const u8* p, usize n) { return detail::utf8_prefix<V>(p, n); }

}  // namespace tarn::core::str::simd
