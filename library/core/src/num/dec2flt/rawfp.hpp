// The binary formats `f32` and `f64` as float parsing sees them: integer
// significand and exponent, construction from parts, exact small powers.
#pragma once

#include <bit>

#include "tarn/core/fmt/engine.hpp"
#include "tarn/core/panic.hpp"
#include "tarn/core/primitive.hpp"
#include "tarn/core/slice/mod.hpp"

namespace tarn::core::num::dec2flt::rawfp {

// sig * 2^k.
struct Unpacked {
  u64 sig;
  i16 k;
  static constexpr Unpacked new_(u64 sig, i16 k) { return Unpacked{sig, k}; }
  TARN_EXPORT fmt::Result fmt_debug(fmt::Formatter& f) const;
  friend constexpr bool operator==(Unpacked, Unpacked) = default;
};

enum class FpCategory : u8 { Nan = 0, Infinite = 1, Zero = 2, Subnormal = 3, Normal = 4 };

struct IntegerDecode {
  u64 mantissa;
  i16 exponent;
  i8 sign;
};

template <class F>
struct RawFloat;

template <class F, class Bits, int SIG_BITS_, int EXP_BITS_>
struct RawFloatBase {
  using bits_t = Bits;
  // Explicit fraction bits; the significand has one more.
  static constexpr int EXPLICIT_SIG_BITS = SIG_BITS_;
  static constexpr int SIG_BITS = SIG_BITS_ + 1;
  static constexpr int EXP_BITS = EXP_BITS_;
  static constexpr int EXP_BIAS = (1 << (EXP_BITS_ - 1)) - 1;
  static constexpr u64 MIN_SIG = u64{1} << SIG_BITS_;
  static constexpr u64 MAX_SIG = (u64{1} << SIG_BITS) - 1;
  // Exponents of sig * 2^k for normal values and of the subnormals.
  static constexpr int MIN_EXP_INT = 1 - EXP_BIAS - SIG_BITS_;
  static constexpr int MAX_EXP_INT = EXP_BIAS - SIG_BITS_;
  static constexpr Bits FRAC_MASK = (Bits{1} << SIG_BITS_) - 1;
  static constexpr Bits EXP_MASK = ((Bits{1} << EXP_BITS_) - 1) << SIG_BITS_;
  static constexpr Bits SIGN_MASK = Bits{1} << (sizeof(Bits) * 8 - 1);

  static constexpr Bits to_bits(F x) { return ::std::bit_cast<Bits>(x); }
  static constexpr F from_bits(Bits b) { return ::std::bit_cast<F>(b); }

  static constexpr IntegerDecode integer_decode(F x) {
    Bits b = to_bits(x);
    i8 sign = (b & SIGN_MASK) ? -1 : 1;
    int be = static_cast<int>((b & EXP_MASK) >> SIG_BITS_);
    u64 m = static_cast<u64>(b & FRAC_MASK);
    m = be == 0 ? m << 1 : m | MIN_SIG;
    return IntegerDecode{m, static_cast<i16>(be - EXP_BIAS - SIG_BITS_), sign};
  }
  static constexpr Unpacked unpack(F x) {
    IntegerDecode d = integer_decode(x);
    return Unpacked{d.mantissa, d.exponent};
  }
  static constexpr FpCategory classify(F x) {
    Bits b = to_bits(x);
    Bits m = b & FRAC_MASK, e = b & EXP_MASK;
    if (e == EXP_MASK) return m == 0 ? FpCategory::Infinite : FpCategory::Nan;
    if (e == 0) return m == 0 ? FpCategory::Zero : FpCategory::Subnormal;
    return FpCategory::Normal;
  }
  // sig * 2^k for sig < 2^SIG_BITS that is exactly representable: normal
  // when sig >= MIN_SIG, subnormal when k is the least exponent.
  static constexpr F encode(u64 sig, int k) {
    if (sig < MIN_SIG) return from_bits(static_cast<Bits>(sig));
    Bits be = static_cast<Bits>(k + EXP_BIAS + SIG_BITS_);
    return from_bits((be << SIG_BITS_) | (static_cast<Bits>(sig) & FRAC_MASK));
  }
  static constexpr F infinity() { return from_bits(EXP_MASK); }
  static constexpr F nan() { return from_bits(EXP_MASK | (Bits{1} << (SIG_BITS_ - 1))); }
  static constexpr F zero() { return from_bits(0); }
  static constexpr F negate(F x) { return from_bits(to_bits(x) ^ SIGN_MASK); }
};

template <>
struct RawFloat<f64> : RawFloatBase<f64, u64, 52, 11> {
  TARN_EXPORT static const f64 SHORT_POWERS[23];
  static f64 short_fast_pow10(usize i) {
    if (i >= 23) [[unlikely]]
      core::slice::index_out_of_bounds(i, 23);
    return SHORT_POWERS[i];
  }
  static f64 from_int(u64 x) { return static_cast<f64>(x); }
  static constexpr i64 INF_CUTOFF = 310;            // n + e beyond this: infinity
  static constexpr i64 ZERO_CUTOFF = -324;          // n + e at or below this: zero
  static constexpr usize CEIL_LOG5_OF_MAX_SIG = 23; // exact powers up to 10^22
};

template <>
struct RawFloat<f32> : RawFloatBase<f32, u32, 23, 8> {
  TARN_EXPORT static const f32 SHORT_POWERS[11];
  static f32 short_fast_pow10(usize i) {
    if (i >= 11) [[unlikely]]
      core::slice::index_out_of_bounds(i, 11);
    return SHORT_POWERS[i];
  }
  static f32 from_int(u64 x) { return static_cast<f32>(x); }
  static constexpr i64 INF_CUTOFF = 40;
  static constexpr i64 ZERO_CUTOFF = -46;
  static constexpr usize CEIL_LOG5_OF_MAX_SIG = 11;
};

}  // namespace tarn::core::num::dec2flt::rawfp
