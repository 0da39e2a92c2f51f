// The vector kernels at the SSE4.1 level (built with -msse4.1).
#include <immintrin.h>

#include "tarn/core/str/simd/kernels.hpp"
#include "tarn/core/str/simd/utf8_kernel.hpp"

namespace tarn::core::str::simd {

namespace {

// With 16-byte registers, `utf8_prefix` loads four of these for each 64-byte block.
struct V {
  using T = __m128i;
  static T zero() { return _mm_setzero_si128(); }
  static T splat(u8 b) { return _mm_set1_epi8(char(b)); }
  static T load(const u8* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
  static T table(const u8 (&t)[16]) { return load(t); }
  static T incomplete_limit(const u8 (&tail)[3]) {
    // `setr` takes bytes in memory order, so the tail lands in bytes 13 to 15; 0xFF elsewhere
    // makes `subs` give zero there.
    return _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, char(tail[0]), char(tail[1]),
                         char(tail[2]));
  }
  static T and_(T a, T b) { return _mm_and_si128(a, b); }
  static T or_(T a, T b) { return _mm_or_si128(a, b); }
  static T xor_(T a, T b) { return _mm_xor_si128(a, b); }
  // Shifts 16-bit units, so bits of the neighbouring byte leak in; `faults` masks them off before
  // `lookup`.
  static T shr4(T a) { return _mm_srli_epi16(a, 4); }
  static T subs(T a, T b) { return _mm_subs_epu8(a, b); }
  static T lookup(T table, T idx) { return _mm_shuffle_epi8(table, idx); }
  template <int N>
  static T prev(T input, T before) {
    // For N = 1 this yields `before[15]` then `input[0..14]`, each byte's predecessor; a single
    // lane needs no permute first.
    return _mm_alignr_epi8(input, before, 16 - N);
  }
  static bool is_ascii(T a) { return _mm_movemask_epi8(a) == 0; }
  static bool nonzero(T a) { return !_mm_testz_si128(a, a); }
};

}  // namespace

usize utf8_prefix_sse41(const u8* p, usize n) { return detail::utf8_prefix<V>(p, n); }

}  // namespace tarn::core::str::simd
