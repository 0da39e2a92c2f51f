// Slices: a borrowed view of `len` contiguous values. Constness lives in the
// element type: `Slice<const u8>` reads, `Slice<u8>` may write.
#pragma once

#include <type_traits>
#if !defined(__clang__)
#include <source_location>
#endif

#include "tarn/core/primitive.hpp"

namespace tarn::core::panic {
struct Location;
}

namespace tarn::core::slice {

/// An iterator over a slice's elements (tarn/core/slice/iter.hpp).
template <class T>
class Iter;
/// Overlapping runs of a slice (`windows`).
template <class T>
class Windows;
/// Consecutive runs of a slice (`chunks`).
template <class T>
class Chunks;
/// Runs of exactly n elements of a slice (`chunks_exact`).
template <class T>
class ChunksExact;
/// Runs of a slice from the back (`rchunks`).
template <class T>
class RChunks;

/// Panics "index out of bounds: the len is <len> but the index is <index>".
[[noreturn]] TARN_EXPORT TARN_COLD void index_out_of_bounds(usize index, usize len);

/// The parameter of `operator[]`: an index that remembers where it was
/// written. `v[i]` converts `i` at the call site, so an out-of-bounds panic
/// names the caller's line.
struct Index {
  /// The index.
  usize value;
  // As in `Location::caller`: Clang 14 cannot build libstdc++'s
  // source_location, GCC 12 has no column builtin.
#if defined(__clang__)
  const char* file;
  u32 line;
  u32 col;
  template <class I>
    requires(::std::is_convertible_v<const I&, usize> && !::std::is_floating_point_v<I>)
  constexpr Index(const I& i, const char* f = __builtin_FILE(), u32 l = __builtin_LINE(),
                  u32 c = __builtin_COLUMN())
      : value(static_cast<usize>(i)), file(f), line(l), col(c) {}
#else
  /// Where the index was written.
  ::std::source_location at;
  /// From any integer `i`, at the caller's location.
  template <class I>
    requires(::std::is_convertible_v<const I&, usize> && !::std::is_floating_point_v<I>)
  constexpr Index(const I& i, ::std::source_location s = ::std::source_location::current())
      : value(static_cast<usize>(i)), at(s) {}
#endif
  /// The checked address of element `value` of `ptr[0..len)`; panics "index out
  /// of bounds: the len is <len> but the index is <value>" at the index's
  /// location.
  template <class T>
  constexpr T* in(T* ptr, usize len) const {
    if (value >= len) [[unlikely]]
#if defined(__clang__)
      out_of_bounds(value, len, file, line, col);
#else
      out_of_bounds(value, len, at.file_name(), at.line(), at.column());
#endif
    return ptr + value;
  }

  /// Panics as `index_out_of_bounds`, at the given location; the same entry for
  /// programs built by either compiler.
  [[noreturn]] TARN_EXPORT TARN_COLD static void out_of_bounds(usize index, usize len, const char* file,
                                                              u32 line, u32 col);
};

/// A borrowed view of `len()` contiguous values of type `T`: constness lives
/// in the element type (`Slice<const u8>` reads, `Slice<u8>` may write).
/// Copying a slice copies the view, not the elements. Range-for and the
/// standard ranges walk it; `s[i]` is checked and panics "index out of
/// bounds: the len is 3 but the index is 10" at the caller's line, `get(i)`
/// gives null instead. A `Vec` and an array convert to one.
/// @snippet slice.cpp slice
template <class T>
struct Slice {
  /// The first element.
  T* ptr = nullptr;
  /// The number of elements; read it with `len()`.
  usize len_ = 0;

  /// Empty.
  constexpr Slice() = default;
  /// The `n` elements from `p`.
  constexpr Slice(T* p, usize n) : ptr(p), len_(n) {}
  /// The elements of an array.
  template <usize N>
  constexpr Slice(T (&a)[N]) : ptr(a), len_(N) {}
  /// A mutable slice converts to a shared one.
  template <class U>
    requires(::std::is_same_v<const U, T> && !::std::is_same_v<U, T>)
  constexpr Slice(Slice<U> s) : ptr(s.ptr), len_(s.len_) {}

  /// The number of elements.
  constexpr usize len() const { return len_; }
  /// No elements.
  constexpr bool is_empty() const { return len_ == 0; }
  /// The first element's address.
  constexpr T* as_ptr() const { return ptr; }
  /// The start, for range-for.
  constexpr T* begin() const { return ptr; }
  /// The end, for range-for.
  constexpr T* end() const { return ptr + len_; }
  /// An iterator over the elements, by reference.
  template <class I = Iter<T>>
  I iter() const {
    return I(ptr, ptr + len_);
  }
  /// The same: a slice only borrows, so a temporary one is walked like a named
  /// one (`chunks(n).flatten()`).
  template <class I = Iter<T>>
  I into_iter() const {
    return I(ptr, ptr + len_);
  }
  /// Every run of `n` consecutive elements, overlapping (`len() - n + 1` of
  /// them). Panics "window size must be non-zero" at the caller's line for `n`
  /// of 0.
  template <class L = panic::Location, class W = Windows<T>>
  W windows(usize n, const L& loc = L::caller()) const {
    return W(*this, n, loc);
  }
  /// Consecutive runs of `n` elements; the last may be shorter. Panics "chunk
  /// size must be non-zero" at the caller's line for `n` of 0.
  template <class L = panic::Location, class C = Chunks<T>>
  C chunks(usize n, const L& loc = L::caller()) const {
    return C(*this, n, loc);
  }
  /// Runs of exactly `n` elements; what is left over is the iterator's
  /// `remainder()`. Panics "chunk size must be non-zero" when `n` is 0.
  template <class L = panic::Location, class C = ChunksExact<T>>
  C chunks_exact(usize n, const L& loc = L::caller()) const {
    return C(*this, n, loc);
  }
  /// Runs of `n` elements from the back (the last run given, at the front,
  /// may be shorter). Panics "chunk size must be non-zero" when `n` is 0.
  template <class L = panic::Location, class C = RChunks<T>>
  C rchunks(usize n, const L& loc = L::caller()) const {
    return C(*this, n, loc);
  }
  /// Element `i`; panics "index out of bounds: the len is <len> but the index
  /// is <i>" at the caller's line.
  T& operator[](Index i) const { return *i.in(ptr, len_); }
  /// Element `i`, which the caller knows is in bounds.
  constexpr T& get_unchecked(usize i) const { return ptr[i]; }
  /// Element `i`, or null when out of bounds.
  constexpr T* get(usize i) const { return i < len_ ? ptr + i : nullptr; }
  /// Elements `from` to `to` (excluded), unchecked: the caller knows `from <=
  /// to <= len()`.
  constexpr Slice sub(usize from, usize to) const { return Slice(ptr + from, to - from); }
  /// Elements from `from` on, unchecked.
  constexpr Slice from(usize from) const { return Slice(ptr + from, len_ - from); }
  /// The first `to` elements, unchecked.
  constexpr Slice to(usize to) const { return Slice(ptr, to); }

  /// The same length and equal elements in order.
  friend constexpr bool operator==(Slice a, Slice b) {
    if (a.len_ != b.len_) return false;
    for (usize i = 0; i < a.len_; ++i)
      if (!(a.ptr[i] == b.ptr[i])) return false;
    return true;
  }
};

/// A slice from an array deduces its element type.
template <class T, usize N>
Slice(T (&)[N]) -> Slice<T>;

/// Whether `T` is a `Slice`.
template <class T>
struct IsSlice : ::std::false_type {};
/// A `Slice` is one.
template <class T>
struct IsSlice<Slice<T>> : ::std::true_type {};

}  // namespace tarn::core::slice

namespace tarn {
using core::slice::Slice;
/// Borrowed bytes.
using Bytes = Slice<const u8>;
}  // namespace tarn
