// Integer parsing: `from_str_radix` and `from_str` for every integer width
// and the non-zero types, and checked integer conversion.
#pragma once

#include <limits>
#include <type_traits>

#include "tarn/core/num/error.hpp"
#include "tarn/core/panic.hpp"
#include "tarn/core/result.hpp"

namespace tarn::core::num {

/// Panics "from_str_radix_int: must lie in the range `[2, 36]` - found
/// <radix>" at `loc`.
[[noreturn]] TARN_EXPORT TARN_COLD void from_str_radix_bad_radix(u32 radix, const Location& loc);

/// The types `from_str_radix` parses: the C++ integer types (not `bool` nor
/// the character types) and the 128-bit ones.
template <class T>
concept Integer = IntegerType<T>;

/// Whether `T` is a signed integer type (including `i128`).
template <class T>
inline constexpr bool is_signed_int = ::std::is_same_v<T, i128> || (::std::is_integral_v<T> && ::std::is_signed_v<T>);

/// The digit value of `c` in `radix` (letters in either case above 10), or a
/// value >= radix when it has none.
constexpr u32 digit_value(u8 c, u32 radix) {
  // A character below '0' wraps to a huge u32, so the callers' single test `d >= radix` rejects it
  // too.
  u32 d = static_cast<u32>(c) - '0';
  if (radix > 10 && d >= 10) {
    // 'F' is 0x46, becomes 0x66 and gives 5, so digit 15, which radix 16 accepts; 'G' gives 16 and
    // is refused. Non-letters end up at 26 or above and get 0xFF, beyond the largest radix.
    u32 lower = (static_cast<u32>(c) | 0x20) - 'a';  // folds case
    d = lower < 26 ? lower + 10 : 0xFF;
  }
  return d;
}

/// Parses an integer written in `radix` (2 to 36): an optional "+" (or "-" for
/// a signed type) and at least one digit, letters of either case from 10 up;
/// no spaces, no prefix. Errors: `Empty` for "", `InvalidDigit` for a sign
/// alone or a character outside the radix (also "-" for an unsigned type),
/// `PosOverflow` and `NegOverflow` past the type's range. Panics
/// "from_str_radix_int: must lie in the range `[2, 36]` - found <radix>" for
/// another radix. O(length).
/// @snippet num.cpp parse
template <Integer T>
Result<T, ParseIntError> from_str_radix(Str src, u32 radix, const Location& loc = Location::caller()) {
  if (radix < 2 || radix > 36) [[unlikely]]
    from_str_radix_bad_radix(radix, loc);
  const u8* p = src.as_ptr();
  usize n = src.len();
  if (n == 0) return Err(ParseIntError{IntErrorKind::Empty});
  bool negative = false;
  // A lone sign is InvalidDigit, not Empty. For an unsigned type '-' is not consumed, so the digit
  // loop meets it and "-0" fails as InvalidDigit.
  if (p[0] == '+' || p[0] == '-') {
    if (n == 1) return Err(ParseIntError{IntErrorKind::InvalidDigit});
    if (p[0] == '+') {
      ++p;
      --n;
    } else if constexpr (is_signed_int<T>) {
      negative = true;
      ++p;
      --n;
    }
  }
  T result = 0;
  // The radix is at most 36 here, so the cast keeps its value even for i8.
  const T r = static_cast<T>(radix);
  // Digits that cannot overflow the type need no checks: radix^k fits when
  // k * bits(radix) < bits(T), and short decimal inputs are the common case.
  constexpr usize BITS = sizeof(T) * 8 - (is_signed_int<T> ? 1 : 0);
  // A digit in radix 16 or less adds at most 4 bits. An i32 has 31 value bits, so up to 7 digits
  // skip the checks; leading zeros count as digits, the sign does not.
  const bool unchecked = radix <= 16 && n * 4 <= BITS;
  if (unchecked) {
    if (!negative) {
      for (usize i = 0; i < n; ++i) {
        u32 d = digit_value(p[i], radix);
        if (d >= radix) return Err(ParseIntError{IntErrorKind::InvalidDigit});
        result = static_cast<T>(result * r + static_cast<T>(d));
      }
    } else {
      for (usize i = 0; i < n; ++i) {
        u32 d = digit_value(p[i], radix);
        if (d >= radix) return Err(ParseIntError{IntErrorKind::InvalidDigit});
        result = static_cast<T>(result * r - static_cast<T>(d));
      }
    }
    return Ok(result);
  }
  if constexpr (sizeof(T) <= 8) {
    if (!negative) {
      for (usize i = 0; i < n; ++i) {
        u32 d = digit_value(p[i], radix);
        if (d >= radix) return Err(ParseIntError{IntErrorKind::InvalidDigit});
        // The first problem met decides the error: as u8, "999x" is PosOverflow before the 'x' is
        // read, while "9x99" is InvalidDigit.
        if (__builtin_mul_overflow(result, r, &result) ||
            __builtin_add_overflow(result, static_cast<T>(d), &result))
          return Err(ParseIntError{IntErrorKind::PosOverflow});
      }
    } else {
      for (usize i = 0; i < n; ++i) {
        u32 d = digit_value(p[i], radix);
        if (d >= radix) return Err(ParseIntError{IntErrorKind::InvalidDigit});
        if (__builtin_mul_overflow(result, r, &result) ||
            __builtin_sub_overflow(result, static_cast<T>(d), &result))
          return Err(ParseIntError{IntErrorKind::NegOverflow});
      }
    }
  } else {
    // 128-bit overflow builtins need runtime helpers not every toolchain
    // ships; bound checks by division do the same job.
    constexpr T MAX = is_signed_int<T> ? static_cast<T>(~static_cast<u128>(0) >> 1) : static_cast<T>(~static_cast<u128>(0));
    constexpr T MIN = is_signed_int<T> ? static_cast<T>(-MAX - 1) : T(0);
    if (!negative) {
      for (usize i = 0; i < n; ++i) {
        u32 d = digit_value(p[i], radix);
        if (d >= radix) return Err(ParseIntError{IntErrorKind::InvalidDigit});
        // Tests before multiplying, so nothing overflows. With a maximum of 127 in radix 10, digit
        // 8 allows a result up to (127 - 8) / 10 = 11, which refuses 128; digit 7 allows 12, which
        // admits 127.
        if (result > (MAX - static_cast<T>(d)) / r) return Err(ParseIntError{IntErrorKind::PosOverflow});
        result = static_cast<T>(result * r + static_cast<T>(d));
      }
    } else {
      for (usize i = 0; i < n; ++i) {
        u32 d = digit_value(p[i], radix);
        if (d >= radix) return Err(ParseIntError{IntErrorKind::InvalidDigit});
        // Truncating division of a negative value rounds up, as needed here.
        if (result < (MIN + static_cast<T>(d)) / r) return Err(ParseIntError{IntErrorKind::NegOverflow});
        result = static_cast<T>(result * r - static_cast<T>(d));
      }
    }
  }
  return Ok(result);
}

/// `from_str_radix(src, 10)`; also what `tarn::str::parse<T>(s)` does for an
/// integer.
template <Integer T>
Result<T, ParseIntError> from_str(Str src) {
  // Radix 10 is always in range, so this call cannot reach the radix panic and needs no caller
  // location.
  return from_str_radix<T>(src, 10);
}

/// An integer known not to be zero, such as `NonZeroU32`.
template <Integer T>
class NonZero {
 public:
  /// `v`, or None for zero.
  static constexpr Option<NonZero> new_(T v) {
    if (v == 0) return None;
    return Some(NonZero(v));
  }
  /// `v`, which the caller knows is not zero.
  static constexpr NonZero new_unchecked(T v) { return NonZero(v); }
  /// The value.
  constexpr T get() const { return v_; }
  /// Equal values.
  friend constexpr bool operator==(NonZero, NonZero) = default;

 private:
  // Private, so a plain integer gets in only through `new_`, which tests it, or `new_unchecked`,
  // where the caller answers for it.
  constexpr explicit NonZero(T v) : v_(v) {}
  T v_;
};

/// Parses a non-zero decimal integer (`parse<NonZeroU32>(s)`): the errors of
/// `from_str`, and `Zero` for zero.
template <Integer T>
Result<NonZero<T>, ParseIntError> nonzero_from_str(Str src) {
  auto r = from_str_radix<T>(src, 10);
  if (r.is_err()) return Err(r.error());
  // Tested after parsing, so "+0" and "000" report Zero too, while malformed text keeps its own
  // parse error.
  if (r.value() == 0) return Err(ParseIntError{IntErrorKind::Zero});
  return Ok(NonZero<T>::new_unchecked(r.value()));
}

/// A non-zero `u8`.
using NonZeroU8 = NonZero<u8>;
/// A non-zero `u16`.
using NonZeroU16 = NonZero<u16>;
/// A non-zero `u32`.
using NonZeroU32 = NonZero<u32>;
/// A non-zero `u64`.
using NonZeroU64 = NonZero<u64>;
/// A non-zero `usize`.
using NonZeroUsize = NonZero<usize>;
/// A non-zero `u128`.
using NonZeroU128 = NonZero<u128>;
/// A non-zero `i8`.
using NonZeroI8 = NonZero<i8>;
/// A non-zero `i16`.
using NonZeroI16 = NonZero<i16>;
/// A non-zero `i32`.
using NonZeroI32 = NonZero<i32>;
/// A non-zero `i64`.
using NonZeroI64 = NonZero<i64>;
/// A non-zero `isize`.
using NonZeroIsize = NonZero<isize>;
/// A non-zero `i128`.
using NonZeroI128 = NonZero<i128>;

/// Whether `v` is below zero (false for every unsigned value).
template <Integer T>
constexpr bool is_negative(T v) {
  if constexpr (is_signed_int<T>)
    return v < 0;
  else
    return false;
}

/// `v` as type `To`, or `TryFromIntError` when it does not fit.
/// @snippet num.cpp try_from
template <Integer To, Integer From>
constexpr Result<To, TryFromIntError> try_from(From v) {
  To out = static_cast<To>(v);
  // The round trip catches lost bits: 300 to u8 gives 44. It misses a change of sign at equal
  // width: i32 -1 to u32 gives 4294967295 and casts back to -1, so the signs are compared as well.
  if (static_cast<From>(out) != v || is_negative(v) != is_negative(out)) return Err(TryFromIntError{});
  return Ok(out);
}

}  // namespace tarn::core::num
