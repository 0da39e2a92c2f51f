// Exact big-integer helpers of float parsing: building the digit value and
// reading bits of it. Templates over the capacity so a driver can widen
// them; the exported forms work on `Big32x40`.
#pragma once

#include <compare>

#include "tarn/core/num/bignum.hpp"
#include "tarn/core/panic.hpp"
#include "tarn/core/slice/mod.hpp"

namespace tarn::core::num::dec2flt::num {

using bignum::Big32x40;

[[noreturn]] TARN_EXPORT TARN_COLD void assert_failed(Str msg, const Location& loc);

// The part of `x` below bit `ones_place` against half a unit of that place.
template <class B>
::std::strong_ordering compare_with_half_ulp_n(const B& x, usize ones_place) {
  if (ones_place == 0) return ::std::strong_ordering::less;
  usize half_bit = ones_place - 1;
  if (x.get_bit(half_bit) == 0) return ::std::strong_ordering::less;
  for (usize i = 0; i < half_bit; ++i)
    if (x.get_bit(i) == 1) return ::std::strong_ordering::greater;
  return ::std::strong_ordering::equal;
}

// The integer of all integral digits followed by all fractional digits.
template <class B>
B digits_to_big_n(Bytes integral, Bytes fractional) {
  B f = B::from_small(0);
  // Nine digits at a time: one multiply by 10^9 and one add per group.
  u32 acc = 0, scale = 1;
  auto push = [&](u8 c) {
    acc = acc * 10 + static_cast<u32>(c - '0');
    scale *= 10;
    if (scale == 1000000000u) {
      f.mul_small(scale).add_small(acc);
      acc = 0;
      scale = 1;
    }
  };
  for (u8 c : integral) push(c);
  for (u8 c : fractional) push(c);
  if (scale != 1) f.mul_small(scale).add_small(acc);
  return f;
}

template <class B>
u64 get_bits_n(const B& x, usize start, usize end, const Location& loc = Location::caller()) {
  if (!(end - start <= 64)) assert_failed("assertion failed: end - start <= 64", loc);
  u64 r = 0;
  for (usize i = end; i-- > start;) r = (r << 1) | x.get_bit(i);
  return r;
}

TARN_EXPORT ::std::strong_ordering compare_with_half_ulp(const Big32x40& x, usize ones_place);
TARN_EXPORT Big32x40 digits_to_big(Bytes integral, Bytes fractional);
TARN_EXPORT u64 to_u64(const Big32x40& x, const Location& loc = Location::caller());
TARN_EXPORT u64 get_bits(const Big32x40& x, usize start, usize end,
                         const Location& loc = Location::caller());

}  // namespace tarn::core::num::dec2flt::num
