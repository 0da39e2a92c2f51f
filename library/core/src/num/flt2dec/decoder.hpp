// Splits an IEEE float into its class and, for finite non-zero values, the
// scaled mantissa with the distances to the neighbouring floats' midpoints.
#pragma once

#include "core/src/primitive.hpp"

namespace tarn::core::num::flt2dec::decoder {

// The value is mant * 2^exp; everything in (mant - minus, mant + plus) * 2^exp
// reads back as this float, and so do the ends when `inclusive`.
struct Decoded {
  u64 mant;
  u64 minus;
  u64 plus;
  i16 exp;
  bool inclusive;

  friend constexpr bool operator==(const Decoded&, const Decoded&) = default;
};

struct FullDecoded {
  enum class Kind : u8 { Nan, Infinite, Zero, Finite };
  Kind kind;
  Decoded finite;  // meaningful only for Finite

  static constexpr FullDecoded of(Kind k) { return FullDecoded{k, Decoded{}}; }
  static constexpr FullDecoded Finite(Decoded d) { return FullDecoded{Kind::Finite, d}; }
};

struct DecodeResult {
  bool negative;  // the sign bit, also for zero and NaN
  FullDecoded full;
};

TARN_EXPORT DecodeResult decode(f64 v);
TARN_EXPORT DecodeResult decode(f32 v);

}  // namespace tarn::core::num::flt2dec::decoder
