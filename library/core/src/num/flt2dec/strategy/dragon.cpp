#include "tarn/core/num/flt2dec/strategy/dragon.hpp"

#include "tarn/core/num/flt2dec/estimator.hpp"
#include "tarn/core/panicking.hpp"

namespace tarn::core::num::flt2dec::strategy::dragon {

using panicking::panic;

Big32x40& mul_pow10(Big32x40& x, usize n) {
  if (n & 7) x.mul_small(POW10[n & 7]);
  if (n & 8) x.mul_small(POW10[8]);
  if (n & 16) x.mul_digits(Slice<const u32>(POW10TO16));
  if (n & 32) x.mul_digits(Slice<const u32>(POW10TO32));
  if (n & 64) x.mul_digits(Slice<const u32>(POW10TO64));
  if (n & 128) x.mul_digits(Slice<const u32>(POW10TO128));
  if (n & 256) x.mul_digits(Slice<const u32>(POW10TO256));
  return x;
}

namespace {

// x / (2 * 10^n), truncated.
Big32x40& div_2pow10(Big32x40& x, usize n) {
  const usize largest = sizeof POW10 / sizeof POW10[0] - 1;
  while (n > largest) {
    x.div_rem_small(POW10[largest]);
    n -= largest;
  }
  x.div_rem_small(TWOPOW10[n]);
  return x;
}

// The next digit of x / scale (below 16), leaving the remainder in x.
u8 div_rem_upto_16(Big32x40& x, const Big32x40& scale, const Big32x40& scale2,
                   const Big32x40& scale4, const Big32x40& scale8) {
  u8 d = 0;
  if (x >= scale8) {
    x.sub(scale8);
    d += 8;
  }
  if (x >= scale4) {
    x.sub(scale4);
    d += 4;
  }
  if (x >= scale2) {
    x.sub(scale2);
    d += 2;
  }
  if (x >= scale) {
    x.sub(scale);
    d += 1;
  }
  return d;
}

void check_decoded(const Decoded& d) {
  if (!(d.mant > 0)) panic("assertion failed: d.mant > 0");
  if (!(d.minus > 0)) panic("assertion failed: d.minus > 0");
  if (!(d.plus > 0)) panic("assertion failed: d.plus > 0");
  if (d.mant + d.plus < d.mant) panic("assertion failed: d.mant.checked_add(d.plus).is_some()");
  if (d.mant < d.minus) panic("assertion failed: d.mant.checked_sub(d.minus).is_some()");
}

}  // namespace

DigitsExp format_shortest(const Decoded& d, Slice<u8> buf) {
  check_decoded(d);
  if (!(buf.len() >= MAX_SIG_DIGITS)) panic("assertion failed: buf.len() >= MAX_SIG_DIGITS");

  // `a below b` is a < b, or a <= b when the interval ends read back as v.
  auto below = [&](const Big32x40& a, const Big32x40& b) { return d.inclusive ? a <= b : a < b; };

  i16 k = estimator::estimate_scaling_factor(d.mant + d.plus, d.exp);
  Big32x40 mant = Big32x40::from_u64(d.mant);
  Big32x40 minus = Big32x40::from_u64(d.minus);
  Big32x40 plus = Big32x40::from_u64(d.plus);
  Big32x40 scale = Big32x40::from_small(1);
  if (d.exp < 0) {
    scale.mul_pow2(usize(-i32(d.exp)));
  } else {
    mant.mul_pow2(usize(d.exp));
    minus.mul_pow2(usize(d.exp));
    plus.mul_pow2(usize(d.exp));
  }
  if (k >= 0) {
    mul_pow10(scale, usize(k));
  } else {
    mul_pow10(mant, usize(-i32(k)));
    mul_pow10(minus, usize(-i32(k)));
    mul_pow10(plus, usize(-i32(k)));
  }

  // The estimate may be one too small: then mant + plus reaches scale.
  if (below(scale, Big32x40(mant).add(plus))) {
    k = i16(k + 1);
  } else {
    mant.mul_small(10);
    minus.mul_small(10);
    plus.mul_small(10);
  }

  Big32x40 scale2 = scale;
  scale2.mul_pow2(1);
  Big32x40 scale4 = scale;
  scale4.mul_pow2(2);
  Big32x40 scale8 = scale;
  scale8.mul_pow2(3);

  bool down, up;
  usize i = 0;
  for (;;) {
    u8 digit = div_rem_upto_16(mant, scale, scale2, scale4, scale8);
    buf[i] = u8('0' + digit);
    ++i;
    // Stop once the digits so far, or the next one up, fall inside the interval.
    down = below(mant, minus);
    up = below(scale, Big32x40(mant).add(plus));
    if (down || up) break;
    mant.mul_small(10);
    minus.mul_small(10);
    plus.mul_small(10);
  }

  // Both candidates read back: take the nearer one, a tie going up.
  if (up && (!down || Big32x40(mant).mul_pow2(1) >= scale)) {
    Option<u8> carry = round_up(buf.to(i));
    if (carry.is_some()) {
      buf[i] = carry.unwrap();
      ++i;
      k = i16(k + 1);
    }
  }
  return DigitsExp{i, k};
}

DigitsExp format_exact(const Decoded& d, Slice<u8> buf, i16 limit) {
  check_decoded(d);

  i16 k = estimator::estimate_scaling_factor(d.mant, d.exp);
  Big32x40 mant = Big32x40::from_u64(d.mant);
  Big32x40 scale = Big32x40::from_small(1);
  if (d.exp < 0) scale.mul_pow2(usize(-i32(d.exp)));
  else mant.mul_pow2(usize(d.exp));
  if (k >= 0) mul_pow10(scale, usize(k));
  else mul_pow10(mant, usize(-i32(k)));

  // The estimate is one too small when v, rounded at the last wanted digit,
  // already reaches scale: compare mant + scale / (2 * 10^len) with scale.
  Big32x40 half_ulp = scale;
  if (div_2pow10(half_ulp, buf.len()).add(mant) >= scale) k = i16(k + 1);
  else mant.mul_small(10);

  usize len = 0;
  if (k >= limit) {
    usize want = usize(i32(k) - i32(limit));
    len = want < buf.len() ? want : buf.len();
  }

  if (len > 0) {
    Big32x40 scale2 = scale;
    scale2.mul_pow2(1);
    Big32x40 scale4 = scale;
    scale4.mul_pow2(2);
    Big32x40 scale8 = scale;
    scale8.mul_pow2(3);
    for (usize i = 0; i < len; ++i) {
      if (mant.is_zero()) {
        // Exact already: the rest are zeros and nothing needs rounding.
        for (usize j = i; j < len; ++j) buf[j] = '0';
        return DigitsExp{len, k};
      }
      u8 digit = div_rem_upto_16(mant, scale, scale2, scale4, scale8);
      buf[i] = u8('0' + digit);
      mant.mul_small(10);
    }
  }

  // Round half to even on the remainder; a tie with no digit at all goes up.
  Big32x40 scale5 = scale;
  scale5.mul_small(5);
  auto order = mant <=> scale5;
  if (order > 0 || (order == 0 && (len == 0 || (buf[len - 1] & 1) == 1))) {
    Option<u8> carry = round_up(buf.to(len));
    if (carry.is_some()) {
      k = i16(k + 1);
      if (k > limit && len < buf.len()) {
        buf[len] = carry.unwrap();
        ++len;
      }
    }
  }
  return DigitsExp{len, k};
}

}  // namespace tarn::core::num::flt2dec::strategy::dragon
