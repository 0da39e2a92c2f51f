// Internal: the formatting of `f32` and `f64` behind "{}", "{:?}", "{:e}" and "{:E}".
// Display, Debug, LowerExp and UpperExp of f32 and f64: shortest round-trip
// digits without a precision, exactly rounded digits with one, laid out by
// flt2dec and padded by the formatter.
#pragma once

#include "tarn/core/fmt/mod.hpp"
#include "tarn/core/num/flt2dec/mod.hpp"

namespace tarn::core::fmt::float_ {

using ::tarn::core::num::flt2dec::Sign;

// Fixed notation with exactly `precision` fraction digits.
TARN_EXPORT Result float_to_decimal_common_exact(Formatter& f, f64 v, Sign sign, usize precision);
TARN_EXPORT Result float_to_decimal_common_exact(Formatter& f, f32 v, Sign sign, usize precision);
// Fixed notation, shortest digits, at least `min_precision` fraction digits.
TARN_EXPORT Result float_to_decimal_common_shortest(Formatter& f, f64 v, Sign sign,
                                                    usize min_precision);
TARN_EXPORT Result float_to_decimal_common_shortest(Formatter& f, f32 v, Sign sign,
                                                    usize min_precision);
// Exponent notation with exactly `ndigits` significant digits.
TARN_EXPORT Result float_to_exponential_common_exact(Formatter& f, f64 v, Sign sign, usize ndigits,
                                                     bool upper);
TARN_EXPORT Result float_to_exponential_common_exact(Formatter& f, f32 v, Sign sign, usize ndigits,
                                                     bool upper);
// Exponent notation, shortest digits.
TARN_EXPORT Result float_to_exponential_common_shortest(Formatter& f, f64 v, Sign sign, bool upper);
TARN_EXPORT Result float_to_exponential_common_shortest(Formatter& f, f32 v, Sign sign, bool upper);

template <class F>
concept Float = ::std::is_same_v<F, f32> || ::std::is_same_v<F, f64>;

template <Float F>
Result display(F v, Formatter& f) {
  Sign sign = f.sign_plus() ? Sign::MinusPlus : Sign::Minus;
  Option<usize> p = f.precision();
  if (p.is_some()) return float_to_decimal_common_exact(f, v, sign, p.unwrap());
  return float_to_decimal_common_shortest(f, v, sign, 0);
}

template <Float F>
Result debug(F v, Formatter& f) {
  Sign sign = f.sign_plus() ? Sign::MinusPlusRaw : Sign::MinusRaw;
  Option<usize> p = f.precision();
  if (p.is_some()) return float_to_decimal_common_exact(f, v, sign, p.unwrap());
  // Debug always shows a fraction, so 1.0 stays "1.0".
  return float_to_decimal_common_shortest(f, v, sign, 1);
}

template <Float F>
Result exp(F v, Formatter& f, bool upper) {
  Sign sign = f.sign_plus() ? Sign::MinusPlus : Sign::Minus;
  Option<usize> p = f.precision();
  if (p.is_some()) {
    // p fraction digits after the first; saturate rather than wrap to zero digits.
    usize n = p.unwrap();
    return float_to_exponential_common_exact(f, v, sign, n == usize(-1) ? n : n + 1, upper);
  }
  return float_to_exponential_common_shortest(f, v, sign, upper);
}

}  // namespace tarn::core::fmt::float_

namespace tarn::core::fmt {

template <float_::Float F>
struct Display<F> {
  static Result fmt(const F& v, Formatter& f) { return float_::display(v, f); }
};
template <float_::Float F>
struct Debug<F> {
  static Result fmt(const F& v, Formatter& f) { return float_::debug(v, f); }
};
template <float_::Float F>
struct LowerExp<F> {
  static Result fmt(const F& v, Formatter& f) { return float_::exp(v, f, false); }
};
template <float_::Float F>
struct UpperExp<F> {
  static Result fmt(const F& v, Formatter& f) { return float_::exp(v, f, true); }
};

}  // namespace tarn::core::fmt
