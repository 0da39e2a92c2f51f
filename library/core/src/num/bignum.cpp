/*
 * Turns the failed checks of the big integers into panics, out of line so that the templates need
 * only a call; `loc` is passed on so that the report names the place of the check.
 */
#include "tarn/core/num/bignum.hpp"

#include "tarn/core/fmt/compile.hpp"
#include "tarn/core/panicking.hpp"

namespace tarn::core::num::bignum {

void panic_divide_by_zero(const Location& loc) {
  panicking::panic("attempt to divide by zero", loc);
}

void panic_noborrow(const Location& loc) { panicking::panic("assertion failed: noborrow", loc); }

// `mul_pow2` passes its capacity as `cap`, so for `Big8x3` the text ends in "digits < 3".
void panic_digits_limit(usize cap, const Location& loc) {
  panicking::panic_fmt(format_args("assertion failed: digits < {}", cap), loc);
}

void panic_other_positive(const Location& loc) {
  panicking::panic("assertion failed: other > 0", loc);
}

void panic_divisor_zero(const Location& loc) {
  panicking::panic("assertion failed: !d.is_zero()", loc);
}

void panic_slice_end(usize end, usize len, const Location& loc) {
  panicking::panic_fmt(format_args("range end index {} out of range for slice of length {}", end, len), loc);
}

void panic_index(usize index, usize len, const Location& loc) {
  panicking::panic_bounds_check(index, len, loc);
}

}  // namespace tarn::core::num::bignum
