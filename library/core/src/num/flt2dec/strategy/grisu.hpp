// Grisu: digit generation in 64-bit integers with one cached power of ten.
// The `_opt` forms give up (None) when they cannot prove the result; the
// plain forms then fall back to Dragon.
#pragma once

#include "core/src/num/diy_float.hpp"
#include "core/src/num/flt2dec/decoder.hpp"
#include "core/src/num/flt2dec/mod.hpp"
#include "core/src/option.hpp"
#include "core/src/primitive.hpp"
#include "core/src/slice/mod.hpp"

namespace tarn::core::num::flt2dec::strategy::grisu {

using decoder::Decoded;
using diy_float::Fp;

struct CachedPow {
  u64 f;
  i16 e;
  i16 k;
};

#include "core/src/num/flt2dec/strategy/grisu_table.inc"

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
// The largest 10^k <= x, for 0 < x < 2^32, by a fixed comparison tree.
inline Pow10 max_pow10_no_more_than(u32 x) {
  const u32 X1 = 10, X2 = 100, X3 = 1000, X4 = 10000, X5 = 100000, X6 = 1000000, X7 = 10000000,
            X8 = 100000000, X9 = 1000000000;
  if (x < X4) {
    if (x < X2) return x < X1 ? Pow10{0, 1} : Pow10{1, X1};
    return x < X3 ? Pow10{2, X2} : Pow10{3, X3};
  }
  if (x < X6) return x < X5 ? Pow10{4, X4} : Pow10{5, X5};
  if (x < X8) return x < X7 ? Pow10{6, X6} : Pow10{7, X7};
  return x < X9 ? Pow10{8, X8} : Pow10{9, X9};
}

TARN_EXPORT Option<DigitsExp> format_shortest_opt(const Decoded& d, Slice<u8> buf);
TARN_EXPORT Option<DigitsExp> format_exact_opt(const Decoded& d, Slice<u8> buf, i16 limit);
TARN_EXPORT DigitsExp format_shortest(const Decoded& d, Slice<u8> buf);
TARN_EXPORT DigitsExp format_exact(const Decoded& d, Slice<u8> buf, i16 limit);

}  // namespace tarn::core::num::flt2dec::strategy::grisu
