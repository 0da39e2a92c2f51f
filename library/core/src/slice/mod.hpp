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

// Defined in tarn/core/slice/iter.hpp, which the members below need.
template <class T>
class Iter;
template <class T>
class Windows;
template <class T>
class Chunks;
template <class T>
class ChunksExact;
template <class T>
class RChunks;

// "index out of bounds: the len is {len} but the index is {index}"
[[noreturn]] TARN_EXPORT TARN_COLD void index_out_of_bounds(usize index, usize len);

// The parameter of `operator[]`: an index that remembers where it was
// written. `v[i]` converts `i` at the call site, so the defaulted arguments
// are the caller's and an out-of-bounds panic names the caller's line. (The
// pieces are kept raw: `Location` itself is built only on the panic path.)
struct Index {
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
  ::std::source_location at;
  template <class I>
    requires(::std::is_convertible_v<const I&, usize> && !::std::is_floating_point_v<I>)
  constexpr Index(const I& i, ::std::source_location s = ::std::source_location::current())
      : value(static_cast<usize>(i)), at(s) {}
#endif
  // The checked element address. The failure path takes the pieces by
  // value, so the fast path keeps the index in registers.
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

  // Panics as `index_out_of_bounds`, at the given location; the same entry
  // for programs built by either compiler.
  [[noreturn]] TARN_EXPORT TARN_COLD static void out_of_bounds(usize index, usize len, const char* file,
                                                              u32 line, u32 col);
};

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
  template <class I = Iter<T>>
  I iter() const {
    return I(ptr, ptr + len_);
  }
  // A slice only borrows, so a temporary one is walked like a named one
  // (`chunks(n).flatten()`).
  template <class I = Iter<T>>
  I into_iter() const {
    return I(ptr, ptr + len_);
  }
  // Overlapping runs of `n` elements, and consecutive ones (the last may be
  // shorter); `n` of 0 panics.
  template <class L = panic::Location, class W = Windows<T>>
  W windows(usize n, const L& loc = L::caller()) const {
    return W(*this, n, loc);
  }
  template <class L = panic::Location, class C = Chunks<T>>
  C chunks(usize n, const L& loc = L::caller()) const {
    return C(*this, n, loc);
  }
  // Runs of exactly `n` (the rest is the iterator's `remainder()`), and
  // runs of `n` from the back (the last, at the front, may be shorter).
  template <class L = panic::Location, class C = ChunksExact<T>>
  C chunks_exact(usize n, const L& loc = L::caller()) const {
    return C(*this, n, loc);
  }
  template <class L = panic::Location, class C = RChunks<T>>
  C rchunks(usize n, const L& loc = L::caller()) const {
    return C(*this, n, loc);
  }
  T& operator[](Index i) const { return *i.in(ptr, len_); }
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
