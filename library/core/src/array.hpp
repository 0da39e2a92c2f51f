// `Array<T, N>`: exactly N values in place, a value type like a C array that
// can be copied, compared, returned and viewed as a slice. Slices convert to
// arrays (or references to one) only when the lengths match, which is
// checked: the error says both lengths.
//
//   tarn::Array<int, 3> a{{1, 2, 3}};
//   tarn::Slice<const int> s = a;                       // the whole array
//   auto b = tarn::array::try_from<2>(s.to(2));         // Ok(Array{1, 2})
//   auto* r = tarn::array::try_ref<3>(s).unwrap();      // const Array<int, 3>*
#pragma once

#include <type_traits>

#include "tarn/core/primitive.hpp"
#include "tarn/core/result.hpp"
#include "tarn/core/slice/mod.hpp"

namespace tarn::core::fmt {
class Formatter;
class Result;
}  // namespace tarn::core::fmt

namespace tarn::core::array {

/// Exactly `N` values in place: a value type like a C array that can be
/// copied, compared, returned and viewed as a slice; range-for and
/// `std::ranges` walk it. Indexing out of range panics as a slice's does.
/// Debug shows the elements as a list.
///
///     tarn::Array<int, 3> a{{1, 2, 3}};
///     tarn::Slice<const int> s = a;  // the whole array
///     for (int& v : a) v *= 2;
template <class T, usize N>
struct Array {
  /// The elements. Public, so that `Array<int, 3>{{1, 2, 3}}` is aggregate
  /// initialisation.
  T values[N];

  /// `N`.
  static constexpr usize len() { return N; }
  /// Whether `N` is 0.
  static constexpr bool is_empty() { return N == 0; }
  /// The first element's address.
  constexpr T* data() { return values; }
  /// The first element's address.
  constexpr const T* data() const { return values; }
  /// The start of a range-for loop.
  constexpr T* begin() { return values; }
  /// The end of a range-for loop.
  constexpr T* end() { return values + N; }
  /// The start of a range-for loop.
  constexpr const T* begin() const { return values; }
  /// The end of a range-for loop.
  constexpr const T* end() const { return values + N; }
  /// Element `i`; panics "index out of bounds: the len is {N} but the index
  /// is {i}" beyond the end.
  T& operator[](core::slice::Index i) { return *i.in(values, N); }
  /// Element `i`; panics as the other form.
  const T& operator[](core::slice::Index i) const { return *i.in(values, N); }

  /// The elements as a mutable slice.
  constexpr Slice<T> as_mut_slice() { return Slice<T>(values, N); }
  /// The elements as a slice.
  constexpr Slice<const T> as_slice() const { return Slice<const T>(values, N); }
  /// `as_mut_slice()`.
  constexpr operator Slice<T>() { return as_mut_slice(); }
  /// `as_slice()`.
  constexpr operator Slice<const T>() const { return as_slice(); }

  /// Element-wise equality.
  friend constexpr bool operator==(const Array& a, const Array& b) { return a.as_slice() == b.as_slice(); }
};

/// `Array{1, 2, 3}` is an `Array<int, 3>`.
template <class T, class... U>
Array(T, U...) -> Array<T, 1 + sizeof...(U)>;

/// A slice whose length is not the array's. Displays as "could not convert
/// a slice of length {found} to an array of length {expected}".
struct [[nodiscard]] TryFromSliceError {
  /// The array's length.
  usize expected;
  /// The slice's length.
  usize found;
  /// Both lengths equal.
  friend constexpr bool operator==(TryFromSliceError, TryFromSliceError) = default;
  TARN_EXPORT fmt::Result fmt_display(fmt::Formatter& f) const;
  TARN_EXPORT fmt::Result fmt_debug(fmt::Formatter& f) const;
};

/// A copy of `s` as an array, or `TryFromSliceError` unless it has exactly
/// `N` elements.
///
///     auto b = tarn::array::try_from<2>(s.to(2));  // Ok(Array{1, 2})
template <usize N, class T>
Result<Array<::std::remove_const_t<T>, N>, TryFromSliceError> try_from(Slice<T> s) {
  using V = ::std::remove_const_t<T>;
  if (s.len() != N) return Err(TryFromSliceError{N, s.len()});
  return Ok([&]<usize... I>(::std::index_sequence<I...>) { return Array<V, N>{{s.get_unchecked(I)...}}; }(
      ::std::make_index_sequence<N>{}));
}

/// `s` itself seen as an array, or `TryFromSliceError` unless it has exactly
/// `N` elements; the pointer is as good as the slice.
///
///     const tarn::Array<int, 3>* r = tarn::array::try_ref<3>(s).unwrap();
template <usize N, class T>
Result<::std::conditional_t<::std::is_const_v<T>, const Array<::std::remove_const_t<T>, N>*,
                            Array<T, N>*>,
       TryFromSliceError>
try_ref(Slice<T> s) {
  using A = ::std::conditional_t<::std::is_const_v<T>, const Array<::std::remove_const_t<T>, N>,
                                 Array<T, N>>;
  static_assert(sizeof(A) == N * sizeof(T) && alignof(A) == alignof(T), "an array is its elements, packed");
  if (s.len() != N) return Err(TryFromSliceError{N, s.len()});
  return Ok(reinterpret_cast<A*>(s.as_ptr()));
}

}  // namespace tarn::core::array

namespace tarn {
using core::array::Array;
}  // namespace tarn
namespace tarn::array {
using namespace ::tarn::core::array;
}  // namespace tarn::array
