#include "core/src/fmt/float.hpp"

namespace tarn::core::fmt::float_ {

namespace flt2dec = ::tarn::core::num::flt2dec;

namespace {

// The shortest paths need only 17 digit bytes; the exact ones a large buffer,
// which stays untouched unless a precision is given.
constexpr usize EXACT_BUF = 1024;

template <class F>
Result decimal_exact(Formatter& f, F v, Sign sign, usize precision) {
  u8 buf[EXACT_BUF];
  Part parts[4];
  Formatted formatted = flt2dec::to_exact_fixed_str(v, sign, precision, buf, parts);
  return f.pad_formatted_parts(formatted);
}

template <class F>
Result decimal_shortest(Formatter& f, F v, Sign sign, usize min_precision) {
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
