/*
 * Turns a float into a sign and a short list of text parts. Each public overload forwards to a
 * template that decodes the value, picks the sign and answers NaN, infinity and zero directly.
 * Finite values go to Schubfach for shortest digits or to Grisu for a limited count, which fill
 * buf and return a length and exponent. The layout functions then place the point, padding zeros
 * and exponent in parts. Both buffers belong to the caller, and the result points into parts, so
 * parts must outlive it.
 */
#include "tarn/core/num/flt2dec/mod.hpp"

#include "tarn/core/num/flt2dec/strategy/grisu.hpp"
#include "tarn/core/num/flt2dec/strategy/schubfach.hpp"
#include "tarn/core/panicking.hpp"

namespace tarn::core::num::flt2dec {

using panicking::panic;

namespace {

// The sign stays outside parts, so text must not contain one.
Formatted single(Str sign, Slice<Part> parts, Str text) {
  parts[0] = Part::Copy(text);
  return Formatted{sign, Slice<const Part>(parts.as_ptr(), 1)};
}

Slice<const Part> used(Slice<Part> parts, usize n) { return Slice<const Part>(parts.as_ptr(), n); }

// Zero in decimal form: "0", or "0." and the fraction zeros.
Formatted zero_dec(Str sign, usize frac_digits, Slice<Part> parts) {
  // With frac_digits 2 this gives "0." and two zeros, so 0.00; with 0 there is no point at all.
  if (frac_digits > 0) {
    parts[0] = Part::Copy(Str("0."));
    parts[1] = Part::Zero(frac_digits);
    return Formatted{sign, used(parts, 2)};
  }
  return single(sign, parts, Str("0"));
}

template <class F>
Formatted shortest_str(F v, Sign sign, usize frac_digits, Slice<u8> buf, Slice<Part> parts) {
  // Four is the most digits_to_dec_str can fill: three pieces around the point and the trailing
  // zeros.
  if (!(parts.len() >= 4)) panic("assertion failed: parts.len() >= 4");
  if (!(buf.len() >= MAX_SIG_DIGITS)) panic("assertion failed: buf.len() >= MAX_SIG_DIGITS");
  DecodeResult dr = decode(v);
  Str s = determine_sign(sign, dr.full, dr.negative);
  switch (dr.full.kind) {
    case FullDecoded::Kind::Nan:
      return single(s, parts, Str("NaN"));
    case FullDecoded::Kind::Infinite:
      return single(s, parts, Str("inf"));
    case FullDecoded::Kind::Zero:
      return zero_dec(s, frac_digits, parts);
    case FullDecoded::Kind::Finite:
      break;
  }
  DigitsExp de = strategy::schubfach::format_shortest(dr.full.finite, buf);
  // Only the first de.len bytes of buf hold digits. frac_digits is a minimum here, so it pads but
  // does not round or cut the shortest digits.
  return Formatted{s, digits_to_dec_str(buf.to(de.len), de.exp, frac_digits, parts)};
}

template <class F>
Formatted shortest_exp_str(F v, Sign sign, DecBounds dec_bounds, bool upper, Slice<u8> buf,
                           Slice<Part> parts) {
  if (!(parts.len() >= 6)) panic("assertion failed: parts.len() >= 6");
  if (!(buf.len() >= MAX_SIG_DIGITS)) panic("assertion failed: buf.len() >= MAX_SIG_DIGITS");
  if (!(dec_bounds.low <= dec_bounds.high)) panic("assertion failed: dec_bounds.0 <= dec_bounds.1");
  DecodeResult dr = decode(v);
  Str s = determine_sign(sign, dr.full, dr.negative);
  switch (dr.full.kind) {
    case FullDecoded::Kind::Nan:
      return single(s, parts, Str("NaN"));
    case FullDecoded::Kind::Infinite:
      return single(s, parts, Str("inf"));
    case FullDecoded::Kind::Zero:
      // Zero has no digits to take an exponent from, so it counts as 10^0 and prints plainly when
      // the range contains 0.
      if (dec_bounds.low <= 0 && 0 < dec_bounds.high) return single(s, parts, Str("0"));
      return single(s, parts, upper ? Str("0E0") : Str("0e0"));
    case FullDecoded::Kind::Finite:
      break;
  }
  DigitsExp de = strategy::schubfach::format_shortest(dr.full.finite, buf);
  // The digits mean 0.d1d2..., while the bounds refer to d1.d2..., hence the one less. 1234 has
  // de.exp 4 and vis_exp 3: the range [0, 4) prints 1234, and [0, 3) prints 1.234e3.
  i32 vis_exp = i32(de.exp) - 1;
  if (dec_bounds.low <= vis_exp && vis_exp < dec_bounds.high)
    return Formatted{s, digits_to_dec_str(buf.to(de.len), de.exp, 0, parts)};
  return Formatted{s, digits_to_exp_str(buf.to(de.len), de.exp, 0, upper, parts)};
}

template <class F>
Formatted exact_exp_str(F v, Sign sign, usize ndigits, bool upper, Slice<u8> buf,
                        Slice<Part> parts) {
  if (!(parts.len() >= 6)) panic("assertion failed: parts.len() >= 6");
  if (!(ndigits > 0)) panic("assertion failed: ndigits > 0");
  DecodeResult dr = decode(v);
  Str s = determine_sign(sign, dr.full, dr.negative);
  switch (dr.full.kind) {
    case FullDecoded::Kind::Nan:
      return single(s, parts, Str("NaN"));
    case FullDecoded::Kind::Infinite:
      return single(s, parts, Str("inf"));
    case FullDecoded::Kind::Zero:
      if (ndigits > 1) {
        parts[0] = Part::Copy(Str("0."));
        // One digit is the 0 before the point, so ndigits 3 gives 0.00e0.
        parts[1] = Part::Zero(ndigits - 1);
        parts[2] = Part::Copy(upper ? Str("E0") : Str("e0"));
        return Formatted{s, used(parts, 3)};
      }
      return single(s, parts, upper ? Str("0E0") : Str("0e0"));
    case FullDecoded::Kind::Finite:
      break;
  }
  usize maxlen = estimate_max_buf_len(dr.full.finite.exp);
  // Either bound is enough, because trunc below is the smaller of ndigits and maxlen and so fits
  // in buf in both cases.
  if (!(buf.len() >= ndigits || buf.len() >= maxlen))
    panic("assertion failed: buf.len() >= ndigits || buf.len() >= maxlen");
  // Digits beyond maxlen are all zero; the layout pads them as a Zero part.
  usize trunc = ndigits < maxlen ? ndigits : maxlen;
  // INT16_MIN lies far below the decimal exponent of any f64, so the slice length alone, not a
  // digit position, ends the output.
  DigitsExp de = strategy::grisu::format_exact(dr.full.finite, buf.to(trunc), INT16_MIN);
  // Passes the full ndigits, not trunc, so that the layout adds the zeros that were not generated.
  return Formatted{s, digits_to_exp_str(buf.to(de.len), de.exp, ndigits, upper, parts)};
}

template <class F>
Formatted exact_fixed_str(F v, Sign sign, usize frac_digits, Slice<u8> buf, Slice<Part> parts) {
  if (!(parts.len() >= 4)) panic("assertion failed: parts.len() >= 4");
  DecodeResult dr = decode(v);
  Str s = determine_sign(sign, dr.full, dr.negative);
  switch (dr.full.kind) {
    case FullDecoded::Kind::Nan:
      return single(s, parts, Str("NaN"));
    case FullDecoded::Kind::Infinite:
      return single(s, parts, Str("inf"));
    case FullDecoded::Kind::Zero:
      return zero_dec(s, frac_digits, parts);
    case FullDecoded::Kind::Finite:
      break;
  }
  usize maxlen = estimate_max_buf_len(dr.full.finite.exp);
  if (!(buf.len() >= maxlen)) panic("assertion failed: buf.len() >= maxlen");
  // The limit is the power of ten of the last wanted digit: two fraction digits give -2. Larger
  // counts are clamped to what i16 holds, and the layout still pads up to the full frac_digits.
  i16 limit = frac_digits < 0x8000 ? i16(-i32(frac_digits)) : i16(INT16_MIN);
  DigitsExp de = strategy::grisu::format_exact(dr.full.finite, buf.to(maxlen), limit);
  // Nothing survives at this precision: the value prints as zero.
  if (de.exp <= limit) return zero_dec(s, frac_digits, parts);
  // Rounding can create the only digit: 0.006 at two places starts as 0.6 * 10^-2 with no digit
  // wanted, rounds up to "1" with exponent -1, and prints 0.01. 0.001 keeps exponent -2, equal to
  // the limit, and has already returned as 0.00.
  return Formatted{s, digits_to_dec_str(buf.to(de.len), de.exp, frac_digits, parts)};
}

// A leading zero would break both layouts' reading of exp, since d1 must be the first significant
// digit.
void check_digits(Slice<const u8> buf) {
  if (buf.is_empty()) panic("assertion failed: !buf.is_empty()");
  if (!(buf.get_unchecked(0) > '0')) panic("assertion failed: buf[0] > b'0'");
}

}  // namespace

Option<u8> round_up(Slice<u8> d) {
  usize n = d.len();
  // After the scan, i counts the digits before the trailing nines: "1299" gives 2, and becomes
  // "1300" with nothing to append.
  usize i = n;
  while (i > 0 && d.get_unchecked(i - 1) == '9') --i;
  if (i > 0) {
    // d[i-1] is not 9: bump it and zero the nines after it.
    d.get_unchecked(i - 1) = u8(d.get_unchecked(i - 1) + 1);
    for (usize j = i; j < n; ++j) d.get_unchecked(j) = '0';
    return None;
  }
  if (n > 0) {
    // 99..9 becomes 10..0 with one more "0" to append.
    d.get_unchecked(0) = '1';
    for (usize j = 1; j < n; ++j) d.get_unchecked(j) = '0';
    // "99" is now "10", and the returned digit makes it "100". The number has grown by a digit, so
    // the caller must also raise its exponent by one.
    return Some(u8('0'));
  }
  return Some(u8('1'));
}

// NaN gets no sign under any mode. The Raw modes differ from the plain ones just for zero, where
// they let the sign bit show.
Str determine_sign(Sign sign, const FullDecoded& decoded, bool negative) {
  switch (decoded.kind) {
    case FullDecoded::Kind::Nan:
      return Str("");
    case FullDecoded::Kind::Zero:
      switch (sign) {
        case Sign::Minus:
          return Str("");
        case Sign::MinusRaw:
          return negative ? Str("-") : Str("");
        case Sign::MinusPlus:
          // Ignores the sign bit, so -0.0 prints with "+" here.
          return Str("+");
        case Sign::MinusPlusRaw:
          return negative ? Str("-") : Str("+");
      }
      break;
    case FullDecoded::Kind::Infinite:
    case FullDecoded::Kind::Finite:
      break;
  }
  if (negative) return Str("-");
  return sign == Sign::Minus || sign == Sign::MinusRaw ? Str("") : Str("+");
}

Slice<const Part> digits_to_dec_str(Slice<const u8> buf, i16 exp, usize frac_digits,
                                    Slice<Part> parts) {
  check_digits(buf);
  if (!(parts.len() >= 4)) panic("assertion failed: parts.len() >= 4");
  usize n = buf.len();
  if (exp <= 0) {
    // 0.000ddd, then zeros up to frac_digits.
    usize minus_exp = usize(-i32(exp));
    parts[0] = Part::Copy(Str("0."));
    parts[1] = Part::Zero(minus_exp);
    parts[2] = Part::Copy(buf);
    // Comparing before subtracting keeps the unsigned arithmetic from wrapping. "5" with exp -1
    // and frac_digits 4 is 0.05 plus 4 - 1 - 1 = 2 zeros, so 0.0500.
    if (frac_digits > n && frac_digits - n > minus_exp) {
      parts[3] = Part::Zero(frac_digits - n - minus_exp);
      return used(parts, 4);
    }
    return used(parts, 3);
  }
  usize e = usize(exp);
  if (e < n) {
    // ddd.ddd, then zeros up to frac_digits.
    parts[0] = Part::Copy(buf.to(e));
    parts[1] = Part::Copy(Str("."));
    parts[2] = Part::Copy(buf.from(e));
    if (frac_digits > n - e) {
      parts[3] = Part::Zero(frac_digits - (n - e));
      return used(parts, 4);
    }
    return used(parts, 3);
  }
  // ddd000, then "." and frac_digits zeros.
  parts[0] = Part::Copy(buf);
  // When e equals n this is a zero-length part, as for "12" with exp 2.
  parts[1] = Part::Zero(e - n);
  if (frac_digits > 0) {
    parts[2] = Part::Copy(Str("."));
    parts[3] = Part::Zero(frac_digits);
    return used(parts, 4);
  }
  return used(parts, 2);
}

Slice<const Part> digits_to_exp_str(Slice<const u8> buf, i16 exp, usize min_ndigits, bool upper,
                                    Slice<Part> parts) {
  check_digits(buf);
  if (!(parts.len() >= 6)) panic("assertion failed: parts.len() >= 6");
  usize n = 0;
  parts[n++] = Part::Copy(buf.to(1));
  // min_ndigits counts the digit before the point too. "5" with min_ndigits 3 yields "5", ".", an
  // empty rest and two zeros: 5.00.
  if (buf.len() > 1 || min_ndigits > 1) {
    parts[n++] = Part::Copy(Str("."));
    parts[n++] = Part::Copy(buf.from(1));
    if (min_ndigits > buf.len()) parts[n++] = Part::Zero(min_ndigits - buf.len());
  }
  // 0.d1d2... * 10^exp is d1.d2... * 10^(exp - 1).
  i32 x = i32(exp) - 1;
  if (x < 0) {
    parts[n++] = Part::Copy(upper ? Str("E-") : Str("e-"));
    // Num takes an unsigned value, so the minus sign is part of the text before it.
    parts[n++] = Part::Num(u16(-x));
  } else {
    parts[n++] = Part::Copy(upper ? Str("E") : Str("e"));
    parts[n++] = Part::Num(u16(x));
  }
  return used(parts, n);
}

Formatted to_shortest_str(f64 v, Sign sign, usize frac_digits, Slice<u8> buf, Slice<Part> parts) {
  return shortest_str(v, sign, frac_digits, buf, parts);
}
// Kept apart from f64 because the shortest digits depend on the width: 0.1f prints as 0.1, but
// widened to f64 first it would need 0.10000000149011612.
Formatted to_shortest_str(f32 v, Sign sign, usize frac_digits, Slice<u8> buf, Slice<Part> parts) {
  return shortest_str(v, sign, frac_digits, buf, parts);
}
Formatted to_shortest_exp_str(f64 v, Sign sign, DecBounds dec_bounds, bool upper, Slice<u8> buf,
                              Slice<Part> parts) {
  return shortest_exp_str(v, sign, dec_bounds, upper, buf, parts);
}
Formatted to_shortest_exp_str(f32 v, Sign sign, DecBounds dec_bounds, bool upper, Slice<u8> buf,
                              Slice<Part> parts) {
  return shortest_exp_str(v, sign, dec_bounds, upper, buf, parts);
}
Formatted to_exact_exp_str(f64 v, Sign sign, usize ndigits, bool upper, Slice<u8> buf,
                           Slice<Part> parts) {
  return exact_exp_str(v, sign, ndigits, upper, buf, parts);
}
Formatted to_exact_exp_str(f32 v, Sign sign, usize ndigits, bool upper, Slice<u8> buf,
                           Slice<Part> parts) {
  return exact_exp_str(v, sign, ndigits, upper, buf, parts);
}
Formatted to_exact_fixed_str(f64 v, Sign sign, usize frac_digits, Slice<u8> buf, Slice<Part> parts) {
  return exact_fixed_str(v, sign, frac_digits, buf, parts);
}
// The buffer needed follows the width too: 1.0 decodes to exp -25 as f32, asking for 39 bytes, and
// to -54 as f64, asking for 61.
Formatted to_exact_fixed_str(f32 v, Sign sign, usize frac_digits, Slice<u8> buf, Slice<Part> parts) {
  return exact_fixed_str(v, sign, frac_digits, buf, parts);
}

}  // namespace tarn::core::num::flt2dec
