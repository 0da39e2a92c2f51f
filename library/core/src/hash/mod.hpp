// Hashing of keys: a hasher takes bytes (`write`) and gives a 64-bit digest
// (`finish`); `hash(value, hasher)` feeds a value into it so that equal
// values feed equal bytes. Built in: integers, bool, Char, pointers, text
// (`Str`, `String`, anything with `as_bytes()`: the bytes then 0xff, so
// "ab","c" and "a","bc" differ), slices and vectors (the length, then each
// element), `std::pair`/`std::tuple` (each part in order). A user type joins
// with a member
//   template <class H> void hash(H& state) const;
// that hashes exactly the fields its equality compares.
#pragma once

#include <cstring>
#include <type_traits>
#include <utility>

#include "tarn/core/primitive.hpp"
#include "tarn/core/slice/mod.hpp"

namespace tarn::core::hash {

/// A hasher: takes bytes (`write(Slice<const u8>)`) and gives a 64-bit digest
/// (`finish()`); `write_int` when present takes an integer in one call. The
/// integer forms feed native (little-endian) bytes.
template <class H>
concept Hasher = requires(H& h, Slice<const u8> b) {
  h.write(b);
  { h.finish() } -> ::std::convertible_to<u64>;
};

template <class T, class H>
void hash(const T& value, H& state);

namespace detail {
using core::slice::IsSlice;
// Pairs, tuples and anything else that structured bindings take apart by
// `get<I>`.
template <class T>
concept TupleLike = requires { ::std::tuple_size<T>::value; };

template <class T, class H, usize... I>
void hash_parts(const T& value, H& state, ::std::index_sequence<I...>) {
  using ::std::get;
  (hash(get<I>(value), state), ...);
}

template <class H, class I>
void write_int(H& state, I v) {
  if constexpr (requires { state.write_int(v); })
    state.write_int(v);
  else
    state.write(Slice<const u8>(reinterpret_cast<const u8*>(&v), sizeof v));
}

template <class T, class H>
void hash_elements(const T* p, usize n, H& state) {
  write_int(state, static_cast<usize>(n));
  if constexpr (::std::is_integral_v<T> && sizeof(T) == 1)
    state.write(Slice<const u8>(reinterpret_cast<const u8*>(p), n));
  else
    for (usize i = 0; i < n; ++i) hash(p[i], state);
}
}  // namespace detail

/// Feeds `value` into the hasher `state` so that equal values feed equal
/// bytes: integers, `bool`, `Char`, enums and pointers as their native bytes;
/// text (`Str`, `String`) as its bytes then 0xff; slices and vectors as the
/// length, then each element; `std::pair` and `std::tuple` part by part; any
/// type with a member `template <class H> void hash(H& state) const`, which
/// must hash exactly the fields its `==` compares. Another type is the compile
/// error "this type cannot be hashed: give it a member `hash(H&)`".
/// @snippet collections.cpp hash
template <class T, class H>
void hash(const T& value, H& state) {
  if constexpr (requires { value.hash(state); }) {
    value.hash(state);
  } else if constexpr (::std::is_integral_v<T> || ::std::is_enum_v<T> || ::std::is_same_v<T, Char>) {
    detail::write_int(state, value);
  } else if constexpr (::std::is_pointer_v<T>) {
    detail::write_int(state, reinterpret_cast<usize>(value));
  } else if constexpr (requires {
                         { value.as_bytes() } -> ::std::convertible_to<Slice<const u8>>;
                       } && !requires { value.as_slice(); }) {
    Slice<const u8> b = value.as_bytes();
    state.write(b);
    detail::write_int(state, u8(0xff));
  } else if constexpr (detail::IsSlice<T>::value) {
    detail::hash_elements(value.ptr, value.len(), state);
  } else if constexpr (requires { value.as_slice(); }) {
    auto s = value.as_slice();
    detail::hash_elements(s.ptr, s.len(), state);
  } else if constexpr (detail::TupleLike<T>) {
    detail::hash_parts(value, state, ::std::make_index_sequence<::std::tuple_size<T>::value>{});
  } else {
    static_assert(!sizeof(T*), "this type cannot be hashed: give it a member `hash(H&)`");
  }
}

/// A hasher factory, as a map holds one: `build_hasher()` gives a fresh
/// hasher (`RandomState`, `FastState`).
template <class S>
concept BuildHasher = requires(const S& s) {
  { s.build_hasher() } -> Hasher;
};

/// The digest of one value under a fresh hasher of `build`.
template <class S, class T>
[[gnu::always_inline]] inline u64 hash_one(const S& build, const T& value) {
  auto h = build.build_hasher();
  hash(value, h);
  return h.finish();
}

}  // namespace tarn::core::hash
