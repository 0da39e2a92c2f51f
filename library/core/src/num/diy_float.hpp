// `Fp`: a bare software float (64-bit mantissa, binary exponent) for the fast
// float <-> decimal algorithms, which need a wider mantissa than f64 has.
#pragma once

#include "core/src/panic.hpp"
#include "core/src/primitive.hpp"

namespace tarn::core::num::diy_float {

// The value f * 2^e. Not normalised unless a caller makes it so.
struct TARN_EXPORT Fp {
  u64 f;
  i16 e;

  // The product, rounded to nearest on the 64 dropped bits.
  Fp mul(const Fp& other) const;
  // Shifts f until its top bit is set.
  Fp normalize() const;
  // The same value with exponent `e`; losing bits on the way is a panic.
  Fp normalize_to(i16 e, const Location& loc = Location::caller()) const;

  friend constexpr bool operator==(const Fp&, const Fp&) = default;
};

}  // namespace tarn::core::num::diy_float
