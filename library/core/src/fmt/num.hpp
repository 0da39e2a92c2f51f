// Internal: the integer digit renderers behind every integer placeholder.
// Integer formatting: decimal (64-bit and 128-bit paths), the four radixes,
// decimal scientific notation, and the Debug form with its hex flags. Each
// routine renders digits only; sign, prefix and padding are
// `Formatter::pad_integral` / `pad_formatted_parts`.
#pragma once

#include <concepts>
#include <type_traits>

#include "tarn/core/fmt/engine.hpp"

namespace tarn::core::fmt::num {

// "00" .. "99": the two digits of d are at 2d and 2d+1.
extern TARN_EXPORT const char DEC_DIGITS_LUT[200];

// The number of decimal digits of n (one for zero).
TARN_EXPORT usize dec_len(u64 n);
// Writes exactly `len` decimal digits of n (n < 10^len; leading zeros
// included) at buf[0..len].
TARN_EXPORT void write_dec_fixed(u64 n, usize len, u8* buf);
// Writes the decimal digits of n at buf[0..] (room for 20) and returns
// their count.
TARN_EXPORT usize write_dec_u64(u64 n, u8* buf);

// The exported cores. Magnitudes are unsigned; signed types split first.
TARN_EXPORT Result fmt_u64(u64 n, bool is_nonnegative, Formatter& f);
TARN_EXPORT Result fmt_u128(u128 n, bool is_nonnegative, Formatter& f);
TARN_EXPORT Result exp_u64(u64 n, bool is_nonnegative, bool upper, Formatter& f);
TARN_EXPORT Result exp_u128(u128 n, bool is_nonnegative, bool upper, Formatter& f);

enum class Radix : u8 { Binary, Octal, LowerHex, UpperHex };
// `x` is the bit pattern of the value in the unsigned type of its width.
TARN_EXPORT Result fmt_radix_u64(u64 x, Radix r, Formatter& f);
TARN_EXPORT Result fmt_radix_u128(u128 x, Radix r, Formatter& f);

// The digit character of a radix, panicking for a value outside it.
TARN_EXPORT u8 radix_digit(Radix r, u8 x);

// Internal pieces of the 128-bit path, exposed for tests.
struct DivRem {
  u128 quot;
  u64 rem;
};
TARN_EXPORT DivRem udiv_1e19(u128 n);
// Writes n's digits ending at buf[*curr] and moves *curr to their start.
TARN_EXPORT void parse_u64_into(u64 n, u8* buf, usize* curr);

template <class T>
concept Integer128 = ::std::is_same_v<T, i128> || ::std::is_same_v<T, u128>;
// Every C++ integer type except bool and the character types.
template <class T>
concept Integer = IntegerType<T>;

namespace detail {
template <class T>
struct UnsignedOf {
  using type = ::std::make_unsigned_t<T>;
};
template <>
struct UnsignedOf<i128> {
  using type = u128;
};
template <>
struct UnsignedOf<u128> {
  using type = u128;
};
}  // namespace detail
template <class T>
using Unsigned = typename detail::UnsignedOf<T>::type;

template <Integer T>
Result display(T v, Formatter& f) {
  if constexpr (Integer128<T>) {
    if constexpr (::std::is_same_v<T, i128>) {
      bool nonneg = v >= 0;
      u128 mag = nonneg ? static_cast<u128>(v) : ~static_cast<u128>(v) + 1;
      return fmt_u128(mag, nonneg, f);
    } else {
      return fmt_u128(v, true, f);
    }
  } else if constexpr (::std::is_signed_v<T>) {
    bool nonneg = v >= 0;
    u64 mag = nonneg ? static_cast<u64>(v) : ~static_cast<u64>(static_cast<i64>(v)) + 1;
    return fmt_u64(mag, nonneg, f);
  } else {
    return fmt_u64(static_cast<u64>(v), true, f);
  }
}

template <Integer T>
Result radix(T v, Radix r, Formatter& f) {
  if constexpr (Integer128<T>)
    return fmt_radix_u128(static_cast<u128>(v), r, f);
  else
    return fmt_radix_u64(static_cast<u64>(static_cast<Unsigned<T>>(v)), r, f);
}

template <Integer T>
Result exp(T v, bool upper, Formatter& f) {
  if constexpr (Integer128<T>) {
    bool nonneg = !::std::is_same_v<T, i128> || v >= 0;
    u128 mag = nonneg ? static_cast<u128>(v) : ~static_cast<u128>(v) + 1;
    return exp_u128(mag, nonneg, upper, f);
  } else {
    bool nonneg = !::std::is_signed_v<T> || v >= 0;
    u64 mag = nonneg ? static_cast<u64>(v) : ~static_cast<u64>(static_cast<i64>(v)) + 1;
    return exp_u64(mag, nonneg, upper, f);
  }
}

template <Integer T>
Result debug(T v, Formatter& f) {
  if (f.debug_lower_hex()) return radix(v, Radix::LowerHex, f);
  if (f.debug_upper_hex()) return radix(v, Radix::UpperHex, f);
  return display(v, f);
}

}  // namespace tarn::core::fmt::num

namespace tarn::core::fmt {

template <num::Integer T>
struct Display<T> {
  static Result fmt(const T& v, Formatter& f) { return num::display(v, f); }
};
template <num::Integer T>
struct Debug<T> {
  static Result fmt(const T& v, Formatter& f) { return num::debug(v, f); }
};
template <num::Integer T>
struct LowerHex<T> {
  static Result fmt(const T& v, Formatter& f) { return num::radix(v, num::Radix::LowerHex, f); }
};
template <num::Integer T>
struct UpperHex<T> {
  static Result fmt(const T& v, Formatter& f) { return num::radix(v, num::Radix::UpperHex, f); }
};
template <num::Integer T>
struct Octal<T> {
  static Result fmt(const T& v, Formatter& f) { return num::radix(v, num::Radix::Octal, f); }
};
template <num::Integer T>
struct Binary<T> {
  static Result fmt(const T& v, Formatter& f) { return num::radix(v, num::Radix::Binary, f); }
};
template <num::Integer T>
struct LowerExp<T> {
  static Result fmt(const T& v, Formatter& f) { return num::exp(v, false, f); }
};
template <num::Integer T>
struct UpperExp<T> {
  static Result fmt(const T& v, Formatter& f) { return num::exp(v, true, f); }
};

// Raw pointers: the address in lower-case hexadecimal, always with "0x";
// with `alternate` zero-padded to the full 18 characters.
TARN_EXPORT Result fmt_pointer(const void* p, Formatter& f);

template <class T>
struct Pointer<T*> {
  static Result fmt(T* const& p, Formatter& f) {
    return fmt_pointer(reinterpret_cast<const void*>(p), f);
  }
};
template <class T>
struct Debug<T*> : Pointer<T*> {};
template <>
struct Pointer<::std::nullptr_t> {
  static Result fmt(const ::std::nullptr_t&, Formatter& f) { return fmt_pointer(nullptr, f); }
};

}  // namespace tarn::core::fmt
