// `parse<T>(s)`: text to a value of any type that has a parser here (the
// integers, `f32`/`f64`, `bool`), with that parser's own error type.
#pragma once

#include <type_traits>

#include "core/src/num/dec2flt/mod.hpp"
#include "core/src/num/mod.hpp"
#include "core/src/str/traits.hpp"

namespace tarn::core::str {

template <class T>
auto parse(Str s) {
  if constexpr (::std::is_same_v<T, bool>)
    return parse_bool(s);
  else if constexpr (::std::is_floating_point_v<T>)
    return num::dec2flt::from_str<T>(s);
  else
    return num::from_str<T>(s);
}

}  // namespace tarn::core::str
