// Primitive aliases and the attributes every module uses.
// Inside namespace tarn the C++ standard library is always spelled ::std.
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#define TARN_EXPORT __attribute__((visibility("default")))
#define TARN_NOINLINE __attribute__((noinline))
#define TARN_COLD __attribute__((cold, noinline))

namespace tarn {

/// Unsigned 8-bit integer; bytes are `u8`.
using u8 = ::std::uint8_t;
/// Unsigned 16-bit integer.
using u16 = ::std::uint16_t;
/// Unsigned 32-bit integer.
using u32 = ::std::uint32_t;
/// Unsigned 64-bit integer.
using u64 = ::std::uint64_t;
// __extension__: 128-bit integers are a GNU extension that -Wpedantic flags.
/// Unsigned 128-bit integer (GCC's and Clang's `unsigned __int128`).
__extension__ typedef unsigned __int128 u128;
/// Signed 8-bit integer.
using i8 = ::std::int8_t;
/// Signed 16-bit integer.
using i16 = ::std::int16_t;
/// Signed 32-bit integer.
using i32 = ::std::int32_t;
/// Signed 64-bit integer.
using i64 = ::std::int64_t;
/// Signed 128-bit integer (`__int128`).
__extension__ typedef __int128 i128;
/// Unsigned pointer-width integer: sizes, lengths and indices.
using usize = ::std::size_t;
/// Signed pointer-width integer: pointer differences.
using isize = ::std::ptrdiff_t;
/// 32-bit IEEE 754 float.
using f32 = float;
/// 64-bit IEEE 754 float.
using f64 = double;

/// A Unicode scalar value. `char` is a C++ keyword, so the type is `Char`
/// and the module is `char_`; `char_::from_u32` is the checked way from an
/// integer.
using Char = char32_t;

/// Every C++ integer type except `bool` and the character types, and the
/// 128-bit ones (strict C++ does not count them as integral): what prints
/// and parses as a number.
/// @code
/// static_assert(tarn::IntegerType<tarn::u128> && !tarn::IntegerType<char>);
/// @endcode
template <class T>
concept IntegerType = ::std::is_same_v<T, i128> || ::std::is_same_v<T, u128> ||
                      (::std::is_integral_v<T> && !::std::is_same_v<T, bool> && !::std::is_same_v<T, char> &&
                       !::std::is_same_v<T, char8_t> && !::std::is_same_v<T, char16_t> &&
                       !::std::is_same_v<T, char32_t> && !::std::is_same_v<T, wchar_t>);

/// The type with one value, for a result or a field that carries nothing:
/// `Result<Unit, E>` (made by `Ok()`). Debug "()".
struct Unit {
  /// Always equal.
  friend constexpr bool operator==(Unit, Unit) { return true; }
  /// Always equivalent.
  friend constexpr ::std::strong_ordering operator<=>(Unit, Unit) { return ::std::strong_ordering::equal; }
};

}  // namespace tarn
