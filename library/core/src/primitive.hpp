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

using u8 = ::std::uint8_t;
using u16 = ::std::uint16_t;
using u32 = ::std::uint32_t;
using u64 = ::std::uint64_t;
// __extension__: 128-bit integers are a GNU extension that -Wpedantic flags.
__extension__ typedef unsigned __int128 u128;
using i8 = ::std::int8_t;
using i16 = ::std::int16_t;
using i32 = ::std::int32_t;
using i64 = ::std::int64_t;
__extension__ typedef __int128 i128;
using usize = ::std::size_t;
using isize = ::std::ptrdiff_t;
using f32 = float;
using f64 = double;

// A Unicode scalar value. `char` is a C++ keyword, so the type is `Char`
// and the module is `char_`.
using Char = char32_t;

// Every C++ integer type except bool and the character types, and the
// 128-bit ones (strict C++ does not count them as integral): what prints
// and parses as a number.
template <class T>
concept IntegerType = ::std::is_same_v<T, i128> || ::std::is_same_v<T, u128> ||
                      (::std::is_integral_v<T> && !::std::is_same_v<T, bool> && !::std::is_same_v<T, char> &&
                       !::std::is_same_v<T, char8_t> && !::std::is_same_v<T, char16_t> &&
                       !::std::is_same_v<T, char32_t> && !::std::is_same_v<T, wchar_t>);

// The unit type `()`.
struct Unit {
  friend constexpr bool operator==(Unit, Unit) { return true; }
  friend constexpr ::std::strong_ordering operator<=>(Unit, Unit) { return ::std::strong_ordering::equal; }
};

}  // namespace tarn
