// The Schubfach core as an inline function, for the library's own float
// writers: they render straight after it, and a call between the two costs
// a measurable part of a shortest conversion. Internal to the library.
#pragma once

#include "tarn/core/num/flt2dec/strategy/schubfach.hpp"

namespace tarn::core::num::flt2dec::strategy::schubfach {

namespace detail {

#include "tarn/core/num/flt2dec/strategy/schubfach_table.inc"

// x * g / 2^128 rounded to odd: the floor, with the lowest bit set when the
// next 64 bits are not all zero. g exceeds 10^e by less than one unit, so the
// product exceeds the exact one by less than x < 2^64: when the exact
// quotient is an integer only the lowest 64 bits differ, and they are left
// out. Odd results never equal a scaled candidate, so the comparisons with
// them are exact.
inline u64 round_to_odd(const u64* g, u64 x) {
  u128 lo = u128(g[1]) * x;
  u128 hi = u128(g[0]) * x;
  u128 mid = hi + (lo >> 64);
  return u64(mid >> 64) | u64(u64(mid) != 0);
}

// Removes the trailing zeros of a non-zero significand. Most shortest
// significands have none, so the common case is one divisibility test.
inline Decimal strip_zeros(u64 sig, i32 exp) {
  while (sig % 10 == 0) {
    sig /= 10;
    ++exp;
  }
  return {sig, exp};
}

}  // namespace detail

// The shortest decimal of a finite non-zero decoded f32 or f64.
[[gnu::always_inline]] inline Decimal to_decimal_inline(const Decoded& d) {
  using namespace detail;
  // With every quantity times 4 (two fraction bits), vb = 4 v 10^-k, vbl and
  // vbr the interval's ends likewise, and s = floor(v 10^-k). The interval
  // is at least 10^k wide, so it holds a multiple of 10^k and at most one of
  // 10^(k+1): the shortest is that one if present, else s or s + 1.
  bool asymmetric = d.plus != d.minus;
  i32 k = asymmetric ? floor_log10_three_quarters_pow2(i32(d.exp) + 2)
                     : floor_log10_pow2(i32(d.exp) + 1);
  i32 h = i32(d.exp) + 2 + floor_log2_pow10(-k) + 1;
  const u64* g = G_TABLE[-k - G_MIN_E];
  u64 vb = round_to_odd(g, d.mant << h);
  u64 vbl = round_to_odd(g, (d.mant - d.minus) << h);
  u64 vbr = round_to_odd(g, (d.mant + d.plus) << h);
  u64 out = d.inclusive ? 0 : 1;  // open ends must be strictly inside

  u64 s = vb >> 2;
  u64 sp10 = s / 10 * 10;
  u64 tp10 = sp10 + 10;
  bool upin = vbl + out <= sp10 << 2;
  bool wpin = (tp10 << 2) + out <= vbr;
  if (upin != wpin) return strip_zeros(upin ? sp10 : tp10, k);

  u64 t = s + 1;
  bool uin = vbl + out <= s << 2;
  bool win = (t << 2) + out <= vbr;
  if (uin != win) return strip_zeros(uin ? s : t, k);
  // Both in: the closer one, and on a tie (vb exactly at 4s + 2) the upper.
  u64 mid = (s + t) << 1;
  return strip_zeros(vb < mid ? s : t, k);
}

}  // namespace tarn::core::num::flt2dec::strategy::schubfach
