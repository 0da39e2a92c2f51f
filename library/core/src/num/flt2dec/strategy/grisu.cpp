#include "tarn/core/num/flt2dec/strategy/grisu.hpp"

#include "tarn/core/num/flt2dec/strategy/dragon.hpp"
#include "tarn/core/panicking.hpp"

namespace tarn::core::num::flt2dec::strategy::grisu {

using panicking::panic;

void panic_cached_power_index(i32 idx) {
  panicking::panic_bounds_check(usize(isize(idx)), sizeof CACHED_POW10 / sizeof CACHED_POW10[0]);
}

namespace {

// x / 10^k and its remainder without a hardware divide: with M = ceil(2^64 / 10^k)
// the high half of x * M is exact for every 32-bit x, since the rounding error
// x * (M - 2^64 / 10^k) < 2^32 stays below 2^64 / 10^k.
struct QuotRem {
  u32 q, r;
};
const u32 POW10_U32[10] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000,
                           1000000000};

// ceil(2^64 / 10^k); no 10^k with k > 0 divides 2^64.
constexpr u64 recip(u32 d) { return u64(((u128(1) << 64) / d) + 1); }
const u64 RECIP_POW10[10] = {0,           recip(10),       recip(100),       recip(1000),
                             recip(10000), recip(100000),  recip(1000000),   recip(10000000),
                             recip(100000000), recip(1000000000)};
inline QuotRem div_pow10(u32 x, unsigned k) {
  if (k == 0) return {x, 0};
  u32 q = u32((u128(x) * RECIP_POW10[k]) >> 64);
  return {q, x - q * POW10_U32[k]};
}

// Moves the last digit down while that brings the value closer to v, then
// checks that the choice is unambiguous and safely inside the interval.
// All quantities are scaled by the same power of two.
Option<DigitsExp> round_and_weed(Slice<u8> buf, i16 exp, u64 remainder, u64 threshold, u64 plus1v,
                                 u64 ten_kappa, u64 ulp) {
  u64 plus1v_down = plus1v + ulp;  // plus1 - (v - 1 ulp)
  u64 plus1v_up = plus1v - ulp;    // plus1 - (v + 1 ulp)
  u64 plus1w = remainder;
  u8& last = buf[buf.len() - 1];
  while (plus1w < plus1v_up && threshold - plus1w >= ten_kappa &&
         (plus1w + ten_kappa < plus1v_up || plus1v_up - plus1w >= plus1w + ten_kappa - plus1v_up)) {
    last = u8(last - 1);
    plus1w += ten_kappa;
  }
  if (plus1w < plus1v_down && threshold - plus1w >= ten_kappa &&
      (plus1w + ten_kappa < plus1v_down ||
       plus1v_down - plus1w >= plus1w + ten_kappa - plus1v_down))
    return None;
  if (2 * ulp <= plus1w && plus1w <= threshold - 4 * ulp) return Some(DigitsExp{buf.len(), exp});
  return None;
}

// Keeps, rounds up or gives up on `len` exact digits, given the remainder r
// in units of t with an error of at most u.
Option<DigitsExp> possibly_round(Slice<u8> buf, usize len, i16 exp, i16 limit, u64 remainder,
                                 u64 ten_kappa, u64 ulp) {
  if (ulp >= ten_kappa) return None;
  if (ten_kappa - ulp <= ulp) return None;
  // remainder + ulp < ten_kappa / 2: the digits are right as they are.
  if (ten_kappa - remainder > remainder && ten_kappa - 2 * remainder >= 2 * ulp)
    return Some(DigitsExp{len, exp});
  // remainder - ulp >= ten_kappa / 2: round up for sure.
  if (remainder > ulp && ten_kappa - (remainder - ulp) <= remainder - ulp) {
    Option<u8> carry = round_up(buf.to(len));
    if (carry.is_some()) {
      exp = i16(exp + 1);
      if (exp > limit && len < buf.len()) {
        buf[len] = carry.unwrap();
        ++len;
      }
    }
    return Some(DigitsExp{len, exp});
  }
  return None;
}

}  // namespace

Option<DigitsExp> format_shortest_opt(const Decoded& d, Slice<u8> buf) {
  if (!(d.mant > 0)) panic("assertion failed: d.mant > 0");
  if (!(d.minus > 0)) panic("assertion failed: d.minus > 0");
  if (!(d.plus > 0)) panic("assertion failed: d.plus > 0");
  if (d.mant + d.plus < d.mant) panic("assertion failed: d.mant.checked_add(d.plus).is_some()");
  if (d.mant < d.minus) panic("assertion failed: d.mant.checked_sub(d.minus).is_some()");
  if (!(buf.len() >= MAX_SIG_DIGITS)) panic("assertion failed: buf.len() >= MAX_SIG_DIGITS");
  if (!(d.mant + d.plus < (u64(1) << 61))) panic("assertion failed: d.mant + d.plus < (1 << 61)");

  // The interval ends and v, normalised to the upper end's exponent.
  Fp plus = Fp{d.mant + d.plus, d.exp}.normalize();
  Fp minus = Fp{d.mant - d.minus, d.exp}.normalize_to(plus.e);
  Fp v = Fp{d.mant, d.exp}.normalize_to(plus.e);

  // Puts the scaled exponent plus.e + cached.e + 64 into [ALPHA, GAMMA].
  CachedPower cp = cached_power(i16(GAMMA - plus.e - 64));
  plus = plus.mul(cp.fp);
  minus = minus.mul(cp.fp);
  v = v.mul(cp.fp);

  // Each product may be off by one unit, so widen the interval by one unit on
  // each side: anything strictly inside (minus1, plus1) is safe once weeded.
  unsigned e = unsigned(-plus.e);
  u64 frac_mask = (u64(1) << e) - 1;
  u64 plus1 = plus.f + 1;
  u64 minus1 = minus.f - 1;
  u32 plus1int = u32(plus1 >> e);
  u64 plus1frac = plus1 & frac_mask;
  Pow10 top = max_pow10_no_more_than(plus1int);
  i16 exp = i16(i16(top.k) - cp.k + 1);
  u64 delta1 = plus1 - minus1;
  u64 delta1frac = delta1 & frac_mask;

  usize i = 0;
  unsigned kappa = top.k;
  u32 remainder = plus1int;
  for (;;) {
    QuotRem qr = div_pow10(remainder, kappa);
    buf[i] = u8('0' + qr.q);
    ++i;
    u64 plus1rem = (u64(qr.r) << e) + plus1frac;
    if (plus1rem < delta1)
      return round_and_weed(buf.to(i), exp, plus1rem, delta1, plus1 - v.f,
                            u64(POW10_U32[kappa]) << e, 1);
    if (i > top.k) break;
    --kappa;
    remainder = qr.r;
  }

  u64 rem = plus1frac;
  u64 threshold = delta1frac;
  u64 ulp = 1;
  for (;;) {
    rem *= 10;
    threshold *= 10;
    ulp *= 10;
    u64 q = rem >> e;
    u64 r = rem & frac_mask;
    buf[i] = u8('0' + q);
    ++i;
    if (r < threshold)
      return round_and_weed(buf.to(i), exp, r, threshold, (plus1 - v.f) * ulp, u64(1) << e, ulp);
    rem = r;
  }
}

Option<DigitsExp> format_exact_opt(const Decoded& d, Slice<u8> buf, i16 limit) {
  if (!(d.mant > 0)) panic("assertion failed: d.mant > 0");
  if (!(d.mant < (u64(1) << 61))) panic("assertion failed: d.mant < (1 << 61)");
  if (buf.is_empty()) panic("assertion failed: !buf.is_empty()");

  Fp v = Fp{d.mant, d.exp}.normalize();
  CachedPower cp = cached_power(i16(GAMMA - v.e - 64));
  v = v.mul(cp.fp);

  unsigned e = unsigned(-v.e);
  u64 frac_mask = (u64(1) << e) - 1;
  u32 vint = u32(v.f >> e);
  u64 vfrac = v.f & frac_mask;
  // The product is off by at most one unit.
  u64 err = 1;
  Pow10 top = max_pow10_no_more_than(vint);
  i16 exp = i16(i16(top.k) - cp.k + 1);

  if (exp <= limit) {
    // Not even the first digit is wanted; only the rounding of nothing is.
    return possibly_round(buf, 0, exp, limit, v.f / 10, u64(top.ten_k) << e, err << e);
  }
  usize len = usize(i32(exp) - i32(limit)) < buf.len() ? usize(i32(exp) - i32(limit)) : buf.len();

  usize i = 0;
  unsigned kappa = top.k;
  u32 remainder = vint;
  for (;;) {
    QuotRem qr = div_pow10(remainder, kappa);
    buf[i] = u8('0' + qr.q);
    ++i;
    if (i == len) {
      u64 vrem = (u64(qr.r) << e) + vfrac;
      return possibly_round(buf, len, exp, limit, vrem, u64(POW10_U32[kappa]) << e, err << e);
    }
    if (i > top.k) break;
    --kappa;
    remainder = qr.r;
  }

  // Fraction digits, while the accumulated error still leaves a digit certain.
  u64 rem = vfrac;
  u64 maxerr = u64(1) << (e - 1);
  while (err < maxerr) {
    rem *= 10;
    err *= 10;
    u64 q = rem >> e;
    u64 r = rem & frac_mask;
    buf[i] = u8('0' + q);
    ++i;
    if (i == len) return possibly_round(buf, len, exp, limit, r, u64(1) << e, err);
    rem = r;
  }
  return None;
}

DigitsExp format_shortest(const Decoded& d, Slice<u8> buf) {
  Option<DigitsExp> r = format_shortest_opt(d, buf);
  if (r.is_some()) return r.unwrap();
  return dragon::format_shortest(d, buf);
}

DigitsExp format_exact(const Decoded& d, Slice<u8> buf, i16 limit) {
  Option<DigitsExp> r = format_exact_opt(d, buf, limit);
  if (r.is_some()) return r.unwrap();
  return dragon::format_exact(d, buf, limit);
}

}  // namespace tarn::core::num::flt2dec::strategy::grisu
