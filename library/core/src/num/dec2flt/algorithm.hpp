// The approximation and exact steps of float parsing: table powers of ten,
// rounding a big integer to `Fp`, and scaling a ratio to integers.
#pragma once

#include "tarn/core/num/dec2flt/num.hpp"
#include "tarn/core/num/dec2flt/parse.hpp"
#include "tarn/core/num/dec2flt/table.hpp"
#include "tarn/core/num/diy_float.hpp"

namespace tarn::core::num::dec2flt::algorithm {

using bignum::Big32x40;
using diy_float::Fp;
using parse::Decimal;

[[noreturn]] TARN_EXPORT TARN_COLD void big_to_fp_zero(const Location& loc);

inline Fp power_of_ten(i16 e, const Location& loc = Location::caller()) {
  if (!(e >= table::MIN_E)) num::assert_failed("assertion failed: e >= table::MIN_E", loc);
  usize i = static_cast<usize>(e - table::MIN_E);
  if (i >= table::LEN) [[unlikely]]
    core::slice::index_out_of_bounds(i, table::LEN);
  return Fp{table::POWERS_SIG[i], table::POWERS_EXP[i]};
}

// A bound on the decimal digits of the exact algorithms' intermediate values.
inline u64 bound_intermediate_digits(const Decimal& d, i64 e) {
  u64 f_len = static_cast<u64>(d.integral.len()) + static_cast<u64>(d.fractional.len());
  if (e >= 0) return f_len + static_cast<u64>(e);
  return f_len + 17 + static_cast<u64>(-e);
}

// x rounded to 64 significant bits, ties to even.
template <class B>
Fp big_to_fp_n(const B& x, const Location& loc = Location::caller()) {
  usize end = x.bit_length();
  if (end == 0) big_to_fp_zero(loc);
  usize start = end > 64 ? end - 64 : 0;
  u64 leading = num::get_bits_n(x, start, end);
  Fp rounded = Fp{leading, static_cast<i16>(start)}.normalize();
  auto half = num::compare_with_half_ulp_n(x, start);
  if (half == ::std::strong_ordering::less ||
      (half == ::std::strong_ordering::equal && leading % 2 == 0))
    return rounded;
  if (leading == ~u64{0}) return Fp{u64{1} << 63, static_cast<i16>(start + 1)};
  return Fp{leading + 1, static_cast<i16>(start)}.normalize();
}

// Scales x and y in place so that x / y = (x * 10^e) / (y * 2^k) with every
// factor an integer.
template <class B>
void make_ratio_n(B& x, B& y, i64 e, i64 k) {
  u64 e_abs = static_cast<u64>(e < 0 ? -e : e);
  u64 k_abs = static_cast<u64>(k < 0 ? -k : k);
  u64 common = e_abs < k_abs ? e_abs : k_abs;
  if (e >= 0) {
    if (k >= 0) {
      x.mul_pow5(e_abs).mul_pow2(e_abs - common);
      y.mul_pow2(k_abs - common);
    } else {
      x.mul_pow5(e_abs).mul_pow2(e_abs + k_abs);
    }
  } else {
    if (k >= 0) {
      y.mul_pow5(e_abs).mul_pow2(k_abs + e_abs);
    } else {
      x.mul_pow2(k_abs - common);
      y.mul_pow5(e_abs).mul_pow2(e_abs - common);
    }
  }
}

TARN_EXPORT Fp big_to_fp(const Big32x40& x, const Location& loc = Location::caller());
TARN_EXPORT void make_ratio(Big32x40& x, Big32x40& y, i64 e, i64 k);

}  // namespace tarn::core::num::dec2flt::algorithm
