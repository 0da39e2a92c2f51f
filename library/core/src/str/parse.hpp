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
