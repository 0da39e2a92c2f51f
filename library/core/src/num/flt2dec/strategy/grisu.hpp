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

struct CachedPower {
  i16 k;
  Fp fp;
};
// The row whose exponent brings `gamma` into range; see callers.
TARN_EXPORT CachedPower cached_power(i16 gamma);

struct Pow10 {
  u8 k;
  u32 ten_k;
};
// The largest 10^k <= x, for 0 < x < 2^32.
TARN_EXPORT Pow10 max_pow10_no_more_than(u32 x);

TARN_EXPORT Option<DigitsExp> format_shortest_opt(const Decoded& d, Slice<u8> buf);
TARN_EXPORT Option<DigitsExp> format_exact_opt(const Decoded& d, Slice<u8> buf, i16 limit);
TARN_EXPORT DigitsExp format_shortest(const Decoded& d, Slice<u8> buf);
TARN_EXPORT DigitsExp format_exact(const Decoded& d, Slice<u8> buf, i16 limit);

}  // namespace tarn::core::num::flt2dec::strategy::grisu
