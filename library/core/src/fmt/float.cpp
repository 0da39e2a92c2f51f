#include "tarn/core/fmt/float.hpp"

#include "tarn/core/fmt/digits.hpp"
#include "tarn/core/fmt/num.hpp"
#include "tarn/core/num/flt2dec/strategy/schubfach_core.inc"
#include "tarn/core/num/pow10.hpp"

namespace tarn::core::fmt::float_ {

namespace flt2dec = ::tarn::core::num::flt2dec;
namespace schubfach = ::tarn::core::num::flt2dec::strategy::schubfach;

namespace {

// Shortest output of a finite non-zero value without width, rendered in one
// pass into one buffer and written with one call: the same text the parts
// layout gives (digits_to_dec_str / digits_to_exp_str), without its
// per-part writes. Texts longer than the buffer take the parts path. Digits
// are stored in whole words, which may reach up to 7 bytes past the text.
constexpr usize FAST_BUF = 64;
constexpr usize FAST_ROOM = FAST_BUF + 8;

// Sign text of a finite non-zero value under `sign` (as determine_sign).
inline usize put_sign(u8* p, bool negative, Sign sign) {
  if (negative) {
    *p = '-';
    return 1;
  }
  if (sign == Sign::MinusPlus || sign == Sign::MinusPlusRaw) {
    *p = '+';
    return 1;
  }
  return 0;
}

// Short runs inline (a call to memset costs more than the run).
inline void put_zeros(u8* p, usize n) {
  if (n > 16) {
    __builtin_memset(p, '0', n);
  } else if (n >= 8) {
    constexpr u64 ZEROS = 0x3030303030303030ull;
    __builtin_memcpy(p, &ZEROS, 8);
    __builtin_memcpy(p + n - 8, &ZEROS, 8);
  } else {
    for (usize i = 0; i < n; ++i) p[i] = '0';
  }
}

// The n <= 16 digits of sig with a point after the first e (0 < e < n):
// n + 1 bytes built in one 128-bit word, so they are stored once and a
// reader loads them back without waiting. out[0, 17) must be writable.
inline void put_with_point(u64 sig, usize n, usize e, u8* out) {
  u128 d = u128(digits::ascii8(sig % 100000000)) << 64 | digits::ascii8(sig / 100000000);
  d >>= 8 * (16 - n);  // the first digit in the lowest byte
  u128 low = (u128(1) << (8 * e)) - 1;
  u128 r = (d & low) | u128('.') << (8 * e) | (d & ~low) << 8;
  __builtin_memcpy(out, &r, 16);
  out[16] = u8(d >> 120);  // the last digit when n is 16
}

// 0.d1..dn * 10^exp in decimal with at least `frac` fraction digits; 0 when
// it does not fit. The digits go straight to their places: copying them
// from a scratch buffer would reload bytes just stored, which stalls.
usize layout_dec(u8* out, const flt2dec::decoder::Decoded& d, bool negative, Sign sign, usize frac) {
  namespace num = ::tarn::core::fmt::num;
  schubfach::Decimal dec = schubfach::to_decimal_inline(d);
  usize n = digits::dec_len(dec.sig);
  i32 exp = dec.exp + i32(n);
  usize len = put_sign(out, negative, sign);
  if (exp <= 0) {
    usize lead = usize(-exp);
    usize tail = frac > n && frac - n > lead ? frac - n - lead : 0;
    if (len + 2 + lead + n + tail > FAST_BUF) return 0;
    out[len] = '0';
    out[len + 1] = '.';
    len += 2;
    put_zeros(out + len, lead);
    len += lead;
    digits::put_fixed(dec.sig, n, out + len);
    len += n;
    put_zeros(out + len, tail);
    return len + tail;
  }
  usize e = usize(exp);
  if (e < n) {
    usize tail = frac > n - e ? frac - (n - e) : 0;
    if (len + n + 1 + tail > FAST_BUF) return 0;
    if (n <= 16) {
      put_with_point(dec.sig, n, e, out + len);
      len += n + 1;
      put_zeros(out + len, tail);
      return len + tail;
    }
    if (n == 17 && e > 1) {
      // The first digit apart, the other 16 with the point among them.
      out[len] = u8('0' + dec.sig / 10000000000000000ull);
      put_with_point(dec.sig % 10000000000000000ull, 16, e - 1, out + len + 1);
      len += 18;
      put_zeros(out + len, tail);
      return len + tail;
    }
    // The integer and fraction digits apart, the point between them.
    u64 scale = ::tarn::core::num::POW10_U64[n - e];
    u64 whole = dec.sig / scale;
    digits::put_fixed(whole, e, out + len);
    out[len + e] = '.';
    digits::put_fixed(dec.sig - whole * scale, n - e, out + len + e + 1);
    len += n + 1;
    put_zeros(out + len, tail);
    return len + tail;
  }
  usize total = len + e + (frac > 0 ? 1 + frac : 0);
  if (total > FAST_BUF) return 0;
  digits::put_fixed(dec.sig, n, out + len);
  put_zeros(out + len + n, e - n);
  len += e;
  if (frac > 0) {
    out[len] = '.';
    put_zeros(out + len + 1, frac);
  }
  return total;
}

// d1.d2..dn e x (x = exp - 1), never longer than the buffer.
usize layout_exp(u8* out, const flt2dec::decoder::Decoded& d, bool negative, Sign sign, bool upper) {
  schubfach::Decimal dec = schubfach::to_decimal_inline(d);
  usize len = put_sign(out, negative, sign);
  usize n = digits::dec_len(dec.sig);
  if (n == 1) {
    out[len++] = u8('0' + dec.sig);
  } else if (n <= 16) {
    put_with_point(dec.sig, n, 1, out + len);
    len += n + 1;
  } else {
    // 17 digits: the first apart, the other 16 in one word after the point.
    u64 rest = dec.sig % 10000000000000000ull;
    u128 d = u128(digits::ascii8(rest % 100000000)) << 64 | digits::ascii8(rest / 100000000);
    out[len] = u8('0' + dec.sig / 10000000000000000ull);
    out[len + 1] = '.';
    __builtin_memcpy(out + len + 2, &d, 16);
    len += 18;
  }
  i32 x = dec.exp + i32(n) - 1;
  out[len++] = upper ? 'E' : 'e';
  if (x < 0) {
    out[len++] = '-';
    x = -x;
  }
  u32 ux = u32(x);
  if (ux >= 100) {
    out[len++] = u8('0' + ux / 100);
    ux %= 100;
    out[len++] = u8('0' + ux / 10);
    out[len++] = u8('0' + ux % 10);
  } else if (ux >= 10) {
    out[len++] = u8('0' + ux / 10);
    out[len++] = u8('0' + ux % 10);
  } else {
    out[len++] = u8('0' + ux);
  }
  return len;
}

// The shortest paths need only 17 digit bytes; the exact ones a large buffer,
// which stays untouched unless a precision is given.
constexpr usize EXACT_BUF = 1024;

// Fixed precision by integer arithmetic: for a value mant * 2^exp with at
// most 17 fraction digits, the integer part and the fraction scaled by
// 10^precision fit 64 and 128 bits, so the digits and the remainder come out
// exactly and the rounding is decided against one half. Ties follow the
// exact path: to even, except that a tie with no digit before it (0.5 at
// precision 0) goes up. Returns the text length, or 0 to decline (integer
// part of 2^64 or more, or more fraction digits).
constexpr usize FIXED_MAX_PRECISION = 17;

usize layout_fixed(u8* out, const flt2dec::decoder::Decoded& d, bool negative, Sign sign,
                   usize precision) {
  if (precision > FIXED_MAX_PRECISION) return 0;
  u64 mant = d.mant;
  i32 e = d.exp;
  u64 int_part, frac = 0;
  bool up = false;
  if (e >= 0) {
    if (e >= 64 || (e > 0 && (mant >> (64 - e)) != 0)) return 0;
    int_part = mant << e;
  } else {
    u32 s = u32(-e);
    u64 frac_bits = mant;
    int_part = 0;
    if (s < 64) {
      int_part = mant >> s;
      frac_bits = mant & ((u64(1) << s) - 1);
    }
    // frac_bits < 2^56 and 10^17 < 2^57: the product fits 113 bits, so at
    // s >= 128 nothing reaches the last digit and the rest is under one half.
    if (s < 128) {
      u128 scaled = u128(frac_bits) * ::tarn::core::num::POW10_U64[precision];
      frac = u64(scaled >> s);
      u128 rem = scaled & ((u128(1) << s) - 1);
      u128 half = u128(1) << (s - 1);
      u64 last = precision > 0 ? frac : int_part;
      up = rem > half || (rem == half && ((last & 1) != 0 || (int_part == 0 && frac == 0)));
    }
  }
  if (up && ++frac == ::tarn::core::num::POW10_U64[precision]) {
    frac = 0;
    if (++int_part == 0) return 0;
  }
  usize len = put_sign(out, negative, sign);
  len += digits::put(int_part, out + len);
  if (precision > 0) {
    out[len++] = '.';
    digits::put_fixed(frac, precision, out + len);
    len += precision;
  }
  return len;
}

// The exponent form is at most a sign, 17 digits, a point and "e-324":
// 24 bytes, and no store reaches past them.
constexpr usize EXP_ROOM = 32;

// A fast layout rendered into the sink's own buffer when it lends `room`
// bytes, else on the stack and written in one call; 0 from the layout
// declines (nothing is committed, the sink is unchanged).
template <usize Room, class L>
inline Option<Result> emit(Formatter& f, L layout) {
  if (u8* p = f.room(Room)) {
    usize n = layout(p);
    if (n == 0) return None;
    f.commit(n);
    return Some(Result(OK));
  }
  u8 out[Room];
  usize n = layout(out);
  if (n == 0) return None;
  return Some(f.write_str(Str(out, n)));
}

template <class F>
Result decimal_exact(Formatter& f, F v, Sign sign, usize precision) {
  flt2dec::DecodeResult dr = flt2dec::decode(v);
  if (dr.full.kind == flt2dec::FullDecoded::Kind::Finite && f.width().is_none()) [[likely]] {
    Option<Result> r = emit<FAST_ROOM>(
        f, [&](u8* out) { return layout_fixed(out, dr.full.finite, dr.negative, sign, precision); });
    if (r.is_some()) return *r;
  }
  u8 buf[EXACT_BUF];
  Part parts[4];
  Formatted formatted = flt2dec::to_exact_fixed_str(v, sign, precision, buf, parts);
  return f.pad_formatted_parts(formatted);
}

template <class F>
Result decimal_shortest(Formatter& f, F v, Sign sign, usize min_precision) {
  flt2dec::DecodeResult dr = flt2dec::decode(v);
  if (dr.full.kind == flt2dec::FullDecoded::Kind::Finite && f.width().is_none()) [[likely]] {
    Option<Result> r = emit<FAST_ROOM>(
        f, [&](u8* out) { return layout_dec(out, dr.full.finite, dr.negative, sign, min_precision); });
    if (r.is_some()) return *r;
  }
  u8 buf[flt2dec::MAX_SIG_DIGITS];
  Part parts[4];
  Formatted formatted = flt2dec::to_shortest_str(v, sign, min_precision, buf, parts);
  return f.pad_formatted_parts(formatted);
}

template <class F>
Result exponential_exact(Formatter& f, F v, Sign sign, usize ndigits, bool upper) {
  u8 buf[EXACT_BUF];
  Part parts[6];
  Formatted formatted = flt2dec::to_exact_exp_str(v, sign, ndigits, upper, buf, parts);
  return f.pad_formatted_parts(formatted);
}

template <class F>
Result exponential_shortest(Formatter& f, F v, Sign sign, bool upper) {
  flt2dec::DecodeResult dr = flt2dec::decode(v);
  if (dr.full.kind == flt2dec::FullDecoded::Kind::Finite && f.width().is_none()) [[likely]] {
    Option<Result> r = emit<EXP_ROOM>(
        f, [&](u8* out) { return layout_exp(out, dr.full.finite, dr.negative, sign, upper); });
    if (r.is_some()) return *r;
  }
  u8 buf[flt2dec::MAX_SIG_DIGITS];
  Part parts[6];
  Formatted formatted =
      flt2dec::to_shortest_exp_str(v, sign, flt2dec::DecBounds{0, 0}, upper, buf, parts);
  return f.pad_formatted_parts(formatted);
}

}  // namespace

Result float_to_decimal_common_exact(Formatter& f, f64 v, Sign sign, usize precision) {
  return decimal_exact(f, v, sign, precision);
}
Result float_to_decimal_common_exact(Formatter& f, f32 v, Sign sign, usize precision) {
  return decimal_exact(f, v, sign, precision);
}
Result float_to_decimal_common_shortest(Formatter& f, f64 v, Sign sign, usize min_precision) {
  return decimal_shortest(f, v, sign, min_precision);
}
Result float_to_decimal_common_shortest(Formatter& f, f32 v, Sign sign, usize min_precision) {
  return decimal_shortest(f, v, sign, min_precision);
}
Result float_to_exponential_common_exact(Formatter& f, f64 v, Sign sign, usize ndigits, bool upper) {
  return exponential_exact(f, v, sign, ndigits, upper);
}
Result float_to_exponential_common_exact(Formatter& f, f32 v, Sign sign, usize ndigits, bool upper) {
  return exponential_exact(f, v, sign, ndigits, upper);
}
Result float_to_exponential_common_shortest(Formatter& f, f64 v, Sign sign, bool upper) {
  return exponential_shortest(f, v, sign, upper);
}
Result float_to_exponential_common_shortest(Formatter& f, f32 v, Sign sign, bool upper) {
  return exponential_shortest(f, v, sign, upper);
}

}  // namespace tarn::core::fmt::float_
