// A vector of exactly N elements becomes a boxed array in the same block:
// nothing is copied, and a vector of any other length comes back unchanged.
//
//   tarn::Result<tarn::Box<tarn::Array<int, 4>>, tarn::Vec<int>> b =
//       tarn::array::into_boxed_array<4>(std::move(v));
#pragma once

#include "tarn/alloc/boxed.hpp"
#include "tarn/alloc/vec.hpp"
#include "tarn/core/array.hpp"
#include "tarn/core/result.hpp"

namespace tarn::alloc::array {

using core::array::Array;

/// `v`'s elements as a boxed array in the same heap block, if `v` has
/// exactly `N` elements (spare capacity is released first); otherwise `Err`
/// with `v` unchanged.
///
///     auto b = tarn::array::into_boxed_array<4>(std::move(v));
///     if (b.is_ok()) (*b.value())[3] = 0;
template <usize N, class T>
Result<Box<Array<T, N>>, Vec<T>> into_boxed_array(Vec<T> v) {
  static_assert(N > 0, "an empty array needs no box");
  if (v.len() != N) return Err(static_cast<Vec<T>&&>(v));
  v.shrink_to_fit();
  usize len = 0, cap = 0;
  T* p = v.leak_raw(&len, &cap);
  // The block was allocated for `cap` values of T; a Box<Array<T, N>> frees
  // it as sizeof(Array<T, N>) bytes with T's alignment, the same layout.
  if (cap != N) [[unlikely]] {
    Vec<T> back = Vec<T>::from_raw_parts(p, len, cap);
    return Err(static_cast<Vec<T>&&>(back));
  }
  return Ok(Box<Array<T, N>>::from_raw(reinterpret_cast<Array<T, N>*>(p)));
}

}  // namespace tarn::alloc::array

namespace tarn::array {
using namespace ::tarn::alloc::array;
}  // namespace tarn::array
