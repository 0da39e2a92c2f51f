// `parse<T>(s)`: text to a value of any type that has a parser (the
// integers, `f32`/`f64`, `bool`, `Char`, the non-zero integers, and any
// type with a `static Result<T, E> from_str(Str)`, such as the network
// addresses), with that parser's own error type.
#pragma once

#include <type_traits>

#include "tarn/core/char_/convert.hpp"
#include "tarn/core/num/dec2flt/mod.hpp"
#include "tarn/core/num/mod.hpp"
#include "tarn/core/str/traits.hpp"

namespace tarn::core::str {

namespace detail {
template <class T>
struct NonZeroOf {
  static constexpr bool value = false;
};
template <class U>
struct NonZeroOf<num::NonZero<U>> {
  static constexpr bool value = true;
  using type = U;
};
template <class T>
concept HasFromStr = requires(Str s) {
  requires ::std::is_same_v<typename decltype(T::from_str(s))::value_type, T>;
};
}  // namespace detail

/// `s` as a `T`, with the parser of `T` and its error type:
/// `Result<T, num::ParseIntError>` for the integers (decimal, an optional
/// sign) and the non-zero integers (`IntErrorKind::Zero` for "0"),
/// `Result<T, num::ParseFloatError>` for `f32` and `f64`,
/// `Result<bool, ParseBoolError>` ("true" or "false"),
/// `Result<Char, char_::ParseCharError>` (exactly one character), and
/// whatever `T::from_str(s)` returns for a type that has one (the network
/// addresses: `AddrParseError`). A user type joins with a
/// `static Result<T, E> from_str(Str)`. Any other type does not compile.
/// @snippet text.cpp parse
template <class T>
auto parse(Str s) {
  if constexpr (::std::is_same_v<T, bool>)
    return parse_bool(s);
  else if constexpr (::std::is_same_v<T, Char>)
    return char_::from_str(s);
  else if constexpr (::std::is_floating_point_v<T>)
    return num::dec2flt::from_str<T>(s);
  else if constexpr (detail::NonZeroOf<T>::value)
    return num::nonzero_from_str<typename detail::NonZeroOf<T>::type>(s);
  else if constexpr (detail::HasFromStr<T>)
    return T::from_str(s);
  else
    return num::from_str<T>(s);
}

}  // namespace tarn::core::str
