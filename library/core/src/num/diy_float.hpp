// Internal: the wide software float of the fast float printing and parsing.
// `Fp`: a bare software float (64-bit mantissa, binary exponent) for the fast
// float <-> decimal algorithms, which need a wider mantissa than f64 has.
#pragma once

#include <bit>

#include "tarn/core/fmt/mod.hpp"
#include "tarn/core/panic.hpp"
#include "tarn/core/primitive.hpp"

namespace tarn::core::num::diy_float {

// "assertion failed: edelta >= 0" and the equality failure of a lossy shift.
[[noreturn]] TARN_EXPORT TARN_COLD void panic_negative_edelta(const Location& loc);
[[noreturn]] TARN_EXPORT TARN_COLD void panic_lossy_shift(u64 back, u64 f, const Location& loc);

// The value f * 2^e. Not normalised unless a caller makes it so.
struct TARN_EXPORT Fp {
  u64 f;
  i16 e;

  // The product, rounded to nearest on the 64 dropped bits (the exponent wraps at 16 bits).
  constexpr Fp mul(const Fp& other) const {
    const u64 MASK = 0xFFFFFFFF;
    u64 a = f >> 32, b = f & MASK;
    u64 c = other.f >> 32, d = other.f & MASK;
    u64 ac = a * c, bc = b * c, ad = a * d, bd = b * d;
    u64 tmp = (bd >> 32) + (ad & MASK) + (bc & MASK) + (u64(1) << 31);
    u64 fr = ac + (ad >> 32) + (bc >> 32) + (tmp >> 32);
    return Fp{fr, i16(u16(u16(e) + u16(other.e) + 64))};
  }

  // Shifts f until its top bit is set; a zero mantissa stays zero with e - 63,
  // as the six halving steps (32, 16, ..., 1) would leave it.
  constexpr Fp normalize() const {
    if (f == 0) return Fp{0, i16(e - 63)};
    int shift = ::std::countl_zero(f);
    return Fp{f << shift, i16(e - shift)};
  }

  // The same value with exponent `target`; losing bits on the way is a panic.
  constexpr Fp normalize_to(i16 target, const Location& loc = Location::caller()) const {
    int edelta = int(e) - int(target);
    if (!(edelta >= 0)) [[unlikely]]
      panic_negative_edelta(loc);
    // Shifts of 64 or more would be undefined; they keep nothing of f.
    u64 shifted = edelta < 64 ? f << edelta : 0;
    u64 back = edelta < 64 ? shifted >> edelta : 0;
    if (back != f) [[unlikely]]
      panic_lossy_shift(back, f, loc);
    return Fp{shifted, target};
  }

  // "Fp { f: ..., e: ... }"
  fmt::Result fmt_debug(fmt::Formatter& f) const;

  friend constexpr bool operator==(const Fp&, const Fp&) = default;
};

}  // namespace tarn::core::num::diy_float
