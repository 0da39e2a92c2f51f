/*
 * Turns a decoded float into its shortest decimal, as a significand and exponent or as digits in
 * the caller's buffer. The inline core does the arithmetic. Only format_shortest checks its input;
 * to_decimal leaves that to the caller.
 */
#include "tarn/core/num/flt2dec/strategy/schubfach.hpp"
#include "tarn/core/num/flt2dec/strategy/schubfach_core.inc"

#include <bit>

#include "tarn/core/fmt/digits.hpp"
#include "tarn/core/fmt/num.hpp"
#include "tarn/core/num/flt2dec/strategy/grisu.hpp"
#include "tarn/core/panicking.hpp"

namespace tarn::core::num::flt2dec::strategy::schubfach {

using panicking::panic;

Decimal to_decimal_local(const Decoded& d) { return to_decimal_inline(d); }

Decimal to_decimal(const Decoded& d) { return to_decimal_local(d); }

usize write_digits(u64 sig, u8* buf) { return fmt::digits::put(sig, buf); }

DigitsExp format_shortest(const Decoded& d, Slice<u8> buf) {
  if (!(d.mant > 0)) panic("assertion failed: d.mant > 0");
  if (!(d.minus > 0)) panic("assertion failed: d.minus > 0");
  if (!(d.plus > 0)) panic("assertion failed: d.plus > 0");
  if (!(buf.len() >= MAX_SIG_DIGITS)) panic("assertion failed: buf.len() >= MAX_SIG_DIGITS");
  // Only the shapes the decoder makes (a float's own interval, of width 2
  // or 3 units, with a mantissa below 2^55) are within this method's proof.
  bool shape = d.minus == 1 && (d.plus == 1 || d.plus == 2) && d.mant < (u64(1) << 55) &&
               d.exp >= -1076 && d.exp <= 970;
  // Grisu asserts its own limits, so a mantissa plus upper margin of 2^61 or more still panics
  // there.
  if (!shape) [[unlikely]]
    return grisu::format_shortest(d, buf);
  Decimal dec = to_decimal_local(d);
  usize n = fmt::digits::put(dec.sig, buf.as_ptr());
  // The result reads as 0.DIGITS * 10^exp, hence the added count: 1.5 is sig 15, exp -1, and
  // returns length 2, exponent 1.
  return DigitsExp{n, i16(dec.exp + i32(n))};
}

}  // namespace tarn::core::num::flt2dec::strategy::schubfach
