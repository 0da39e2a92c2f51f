// Splits an IEEE float into its class and, for finite non-zero values, the
// scaled mantissa with the distances to the neighbouring floats' midpoints.
#pragma once

#include <bit>

#include "tarn/core/primitive.hpp"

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

namespace detail {

// One routine for both widths: `frac_bits` fraction bits, `exp_bits` exponent
// bits, and `bias` = exponent bias + fraction bits.
inline DecodeResult decode_bits(u64 bits, unsigned frac_bits, unsigned exp_bits, int bias) {
  bool negative = (bits >> (frac_bits + exp_bits)) & 1;
  u64 frac = bits & ((u64(1) << frac_bits) - 1);
  u64 biased = (bits >> frac_bits) & ((u64(1) << exp_bits) - 1);
  u64 hidden = u64(1) << frac_bits;
  if (biased == (u64(1) << exp_bits) - 1)
    return {negative, FullDecoded::of(frac == 0 ? FullDecoded::Kind::Infinite : FullDecoded::Kind::Nan)};
  if (biased == 0 && frac == 0) return {negative, FullDecoded::of(FullDecoded::Kind::Zero)};
  if (biased == 0) {
    // Subnormal: evenly spaced, the step being one unit of the doubled fraction.
    u64 m = frac << 1;
    i16 x = i16(-bias);
    return {negative, FullDecoded::Finite(Decoded{m, 1, 1, x, (m & 1) == 0})};
  }
  u64 m = frac | hidden;
  i16 x = i16(int(biased) - bias);
  bool even = (m & 1) == 0;
  if (m == hidden) {
    // A power of two: the float below is half as far away as the one above.
    return {negative, FullDecoded::Finite(Decoded{m << 2, 1, 2, i16(x - 2), even})};
  }
  return {negative, FullDecoded::Finite(Decoded{m << 1, 1, 1, i16(x - 1), even})};
}

}  // namespace detail

// Inline: every float formatted starts here, and the fields fold into the caller.
inline DecodeResult decode(f64 v) { return detail::decode_bits(::std::bit_cast<u64>(v), 52, 11, 1075); }
inline DecodeResult decode(f32 v) { return detail::decode_bits(::std::bit_cast<u32>(v), 23, 8, 150); }

}  // namespace tarn::core::num::flt2dec::decoder
