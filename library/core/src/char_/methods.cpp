/*
 * Keeps the panic out of line, apart from the inline digit conversion.
 */
#include "tarn/core/char_/methods.hpp"

#include "tarn/core/panicking.hpp"

namespace tarn::core::char_ {

void to_digit_radix_too_high(const Location& loc) {
  panicking::panic("to_digit: radix is too high (maximum 36)", loc);
}

}  // namespace tarn::core::char_
