// Schubfach (R. Giulietti, "The Schubfach way to render doubles", 2020): the
// shortest digits in three 64x128-bit products and no loop over digits. It
// gives exactly the digits of grisu::format_shortest (shortest in the rounding
// interval, then closest, a tie going up), which stays as its test oracle.
#pragma once

#include "tarn/core/num/flt2dec/decoder.hpp"
#include "tarn/core/num/flt2dec/mod.hpp"
#include "tarn/core/primitive.hpp"
#include "tarn/core/slice/mod.hpp"

namespace tarn::core::num::flt2dec::strategy::schubfach {

using decoder::Decoded;

// The decimal sig * 10^exp, sig without trailing zeros.
struct Decimal {
  u64 sig;
  i32 exp;
};

// floor(q log10 2), floor(q log10(3/4 * 2)) and floor(e log2 10), exact for
// |q|, |e| below 5000 (checked against exact arithmetic in the tests).
constexpr i32 floor_log10_pow2(i32 q) { return i32((i64(q) * 661971961083) >> 41); }
constexpr i32 floor_log10_three_quarters_pow2(i32 q) {
  return i32((i64(q) * 661971961083 - 274743187321) >> 41);
}
constexpr i32 floor_log2_pow10(i32 e) { return i32((i64(e) * 913124641741) >> 38); }

// The shortest decimal of a finite non-zero decoded f32 or f64.
TARN_EXPORT Decimal to_decimal(const Decoded& d);
// The same, not exported: callers inside the library reach it directly
// rather than through the dynamic linker's table.
Decimal to_decimal_local(const Decoded& d);

// Writes the digits of sig < 10^17 at buf (room for 17) and returns their
// count.
TARN_EXPORT usize write_digits(u64 sig, u8* buf);

// Same contract and result as grisu::format_shortest (buf of at least 17).
TARN_EXPORT DigitsExp format_shortest(const Decoded& d, Slice<u8> buf);

}  // namespace tarn::core::num::flt2dec::strategy::schubfach
