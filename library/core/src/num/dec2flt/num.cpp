#include "tarn/core/num/dec2flt/num.hpp"

#include "tarn/core/panicking.hpp"

namespace tarn::core::num::dec2flt::num {

void assert_failed(Str msg, const Location& loc) { panicking::panic(msg, loc); }

::std::strong_ordering compare_with_half_ulp(const Big32x40& x, usize ones_place) {
  return compare_with_half_ulp_n(x, ones_place);
}

Big32x40 digits_to_big(Bytes integral, Bytes fractional) {
  return digits_to_big_n<Big32x40>(integral, fractional);
}

u64 to_u64(const Big32x40& x, const Location& loc) {
  if (!(x.bit_length() < 64)) assert_failed("assertion failed: x.bit_length() < 64", loc);
  u64 r = 0;
  // Limbs are 32 bits wide, lowest first, so the walk starts at the top: {5, 1} gives 2^32 + 5.
  for (usize i = x.size; i-- > 0;) r = (r << 32) | x.base[i];
  return r;
}

u64 get_bits(const Big32x40& x, usize start, usize end, const Location& loc) {
  return get_bits_n(x, start, end, loc);
}

}  // namespace tarn::core::num::dec2flt::num
