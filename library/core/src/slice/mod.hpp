// Slices: a borrowed view of `len` contiguous values. Constness lives in the
// element type: `Slice<const u8>` reads, `Slice<u8>` may write.
#pragma once

#include <type_traits>

#include "core/src/primitive.hpp"

namespace tarn::core::slice {

// "index out of bounds: the len is {len} but the index is {index}"
[[noreturn]] TARN_EXPORT TARN_COLD void index_out_of_bounds(usize index, usize len);

template <class T>
struct Slice {
  T* ptr = nullptr;
  usize len_ = 0;

  constexpr Slice() = default;
  constexpr Slice(T* p, usize n) : ptr(p), len_(n) {}
  template <usize N>
  constexpr Slice(T (&a)[N]) : ptr(a), len_(N) {}
  // A mutable slice converts to a shared one.
  template <class U>
    requires(::std::is_same_v<const U, T> && !::std::is_same_v<U, T>)
  constexpr Slice(Slice<U> s) : ptr(s.ptr), len_(s.len_) {}

  constexpr usize len() const { return len_; }
  constexpr bool is_empty() const { return len_ == 0; }
  constexpr T* as_ptr() const { return ptr; }
  constexpr T* begin() const { return ptr; }
  constexpr T* end() const { return ptr + len_; }
  T& operator[](usize i) const {
    if (i >= len_) [[unlikely]]
      index_out_of_bounds(i, len_);
    return ptr[i];
  }
  constexpr T& get_unchecked(usize i) const { return ptr[i]; }
  constexpr T* get(usize i) const { return i < len_ ? ptr + i : nullptr; }
  // Unchecked sub-ranges; the checked forms live with the panics.
  constexpr Slice sub(usize from, usize to) const { return Slice(ptr + from, to - from); }
  constexpr Slice from(usize from) const { return Slice(ptr + from, len_ - from); }
  constexpr Slice to(usize to) const { return Slice(ptr, to); }

  friend constexpr bool operator==(Slice a, Slice b) {
    if (a.len_ != b.len_) return false;
    for (usize i = 0; i < a.len_; ++i)
      if (!(a.ptr[i] == b.ptr[i])) return false;
    return true;
  }
};

template <class T, usize N>
Slice(T (&)[N]) -> Slice<T>;

template <class T>
struct IsSlice : ::std::false_type {};
template <class T>
struct IsSlice<Slice<T>> : ::std::true_type {};

}  // namespace tarn::core::slice

namespace tarn {
using core::slice::Slice;
using Bytes = Slice<const u8>;
}  // namespace tarn
