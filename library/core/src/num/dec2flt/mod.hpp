// Decimal text to `f32`/`f64`, correctly rounded (to nearest, ties to even)
// for every input. Three tiers, cheapest first: an exact fast path for short
// significands and small exponents, a 64-bit approximation that settles all
// but the inputs near a rounding boundary, and an exact big-integer
// comparison with the halfway point for those. Inputs too long for the exact
// step keep their first 800 significant digits plus a sticky bit, which can
// never change the outcome (no halfway point has more than 767 digits).
#pragma once

#include "tarn/core/num/pow10.hpp"

#include <bit>
#include <compare>

#include "tarn/core/num/bignum.hpp"
#include "tarn/core/num/dec2flt/algorithm.hpp"
#include "tarn/core/num/dec2flt/lemire.hpp"
#include "tarn/core/num/dec2flt/num.hpp"
#include "tarn/core/num/dec2flt/parse.hpp"
#include "tarn/core/num/dec2flt/rawfp.hpp"
#include "tarn/core/num/diy_float.hpp"
#include "tarn/core/num/error.hpp"
#include "tarn/core/result.hpp"

namespace tarn::core::num::dec2flt {

using parse::Decimal;
using parse::ParseResult;
using parse::Sign;
using rawfp::RawFloat;

namespace detail {

// The significant digits: the concatenation of `a` and `b`, first digit not
// zero, last digit not zero. The value is digits * 10^e.
struct Digits {
  Bytes a;
  Bytes b;
  i64 e;
  usize n() const { return a.len_ + b.len_; }
};

inline Digits trim(const Decimal& d) {
  Bytes a = d.integral, b = d.fractional;
  while (a.len_ && a.ptr[0] == '0') a = a.from(1);
  while (b.len_ && b.ptr[b.len_ - 1] == '0') b = b.to(b.len_ - 1);
  i64 e = d.exp - static_cast<i64>(b.len_);
  if (a.len_ == 0)
    while (b.len_ && b.ptr[0] == '0') b = b.from(1);
  if (b.len_ == 0)
    while (a.len_ && a.ptr[a.len_ - 1] == '0') {
      a = a.to(a.len_ - 1);
      ++e;
    }
  return Digits{a, b, e};
}

// Eight digit values 0..9 (first in the lowest byte) as one number.
inline u64 digit_values8(u64 v) {
  v = (v * 10) + (v >> 8);  // pairs of digits in every other byte
  return (((v & 0x000000FF000000FFull) * (100 + (1000000ull << 32))) +
          (((v >> 16) & 0x000000FF000000FFull) * (1 + (10000ull << 32)))) >> 32;
}

// Eight ASCII digits (first digit in the lowest byte) as their value.
inline u64 parse_digits8(const u8* p) {
  u64 v;
  __builtin_memcpy(&v, p, 8);
  return digit_values8(v - 0x3030303030303030ull);
}

inline u64 accumulate(u64 w, const u8* p, usize len) {
  usize i = 0;
  for (; len - i >= 8; i += 8) w = w * 100000000ull + parse_digits8(p + i);
  for (; i < len; ++i) w = w * 10 + (p[i] - '0');
  return w;
}

// The first `count` digits (count <= 19) as an integer.
inline u64 leading_u64(const Digits& d, usize count) {
  usize na = d.a.len_ < count ? d.a.len_ : count;
  return accumulate(accumulate(0, d.a.ptr, na), d.b.ptr, count - na);
}

inline bool any_nonzero(Bytes s) {
  for (u8 c : s)
    if (c != '0') return true;
  return false;
}

// A finite non-negative candidate sig * 2^k in the format's integer form.
struct Candidate {
  u64 sig;
  int k;
};

template <class F>
Candidate next_up(Candidate c) {
  using R = RawFloat<F>;
  if (c.sig + 1 > R::MAX_SIG) return Candidate{R::MIN_SIG, c.k + 1};
  return Candidate{c.sig + 1, c.k};
}

template <class F>
Candidate next_down(Candidate c) {
  using R = RawFloat<F>;
  if (c.sig == R::MIN_SIG && c.k > R::MIN_EXP_INT) return Candidate{R::MAX_SIG, c.k - 1};
  return Candidate{c.sig - 1, c.k};
}

// digits * 10^e against (2 * sig + 1) * 2^(k - 1), the point halfway to the
// next float up.
template <class B>
::std::strong_ordering compare_with_halfway(const B& digits, i64 e, bool sticky, Candidate c) {
  B x = digits;
  B y = B::from_u64(2 * c.sig + 1);
  algorithm::make_ratio_n(x, y, e, static_cast<i64>(c.k) - 1);
  auto ord = x <=> y;
  if (ord == ::std::strong_ordering::equal && sticky) return ::std::strong_ordering::greater;
  return ord;
}

// Corrects a candidate within a few units of the answer by exact
// comparisons with its neighbouring halfway points.
template <class F, class B>
F refine(const B& digits, i64 e, bool sticky, Candidate c) {
  using R = RawFloat<F>;
  bool moved_up = false;
  for (;;) {
    auto ord = compare_with_halfway(digits, e, sticky, c);
    if (ord == ::std::strong_ordering::greater ||
        (ord == ::std::strong_ordering::equal && (c.sig & 1))) {
      if (c.sig == R::MAX_SIG && c.k == R::MAX_EXP_INT) return R::infinity();
      c = next_up<F>(c);
      moved_up = true;
      continue;
    }
    break;
  }
  if (!moved_up) {
    while (c.sig != 0) {
      Candidate p = next_down<F>(c);
      auto ord = compare_with_halfway(digits, e, sticky, p);
      if (ord == ::std::strong_ordering::less ||
          (ord == ::std::strong_ordering::equal && !(p.sig & 1))) {
        c = p;
        continue;
      }
      break;
    }
  }
  return R::encode(c.sig, c.k);
}

template <class F>
F exact_slow_path(const Digits& d, Candidate c) {
  Decimal whole{d.a, d.b, 0};
  if (algorithm::bound_intermediate_digits(whole, d.e) <= 375) {
    auto big = num::digits_to_big_n<bignum::Big32x40>(d.a, d.b);
    return refine<F>(big, d.e, false, c);
  }
  // Out of reach of 1280 bits: a wider integer, and the digits past the
  // first 800 folded into a sticky bit.
  using Wide = bignum::Big<u32, 128>;
  constexpr usize KEEP = 800;
  Bytes a = d.a, b = d.b;
  i64 e = d.e;
  bool sticky = false;
  if (d.n() > KEEP) {
    e += static_cast<i64>(d.n() - KEEP);
    if (a.len_ >= KEEP) {
      sticky = any_nonzero(a.from(KEEP)) || any_nonzero(b);
      a = a.to(KEEP);
      b = Bytes();
    } else {
      sticky = any_nonzero(b.from(KEEP - a.len_));
      b = b.to(KEEP - a.len_);
    }
  }
  auto big = num::digits_to_big_n<Wide>(a, b);
  return refine<F>(big, e, sticky, c);
}

// The result, or (done false) the candidate the exact path must settle.
template <class F>
struct Approx {
  bool done;
  F value;
  Candidate c;
};

// From the significant digits' summary: n digits in all, the first `used`
// (at most 19) of them as w, exact when used == n, the value being
// digits * 10^e. Everything but the rare close call.
template <class F>
[[gnu::always_inline]] inline Approx<F> approximate(u64 w, usize n, usize used, i64 e_digits, bool exact) {
  using R = RawFloat<F>;
  auto value = [](F v) { return Approx<F>{true, v, Candidate{0, 0}}; };
  if (n == 0) return value(R::zero());
  const i64 ne = static_cast<i64>(n) + e_digits;
  if (ne >= R::INF_CUTOFF) return value(R::infinity());
  if (ne <= R::ZERO_CUTOFF) return value(R::zero());

  // Both operands exact, one rounding: the IEEE operation is the answer.
  constexpr i64 MAX_POW = static_cast<i64>(R::CEIL_LOG5_OF_MAX_SIG) - 1;
  if (exact && w <= R::MAX_SIG + 1) {
    if (e_digits >= 0 && e_digits <= MAX_POW)
      return value(F(static_cast<F>(w) * R::short_fast_pow10(static_cast<usize>(e_digits))));
    if (e_digits < 0 && -e_digits <= MAX_POW)
      return value(F(static_cast<F>(w) / R::short_fast_pow10(static_cast<usize>(-e_digits))));
    if (e_digits > MAX_POW && e_digits <= MAX_POW + R::SIG_BITS / 3) {
      // Move surplus powers into the integer while it stays exact.
      u64 v = w;
      i64 e = e_digits;
      while (e > MAX_POW && v <= R::MAX_SIG / 10) {
        v *= 10;
        --e;
      }
      if (e == MAX_POW)
        return value(F(static_cast<F>(v) * R::short_fast_pow10(static_cast<usize>(MAX_POW))));
    }
  }

  // The 64-bit approximation: the normalised leading digits times the
  // table power, rounded to 64 bits (inline: this is the common path).
  using diy_float::Fp;
  auto mul = [](Fp a, Fp b) {
    u128 p = static_cast<u128>(a.f) * b.f + (u128{1} << 63);
    return Fp{static_cast<u64>(p >> 64), static_cast<i16>(a.e + b.e + 64)};
  };
  auto normalize = [](Fp a) {
    int lz = ::std::countl_zero(a.f);
    return Fp{a.f << lz, static_cast<i16>(a.e - lz)};
  };
  i64 e1 = e_digits + static_cast<i64>(n - used);
  Fp z = normalize(Fp{w, 0});
  u64 slop;
  if (e1 >= table::MIN_E && e1 <= -table::MIN_E) {
    z = mul(z, algorithm::power_of_ten(static_cast<i16>(e1)));
    slop = exact ? 3 : 48;
  } else {
    i64 first = e1 < 0 ? table::MIN_E : -table::MIN_E;
    z = normalize(mul(z, algorithm::power_of_ten(static_cast<i16>(first))));
    z = mul(z, algorithm::power_of_ten(static_cast<i16>(e1 - first)));
    slop = 48;
  }
  if (!(z.f >> 63)) {
    z = normalize(z);
    slop *= 2;
  }

  // Round z.f * 2^z.e to the format, keeping the dropped bits to judge.
  int k = z.e + 64 - R::SIG_BITS;
  if (k >= R::MIN_EXP_INT && k <= R::MAX_EXP_INT) [[likely]] {
    // A normal result: a fixed number of dropped bits.
    constexpr int DROP = 64 - R::SIG_BITS;
    const u64 rest = z.f & ((u64{1} << DROP) - 1);
    constexpr u64 HALF = u64{1} << (DROP - 1);
    const bool up = rest > HALF;
    if ((up ? rest - HALF : HALF - rest) > slop) [[likely]] {
      u64 q = (z.f >> DROP) + (up ? 1 : 0);
      if (q > R::MAX_SIG) {
        q >>= 1;
        ++k;
        if (k > R::MAX_EXP_INT) return value(R::infinity());
      }
      return value(R::encode(q, k));
    }
  }
  if (k < R::MIN_EXP_INT) k = R::MIN_EXP_INT;
  const int shift = k - z.e;
  // Less than a quarter of the smallest subnormal: zero, never close.
  if (shift >= 66) return value(R::zero());
  const u128 full = z.f;
  const u128 rest = full & ((u128{1} << shift) - 1);
  const u128 half = u128{1} << (shift - 1);
  u64 q = static_cast<u64>(full >> shift);
  const bool up = rest > half;
  if ((up ? rest - half : half - rest) <= slop) {
    // Too close to the halfway point to trust the approximation.
    Candidate c{q + (up ? 1 : 0), k};
    if (c.sig > R::MAX_SIG) c = Candidate{R::MIN_SIG, k + 1};
    if (c.k > R::MAX_EXP_INT) c = Candidate{R::MAX_SIG, R::MAX_EXP_INT};
    return Approx<F>{false, F(0), c};
  }
  if (up) ++q;
  if (q > R::MAX_SIG) {
    q >>= 1;
    ++k;
  }
  if (k > R::MAX_EXP_INT) return value(R::infinity());
  return value(R::encode(q, k));
}

template <class F>
F convert(const Decimal& dec) {
  Digits d = trim(dec);
  const usize n = d.n();
  const usize used = n < 19 ? n : 19;
  const u64 w = n == 0 ? 0 : leading_u64(d, used);
  Approx<F> a = approximate<F>(w, n, used, d.e, used == n);
  if (a.done) return a.value;
  return exact_slow_path<F>(d, a.c);
}


// Any literal (the reader for those past 19 significant digits) in one pass
// over its bytes: the digits are checked,
// counted and accumulated together, and the exponent read. The summary is
// the full path's (w, n, used, exponent) up to trailing zeros, which stay in
// the count and the first 19 digits: digits * 10^e names the same value and
// the approximation does not care. None for anything unusual (bad syntax,
// huge exponents, a close call), which the full path then decides.
template <class F>
[[gnu::noinline]] Option<F> parse_one_pass_long(Str s) {
  const u8* p = s.as_ptr();
  const u8* const end = p + s.len();
  u64 w = 0;
  usize taken = 0;     // digits in w (at most 19)
  usize total = 0;     // digits from the first non-zero one
  bool dropped_nonzero = false;  // a non-zero digit past the 19th
  i64 frac_len = 0;
  bool any_digit = false;
  // Inlined: as a call, every counter would live in memory.
  auto digit_run = [&](bool fraction) __attribute__((always_inline)) {
    const u8* start = p;
    // Leading zeros count only as places; after them every digit counts.
    if (total == 0)
      while (p < end && *p == '0') ++p;
    const u8* counted = p;
    while (end - p >= 8 && taken + 8 <= 19) {
      u64 v;
      __builtin_memcpy(&v, p, 8);
      if (!((v & 0xF0F0F0F0F0F0F0F0ull) == 0x3030303030303030ull &&
            ((v + 0x0606060606060606ull) & 0xF0F0F0F0F0F0F0F0ull) == 0x3030303030303030ull))
        break;
      w = w * 100000000ull + parse_digits8(p);
      taken += 8;
      p += 8;
    }
    for (; p < end && taken < 19; ++p) {
      u32 d = u32(*p) - u32('0');
      if (d >= 10) break;
      w = w * 10 + d;
      ++taken;
    }
    for (; p < end; ++p) {
      u32 d = u32(*p) - u32('0');
      if (d >= 10) break;
      dropped_nonzero |= d != 0;
    }
    total += usize(p - counted);
    if (p != start) any_digit = true;
    if (fraction) frac_len = i64(p - start);
  };
  digit_run(false);
  const bool had_integral = any_digit;
  i64 exp = 0;
  if (p < end && *p == '.') {
    ++p;
    digit_run(true);
    if (!any_digit) return None;
  } else if (!had_integral) {
    return None;
  }
  if (p < end && (*p == 'e' || *p == 'E')) {
    ++p;
    bool neg = false;
    if (p < end && (*p == '-' || *p == '+')) neg = *p++ == '-';
    const u8* start = p;
    while (p < end && *p == '0') ++p;
    const u8* sig = p;
    for (; p < end; ++p) {
      u32 d = u32(*p) - u32('0');
      if (d >= 10) break;
      exp = exp * 10 + d;
      if (p - sig >= 17) return None;  // the full path's shortcut cases
    }
    if (p == start) return None;
    if (neg) exp = -exp;
  }
  if (p != end) return None;
  Approx<F> a = approximate<F>(w, total, taken, exp - frac_len, !dropped_nonzero);
  if (!a.done) return None;
  return Some(a.value);
}

// Reads the digits at p into w (modulo 2^64): eight at a time while they
// last, then one by one. Branches rather than a count of a word's digits:
// predicted, they let the next steps start before the count is known.
[[gnu::always_inline]] inline void read_digits(const u8*& p, const u8* end, u64& w) {
  while (end - p >= 8) {
    u64 x;
    __builtin_memcpy(&x, p, 8);
    x ^= 0x3030303030303030ull;  // digits become 0..9
    // Bit 7 of a byte set when it is above 9 (one of 0x8A or more also
    // carries into the next byte; no matter, its own bit 7 refuses the word).
    if (((x + 0x7676767676767676ull) | x) & 0x8080808080808080ull) break;
    w = w * 100000000ull + digit_values8(x);
    p += 8;
  }
  for (u32 d; p < end && (d = u32(*p) - u32('0')) < 10; ++p) w = w * 10 + d;
}

// Subnormal, beyond the table, or a close call: out of line, so that the
// common path keeps its registers.
template <class F>
[[gnu::noinline, gnu::cold]] Option<F> from_parts_rare(u64 w, i64 q) {
  usize n = 1;
  for (u64 t = w; t >= 10; t /= 10) ++n;
  Approx<F> a = approximate<F>(w, n, n, q, true);
  if (!a.done) return None;
  return Some(a.value);
}

// The value nearest to w * 10^q (w < 10^19 exact), or None for a close call
// the exact path must settle.
template <class F>
[[gnu::always_inline]] inline Option<F> from_parts(u64 w, i64 q) {
  using R = RawFloat<F>;
  if (w == 0) return Some(R::zero());
  // Both operands exact, one rounding: the IEEE operation is the answer.
  constexpr i64 MAX_POW = static_cast<i64>(R::CEIL_LOG5_OF_MAX_SIG) - 1;
  if (w <= R::MAX_SIG + 1 && static_cast<u64>(q + MAX_POW) <= static_cast<u64>(2 * MAX_POW)) {
    if (q >= 0) return Some(F(static_cast<F>(w) * R::short_fast_pow10(static_cast<usize>(q))));
    return Some(F(static_cast<F>(w) / R::short_fast_pow10(static_cast<usize>(-q))));
  }
  if (q >= lemire::MIN_Q && q <= lemire::MAX_Q) [[likely]] {
    if (Option<F> v = lemire::round<F>(w, static_cast<i32>(q)); v.is_some()) [[likely]]
      return v;
  }
  return from_parts_rare<F>(w, q);
}

// The common literal (at most 19 significant digits) in one pass over its
// bytes; longer ones go to the general reader. None for anything unusual
// (bad syntax, huge exponents, a close call), which the full path decides.
template <class F>
Option<F> parse_one_pass(Str s) {
  const u8* const begin = s.as_ptr();
  const u8* const end = begin + s.len();
  const u8* p = begin;
  u64 w = 0;
  read_digits(p, end, w);
  i64 n = p - begin;
  i64 frac_len = 0;
  if (p < end && *p == '.') {
    ++p;
    const u8* const frac = p;
    read_digits(p, end, w);
    frac_len = p - frac;
    n += frac_len;
  }
  if (n == 0) return None;
  i64 q = -frac_len;
  if (p < end && (*p | 0x20) == 'e') {
    ++p;
    bool neg = false;
    if (p < end && (*p == '-' || *p == '+')) neg = *p++ == '-';
    const u8* const start = p;
    u64 e = 0;
    for (u32 d; p < end && (d = u32(*p) - u32('0')) < 10; ++p) e = e * 10 + d;
    // Past 17 digits (leading zeros included) the full path decides.
    if (p == start || p - start > 17) return None;
    q += neg ? -static_cast<i64>(e) : static_cast<i64>(e);
  }
  if (p != end) return None;
  if (n > 19) [[unlikely]] {
    // Leading zeros added nothing to w; past 19 other digits it wrapped.
    for (const u8* z = begin; z < end && (*z == '0' || *z == '.'); ++z) n -= *z == '0';
    if (n > 19) return parse_one_pass_long<F>(s);
  }
  return from_parts<F>(w, q);
}

inline bool eq_ignore_ascii_case(Str s, Str lower) {
  if (s.len() != lower.len()) return false;
  for (usize i = 0; i < s.len(); ++i)
    if ((static_cast<u8>(s.data()[i]) | 0x20) != static_cast<u8>(lower.data()[i])) return false;
  return true;
}

// The slow tiers are compiled once, in the library (mod.cpp), for both
// widths: a program that reads floats compiles only the common path.
extern template TARN_EXPORT f32 convert<f32>(const Decimal& dec);
extern template TARN_EXPORT f64 convert<f64>(const Decimal& dec);
extern template TARN_EXPORT Option<f32> parse_one_pass_long<f32>(Str s);
extern template TARN_EXPORT Option<f64> parse_one_pass_long<f64>(Str s);
extern template TARN_EXPORT Option<f32> from_parts_rare<f32>(u64 w, i64 q);
extern template TARN_EXPORT Option<f64> from_parts_rare<f64>(u64 w, i64 q);

}  // namespace detail

// Text to the nearest `F` (`f32` or `f64`): an optional sign, then digits
// with an optional point and exponent, or "inf", "infinity", "nan" in any
// case.
template <class F>
Result<F, ParseFloatError> from_str(Str s) {
  using R = RawFloat<F>;
  if (s.is_empty()) return Err(pfe_empty());
  // The sign inline (what extract_sign does): this is the hot path.
  parse::SignAndRest sr{Sign::Positive, s};
  if (s.data()[0] == '+' || s.data()[0] == '-') {
    sr.sign = s.data()[0] == '-' ? Sign::Negative : Sign::Positive;
    sr.rest = Str(s.data() + 1, s.len() - 1);
  }
  F v;
  // Digits first: the one-pass reader refuses every word, so the order
  // changes no result.
  if (Option<F> fast = detail::parse_one_pass<F>(sr.rest); fast.is_some()) {
    v = *fast;
  } else if (detail::eq_ignore_ascii_case(sr.rest, "inf") ||
             detail::eq_ignore_ascii_case(sr.rest, "infinity")) {
    v = R::infinity();
  } else if (detail::eq_ignore_ascii_case(sr.rest, "nan")) {
    v = R::nan();
  } else {
    ParseResult pr = parse::parse_decimal(sr.rest);
    switch (pr.kind) {
      case ParseResult::Kind::Valid:
        v = detail::convert<F>(pr.decimal);
        break;
      case ParseResult::Kind::ShortcutToInf:
        // A zero significand stays zero whatever the exponent.
        v = detail::trim(pr.decimal).n() == 0 ? R::zero() : R::infinity();
        break;
      case ParseResult::Kind::ShortcutToZero:
        v = R::zero();
        break;
      default:
        return Err(pfe_invalid());
    }
  }
  if (sr.sign == Sign::Negative) v = R::negate(v);
  return Ok(v);
}

}  // namespace tarn::core::num::dec2flt
