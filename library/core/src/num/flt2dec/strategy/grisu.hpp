// Grisu: digit generation in 64-bit integers with one cached power of ten.
// The `_opt` forms give up (None) when they cannot prove the result; the
// plain forms then fall back to Dragon.
#pragma once

#include <bit>

#include "tarn/core/num/diy_float.hpp"
#include "tarn/core/num/flt2dec/decoder.hpp"
#include "tarn/core/num/flt2dec/mod.hpp"
#include "tarn/core/option.hpp"
#include "tarn/core/primitive.hpp"
#include "tarn/core/slice/mod.hpp"

namespace tarn::core::num::flt2dec::strategy::grisu {

using decoder::Decoded;
using diy_float::Fp;

struct CachedPow {
  u64 f;
  i16 e;
  i16 k;
};

#include "tarn/core/num/flt2dec/strategy/grisu_table.inc"

// The scaled exponent of a shortest-mode product lands in [ALPHA, GAMMA].
inline constexpr i16 ALPHA = -60;
inline constexpr i16 GAMMA = -32;

[[noreturn]] TARN_EXPORT TARN_COLD void panic_cached_power_index(i32 idx);

struct CachedPower {
  i16 k;
  Fp fp;
};
// The row whose exponent brings `gamma` into range: callers pass
// -96 - e for a normalised value with exponent e.
inline CachedPower cached_power(i16 gamma) {
  const i32 offset = CACHED_POW10_FIRST_E;
  const i32 range = i32(sizeof CACHED_POW10 / sizeof CACHED_POW10[0]) - 1;
  const i32 domain = i32(CACHED_POW10_LAST_E) - i32(CACHED_POW10_FIRST_E);
  i32 idx = ((i32(gamma) - offset) * range) / domain;
  if (idx < 0 || idx > range) [[unlikely]]
    panic_cached_power_index(idx);
  const CachedPow& row = CACHED_POW10[idx];
  return {row.k, Fp{row.f, row.e}};
}

struct Pow10 {
  u8 k;
  u32 ten_k;
};
inline constexpr u32 MAX_POW10_TABLE[10] = {1,      10,      100,      1000,      10000,
                                            100000, 1000000, 10000000, 100000000, 1000000000};
// The largest 10^k <= x, for 0 < x < 2^32. The bit length gives k or k + 1
// (1233 / 4096 is just below log10(2)); one comparison settles it, which
// costs no unpredictable branches on random digit counts.
inline Pow10 max_pow10_no_more_than(u32 x) {
  unsigned bits = 32 - unsigned(::std::countl_zero(x | 1));
  unsigned k = (bits * 1233) >> 12;
  k -= x < MAX_POW10_TABLE[k];
  return Pow10{u8(k), MAX_POW10_TABLE[k]};
}

TARN_EXPORT Option<DigitsExp> format_shortest_opt(const Decoded& d, Slice<u8> buf);
TARN_EXPORT Option<DigitsExp> format_exact_opt(const Decoded& d, Slice<u8> buf, i16 limit);
TARN_EXPORT DigitsExp format_shortest(const Decoded& d, Slice<u8> buf);
TARN_EXPORT DigitsExp format_exact(const Decoded& d, Slice<u8> buf, i16 limit);

}  // namespace tarn::core::num::flt2dec::strategy::grisu
