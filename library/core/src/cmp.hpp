// Orders for the ordered containers and the sorts. `compare(a, b)` is the
// total order of keys: a type's own `<=>` when it has one, byte order for
// text-like values (anything with `as_bytes()`), element-wise lexicographic
// order for slices and vectors, and otherwise one built from `<`. `less` is
// the default sort predicate.
#pragma once

#include <compare>
#include <cstring>
#include <type_traits>

#include "tarn/core/primitive.hpp"
#include "tarn/core/slice/mod.hpp"

namespace tarn::core::cmp {

/// The result of `compare`: less, equivalent or greater.
using Ordering = ::std::weak_ordering;

namespace detail {
using core::slice::IsSlice;

template <class T>
concept HasBytes = requires(const T& t) {
  { t.as_bytes() } -> ::std::convertible_to<Slice<const u8>>;
};
template <class T>
concept SliceLike = IsSlice<::std::remove_cvref_t<T>>::value || requires(const T& t) { t.as_slice(); };

template <class T>
auto as_slice(const T& t) {
  if constexpr (IsSlice<T>::value)
    return Slice<const ::std::remove_const_t<::std::remove_reference_t<decltype(*t.ptr)>>>(t.ptr, t.len());
  else
    return as_slice(t.as_slice());
}
}  // namespace detail

/// Byte-wise lexicographic order; a prefix orders first.
Ordering compare_bytes(Slice<const u8> a, Slice<const u8> b);

/// A character array given as a key (`map.get("port")`) is the text up to
/// its first NUL, so it orders as the text keys it is compared with.
template <class T>
concept CharArray = ::std::is_array_v<T> && ::std::is_same_v<::std::remove_cv_t<::std::remove_extent_t<T>>, char>;
/// The bytes of a character array up to its first NUL.
template <class T>
constexpr Slice<const u8> char_array_bytes(const T& a) {
  usize n = 0;
  while (n < ::std::extent_v<T> && a[n] != '\0') ++n;
  return Slice<const u8>(reinterpret_cast<const u8*>(a), n);
}

/// The total order of keys, as the ordered containers and the sorts use it: a
/// type's own `<=>` when it has one, byte order for text-like values
/// (anything with `as_bytes()`, and character arrays), element-wise
/// lexicographic order for slices and vectors, and otherwise one built from
/// `<`. Another type is the compile error "the key type needs <=>, <,
/// as_bytes() or as_slice()".
/// @code
/// tarn::core::cmp::compare(tarn::Str("ab"), "b") < 0;  // true
/// @endcode
template <class A, class B>
constexpr Ordering compare(const A& a, const B& b) {
  if constexpr (CharArray<A> || CharArray<B>) {
    auto bytes = [](const auto& x) {
      if constexpr (CharArray<::std::remove_cvref_t<decltype(x)>>)
        return char_array_bytes(x);
      else
        return Slice<const u8>(x.as_bytes());
    };
    return compare_bytes(bytes(a), bytes(b));
  } else if constexpr (requires {
                  { a <=> b } -> ::std::convertible_to<Ordering>;
                }) {
    return a <=> b;
  } else if constexpr (detail::HasBytes<A> && detail::HasBytes<B>) {
    return compare_bytes(a.as_bytes(), b.as_bytes());
  } else if constexpr (detail::SliceLike<A> && detail::SliceLike<B>) {
    auto x = detail::as_slice(a);
    auto y = detail::as_slice(b);
    using E = ::std::remove_const_t<::std::remove_reference_t<decltype(*x.ptr)>>;
    if constexpr (::std::is_same_v<E, u8>) {
      return compare_bytes(x, y);
    } else {
      usize n = x.len() < y.len() ? x.len() : y.len();
      for (usize i = 0; i < n; ++i) {
        Ordering o = compare(x.ptr[i], y.ptr[i]);
        if (o != 0) return o;
      }
      return x.len() <=> y.len();
    }
  } else {
    static_assert(requires { a < b; b < a; }, "the key type needs <=>, <, as_bytes() or as_slice()");
    if (a < b) return Ordering::less;
    if (b < a) return Ordering::greater;
    return Ordering::equivalent;
  }
}

inline Ordering compare_bytes(Slice<const u8> a, Slice<const u8> b) {
  usize n = a.len() < b.len() ? a.len() : b.len();
  int c = n ? ::memcmp(a.ptr, b.ptr, n) : 0;
  if (c != 0) return c < 0 ? Ordering::less : Ordering::greater;
  return a.len() <=> b.len();
}

/// `a < b` where the type says so directly, else through `compare`.
template <class A, class B>
constexpr bool less(const A& a, const B& b) {
  if constexpr (requires {
                  { a < b } -> ::std::convertible_to<bool>;
                })
    return a < b;
  else
    return compare(a, b) < 0;
}

/// The default predicate of the sorts: `less(a, b)`.
struct Less {
  /// `less(a, b)`.
  template <class A, class B>
  constexpr bool operator()(const A& a, const B& b) const {
    return less(a, b);
  }
};

}  // namespace tarn::core::cmp
