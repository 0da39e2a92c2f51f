// Floating-point to decimal conversion: digit generation (shortest, or exact
// to a digit limit) and its layout as `Formatted` parts, with no heap use.
#pragma once

#include "tarn/core/fmt/parts.hpp"
#include "tarn/core/num/flt2dec/decoder.hpp"
#include "tarn/core/option.hpp"
#include "tarn/core/primitive.hpp"
#include "tarn/core/slice/mod.hpp"
#include "tarn/core/str/mod.hpp"

namespace tarn::core::num::flt2dec {

using decoder::decode;
using decoder::Decoded;
using decoder::DecodeResult;
using decoder::FullDecoded;
using fmt::Formatted;
using fmt::Part;

// No f64 needs more significant digits to read back exactly.
inline constexpr usize MAX_SIG_DIGITS = 17;

// Digits d1 d2 ... dn in a buffer stand for 0.d1d2...dn * 10^exp.
struct DigitsExp {
  usize len;
  i16 exp;
  friend constexpr bool operator==(const DigitsExp&, const DigitsExp&) = default;
};

// Which values get a sign character.
enum class Sign : u8 { Minus = 0, MinusRaw = 1, MinusPlus = 2, MinusPlusRaw = 3 };

// Adds one unit in the last place of `digits`. On a carry out of the first
// digit returns the digit to append ("0" after turning 99..9 into 10..0, or
// "1" for no digits at all).
TARN_EXPORT Option<u8> round_up(Slice<u8> digits);

// An upper bound on the digits an exact conversion with this binary exponent yields.
constexpr usize estimate_max_buf_len(i16 exp) {
  return 21 + usize(((exp < 0 ? -12 : 5) * i32(exp)) >> 4);
}

TARN_EXPORT Str determine_sign(Sign sign, const FullDecoded& decoded, bool negative);

// Layouts of digit strings (`buf` non-empty, no leading "0").
TARN_EXPORT Slice<const Part> digits_to_dec_str(Slice<const u8> buf, i16 exp, usize frac_digits,
                                                Slice<Part> parts);
TARN_EXPORT Slice<const Part> digits_to_exp_str(Slice<const u8> buf, i16 exp, usize min_ndigits,
                                                bool upper, Slice<Part> parts);

// Shortest digits, in decimal with at least `frac_digits` fraction digits.
TARN_EXPORT Formatted to_shortest_str(f64 v, Sign sign, usize frac_digits, Slice<u8> buf,
                                      Slice<Part> parts);
TARN_EXPORT Formatted to_shortest_str(f32 v, Sign sign, usize frac_digits, Slice<u8> buf,
                                      Slice<Part> parts);

// Decimal exponent range [low, high) shown without exponent; others as d.ddde[-]x.
struct DecBounds {
  i16 low;
  i16 high;
};
TARN_EXPORT Formatted to_shortest_exp_str(f64 v, Sign sign, DecBounds dec_bounds, bool upper,
                                          Slice<u8> buf, Slice<Part> parts);
TARN_EXPORT Formatted to_shortest_exp_str(f32 v, Sign sign, DecBounds dec_bounds, bool upper,
                                          Slice<u8> buf, Slice<Part> parts);

// Exactly `ndigits` significant digits, in exponent form.
TARN_EXPORT Formatted to_exact_exp_str(f64 v, Sign sign, usize ndigits, bool upper, Slice<u8> buf,
                                       Slice<Part> parts);
TARN_EXPORT Formatted to_exact_exp_str(f32 v, Sign sign, usize ndigits, bool upper, Slice<u8> buf,
                                       Slice<Part> parts);

// Exactly `frac_digits` fraction digits, in decimal.
TARN_EXPORT Formatted to_exact_fixed_str(f64 v, Sign sign, usize frac_digits, Slice<u8> buf,
                                         Slice<Part> parts);
TARN_EXPORT Formatted to_exact_fixed_str(f32 v, Sign sign, usize frac_digits, Slice<u8> buf,
                                         Slice<Part> parts);

}  // namespace tarn::core::num::flt2dec
