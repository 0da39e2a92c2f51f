// `Vec<T>`: a growable array (buffer, capacity, length) with the growth
// policy of `RawVec` and the fixed index-check panics.
#pragma once

#include <cstring>
#include <initializer_list>
#include <new>
#include <type_traits>

#include "tarn/alloc/boxed.hpp"
#include "tarn/alloc/raw_vec.hpp"
#include "tarn/core/option.hpp"
#include "tarn/core/fmt/compile.hpp"
#include "tarn/core/iter.hpp"
#include "tarn/core/panicking.hpp"
#include "tarn/core/ptr/mod.hpp"
#include "tarn/core/slice/iter.hpp"
#include "tarn/core/slice/mod.hpp"

namespace tarn::alloc::vec {

template <class T>
class IntoIter;

/// A growable array: pointer, capacity and length, on the heap. Pushing
/// doubles the capacity when full (amortized O(1)); indexing is checked and
/// panics "index out of bounds: the len is 3 but the index is 10" naming the
/// caller's line. Move-only: `clone()` copies. Growth beyond the address space
/// panics "capacity overflow"; an allocation failure goes to the
/// allocation-error handler.
/// @snippet vec.cpp vec
template <class T>
class Vec {
 public:
  /// The element type.
  using value_type = T;

  /// Empty, with no allocation.
  constexpr Vec() : len_(0) {}
  /// Empty, with room for `n` elements.
  static Vec with_capacity(usize n) {
    Vec v;
    v.buf_ = RawVec<T>::with_capacity(n);
    return v;
  }
  /// `n` zero bytes, allocated already zeroed.
  static Vec zeroed(usize n)
    requires ::std::is_trivial_v<T>
  {
    Vec v;
    v.buf_ = RawVec<T>::with_capacity_zeroed(n);
    v.len_ = n;
    return v;
  }
  /// A copy of the elements of `s` (each cloned where `T` has `clone()`).
  static Vec from_slice(Slice<const T> s) {
    Vec v = with_capacity(s.len());
    v.extend_from_slice(s);
    return v;
  }
  /// The listed elements: `Vec<int> v = {1, 2, 3};`. The list's elements are
  /// const: types without a copy (`String`) clone.
  Vec(::std::initializer_list<T> il) : len_(0) {
    reserve(il.size());
    for (const T& x : il) {
      if constexpr (::std::is_copy_constructible_v<T>)
        push(T(x));
      else
        push(x.clone());
    }
  }
  /// Adopts a block of `cap` elements holding `len` initialised ones, allocated
  /// by this library's allocator.
  static Vec from_raw_parts(T* ptr, usize len, usize cap) {
    Vec v;
    v.buf_ = RawVec<T>::from_raw_parts(ptr, cap);
    v.len_ = len;
    return v;
  }
  /// Takes `o`'s block; `o` is left empty.
  Vec(Vec&& o) noexcept : buf_(static_cast<RawVec<T>&&>(o.buf_)), len_(o.len_) { o.len_ = 0; }
  /// Takes `o`'s block, dropping the old elements.
  Vec& operator=(Vec&& o) noexcept(core::ptr::NOTHROW_DROP<T>) {
    if (this != &o) {
      clear();
      buf_ = static_cast<RawVec<T>&&>(o.buf_);
      len_ = o.len_;
      o.len_ = 0;
    }
    return *this;
  }
  /// Move-only: copy with `clone()`.
  Vec(const Vec&) = delete;  // move-only: copy with .clone()
  /// Move-only.
  Vec& operator=(const Vec&) = delete;
  // The buffer is freed also when an element's destructor panics.
  // Inline even on unwinding paths: an out-of-line call there takes the
  // vector's address, which keeps its fields in memory in every loop.
  /// Drops the elements and frees the block, also when an element's destructor
  /// panics.
  [[gnu::always_inline]] ~Vec() noexcept(core::ptr::NOTHROW_DROP<T>) { clear(); }

  /// A copy: the elements cloned into a block of the same length.
  Vec clone() const { return from_slice(as_slice()); }

  /// The number of elements.
  usize len() const { return len_; }
  /// No elements.
  bool is_empty() const { return len_ == 0; }
  /// The elements that fit before the block must grow.
  usize capacity() const { return buf_.capacity(); }
  /// The first element's address (a const vector gives out only const access).
  const T* as_ptr() const { return buf_.ptr(); }
  /// The first element's address.
  T* as_ptr() { return buf_.ptr(); }
  /// The start, for range-for.
  const T* begin() const { return buf_.ptr(); }
  /// The end, for range-for.
  const T* end() const { return buf_.ptr() + len_; }
  /// The start, for range-for.
  T* begin() { return buf_.ptr(); }
  /// The end, for range-for.
  T* end() { return buf_.ptr() + len_; }
  /// A view of the elements.
  Slice<const T> as_slice() const { return Slice<const T>(buf_.ptr(), len_); }
  /// An iterator over the elements, by reference.
  core::slice::Iter<const T> iter() const { return core::slice::Iter<const T>(buf_.ptr(), buf_.ptr() + len_); }
  /// An iterator over the elements that can change them.
  core::slice::Iter<T> iter_mut() { return core::slice::Iter<T>(buf_.ptr(), buf_.ptr() + len_); }
  /// The elements moved out one by one; the vector is left empty.
  IntoIter<T> into_iter() && {
    usize n = len_;
    len_ = 0;
    return IntoIter<T>(static_cast<RawVec<T>&&>(buf_), n);
  }
  /// A view of the elements that can change them.
  Slice<T> as_mut_slice() { return Slice<T>(buf_.ptr(), len_); }
  /// A vector passes as a slice view.
  operator Slice<const T>() const { return as_slice(); }

  /// The element at `i`. Panics "index out of bounds: the len is {len} but the
  /// index is {i}".
  const T& operator[](core::slice::Index i) const { return *i.in(buf_.ptr(), len_); }
  /// The element at `i`. Panics as above.
  T& operator[](core::slice::Index i) { return *i.in(buf_.ptr(), len_); }
  /// The element at `i`, or `None`.
  Option<const T&> get(usize i) const {
    if (i >= len_) return None;
    return SomeRef(static_cast<const T&>(buf_.ptr()[i]));
  }
  /// The element at `i` for changing, or `None`.
  Option<T&> get_mut(usize i) {
    if (i >= len_) return None;
    return SomeRef(buf_.ptr()[i]);
  }
  /// The first element, or `None`.
  Option<const T&> first() const { return get(0); }
  /// The last element, or `None`.
  Option<const T&> last() const {
    if (len_ == 0) return None;
    return SomeRef(static_cast<const T&>(buf_.ptr()[len_ - 1]));
  }
  /// The first element for changing, or `None`.
  Option<T&> first_mut() { return get_mut(0); }
  /// The last element for changing, or `None`.
  Option<T&> last_mut() {
    if (len_ == 0) return None;
    return SomeRef(buf_.ptr()[len_ - 1]);
  }

  /// Appends `value`; amortized O(1).
  void push(T value) {
    // Length and buffer are read once, before the element store: a store
    // through T* may alias them (always, for byte elements), which would
    // make the compiler load them again for the increment.
    usize len = len_;
    if (len == buf_.capacity()) [[unlikely]]
      return push_grow(static_cast<T&&>(value));
    ::new (buf_.ptr() + len) T(static_cast<T&&>(value));
    len_ = len + 1;
  }
  /// Appends a `T` built from `a...` in place and returns it. The arguments may
  /// refer to this vector's own elements (`v.emplace(v[0])`).
  template <class... A>
  T& emplace(A&&... a) {
    if (len_ == buf_.capacity()) [[unlikely]] {
      push_grow(T(static_cast<A&&>(a)...));
      return buf_.ptr()[len_ - 1];
    }
    T* slot = ::new (buf_.ptr() + len_) T(static_cast<A&&>(a)...);
    ++len_;
    return *slot;
  }
  /// Removes and returns the last element, or `None`.
  Option<T> pop() noexcept(core::ptr::NOTHROW_DROP<T>) {
    if (len_ == 0) return None;
    --len_;
    T* p = buf_.ptr() + len_;
    Option<T> out = Some(static_cast<T&&>(*p));
    p->~T();
    return out;
  }
  /// Appends copies of the elements of `s`, which may be a view of this
  /// vector's own elements.
  void extend_from_slice(Slice<const T> s) {
    usize n = s.len();
    const T* src = buf_.reserve_from(len_, n, s.ptr);
    T* dst = buf_.ptr() + len_;
    if constexpr (::std::is_trivially_copyable_v<T>) {
      // memmove: a caller that shortened the vector may hand back a view of
      // the bytes just past the new end, which the copy then overlaps.
      if (n) ::memmove(static_cast<void*>(dst), src, n * sizeof(T));
      len_ += n;
    } else {
      for (usize i = 0; i < n; ++i) {
        ::new (dst + i) T(src[i]);
        ++len_;
      }
    }
  }
  /// Makes room for `n` more elements and returns `s` as it is afterwards: a
  /// view of this vector's own block follows the block when it moves.
  Slice<const T> reserve_from(usize n, Slice<const T> s) {
    return Slice<const T>(buf_.reserve_from(len_, n, s.ptr), s.len());
  }
  /// `reserve_from` with exactly `n` more.
  Slice<const T> reserve_exact_from(usize n, Slice<const T> s) {
    return Slice<const T>(buf_.reserve_from(len_, n, s.ptr, true), s.len());
  }

  /// Inserts at `index`, shifting the rest up; O(n). Panics "insertion index
  /// (is {index}) should be <= len (is {len})".
  void insert(usize index, T value, const Location& loc = Location::caller()) {
    if (index > len_)
      core::panicking::panic_fmt(
          format_args("insertion index (is {}) should be <= len (is {})", index, len_), loc);
    if (len_ == buf_.capacity()) buf_.grow_one(len_);
    T* p = buf_.ptr() + index;
    shift_up(p, len_ - index);
    ::new (p) T(static_cast<T&&>(value));
    ++len_;
  }
  /// Removes and returns the element at `index`, shifting the rest down; O(n).
  /// Panics "removal index (is {index}) should be < len (is {len})".
  T remove(usize index, const Location& loc = Location::caller()) {
    if (index >= len_)
      core::panicking::panic_fmt(format_args("removal index (is {}) should be < len (is {})", index, len_),
                                 loc);
    T* p = buf_.ptr() + index;
    T out(static_cast<T&&>(*p));
    p->~T();
    shift_down(p, len_ - index - 1);
    --len_;
    return out;
  }
  /// Removes and returns the element at `index`, moving the last one into its
  /// place; O(1). Panics "swap_remove index (is {index}) should be < len (is
  /// {len})".
  T swap_remove(usize index, const Location& loc = Location::caller()) {
    if (index >= len_)
      core::panicking::panic_fmt(
          format_args("swap_remove index (is {}) should be < len (is {})", index, len_), loc);
    T* p = buf_.ptr() + index;
    T out(static_cast<T&&>(*p));
    p->~T();
    --len_;
    if (index != len_) {
      T* last = buf_.ptr() + len_;
      ::new (p) T(static_cast<T&&>(*last));
      last->~T();
    }
    return out;
  }
  /// Moves the elements from `at` on into a new vector. Panics "`at` split
  /// index (is {at}) should be <= len (is {len})".
  Vec split_off(usize at, const Location& loc = Location::caller()) {
    if (at > len_)
      core::panicking::panic_fmt(
          format_args("`at` split index (is {}) should be <= len (is {})", at, len_), loc);
    usize n = len_ - at;
    Vec other = with_capacity(n);
    relocate(other.buf_.ptr(), buf_.ptr() + at, n);
    len_ = at;
    other.len_ = n;
    return other;
  }
  /// Drops the elements after the first `n`; the capacity stays.
  void truncate(usize n) noexcept(core::ptr::NOTHROW_DROP<T>) {
    if (n >= len_) return;
    usize old = len_;
    len_ = n;
    core::ptr::drop_in_place(buf_.ptr() + n, old - n);
  }
  /// Drops every element; the capacity stays.
  void clear() noexcept(core::ptr::NOTHROW_DROP<T>) { truncate(0); }
  /// Sets the length: the caller has initialised (or dropped) the elements up
  /// to `n`.
  void set_len(usize n) { len_ = n; }
  /// Keeps the elements for which `keep(element)` is true, in order. A panic in
  /// `keep` or a destructor leaves the kept elements followed by the unvisited
  /// ones.
  template <class F>
  void retain(F&& keep) {
    struct Scan {
      Vec* v;
      usize r, w, n;
      ~Scan() noexcept(false) {
        T* p = v->buf_.ptr();
        if (r != w) {
          if constexpr (::std::is_trivially_copyable_v<T>) {
            if (n > r) ::memmove(static_cast<void*>(p + w), p + r, (n - r) * sizeof(T));
          } else {
            for (usize i = 0; i < n - r; ++i) {
              ::new (p + w + i) T(static_cast<T&&>(p[r + i]));
              p[r + i].~T();
            }
          }
        }
        v->len_ = w + (n - r);
      }
    } scan{this, 0, 0, len_};
    // Until the scan ends the vector owns nothing, so no hole is dropped.
    len_ = 0;
    T* p = buf_.ptr();
    while (scan.r < scan.n) {
      T* cur = p + scan.r;
      if (keep(static_cast<const T&>(*cur))) {
        ++scan.r;
        if (cur != p + scan.w) {
          ::new (p + scan.w++) T(static_cast<T&&>(*cur));
          cur->~T();
        } else {
          ++scan.w;
        }
      } else {
        ++scan.r;
        cur->~T();
      }
    }
  }

  /// Room for at least `n` more elements (amortized growth).
  void reserve(usize n) { buf_.reserve(len_, n); }
  /// Room for exactly `n` more elements.
  void reserve_exact(usize n) { buf_.reserve_exact(len_, n); }
  /// `reserve`, returning an error instead of failing when the memory cannot be
  /// had.
  Result<Unit, TryReserveError> try_reserve(usize n) { return buf_.try_reserve(len_, n); }
  /// `reserve_exact`, returning an error instead of failing.
  Result<Unit, TryReserveError> try_reserve_exact(usize n) {
    return buf_.try_reserve_exact(len_, n);
  }
  /// Shrinks the block to the length.
  void shrink_to_fit() {
    if (buf_.capacity() > len_) buf_.shrink_to_fit(len_);
  }
  /// Shrinks the block, keeping at least `min_capacity`.
  void shrink_to(usize min_capacity) {
    buf_.shrink_to_fit(len_ > min_capacity ? len_ : min_capacity);
  }
  /// The elements in a box of exactly their length.
  Box<T[]> into_boxed_slice() {
    shrink_to_fit();
    usize n = len_;
    len_ = 0;
    return Box<T[]>::from_raw_parts(buf_.leak(), n);
  }
  /// Hands the block over as (pointer, length, capacity); `from_raw_parts` takes
  /// it back.
  T* leak_raw(usize* len, usize* cap) {
    *len = len_;
    *cap = buf_.capacity();
    len_ = 0;
    return buf_.leak();
  }

  /// The same elements in the same order.
  friend bool operator==(const Vec& a, const Vec& b) { return a.as_slice() == b.as_slice(); }

  /// Sorts stably (equal elements keep their order); O(n log n).
  void sort();
  /// Sorts stably by `compare(a, b)` (a `bool` "less" or an ordering; see
  /// `tarn/alloc/slice.hpp` for the forms).
  template <class F>
  void sort_by(F&& compare);
  /// Sorts stably by `key(element)`.
  template <class F>
  void sort_by_key(F&& key);
  /// Sorts without keeping equal elements' order, in place; O(n log n).
  void sort_unstable();
  /// `sort_unstable` by `compare(a, b)`.
  template <class F>
  void sort_unstable_by(F&& compare);
  /// `sort_unstable` by `key(element)`.
  template <class F>
  void sort_unstable_by_key(F&& key);

 private:
  // The growing push: the growth itself is out of line (RawVec::grow_one),
  // so the common path stays a compare, a store and an increment.
  void push_grow(T value) {
    buf_.grow_one(len_);
    ::new (buf_.ptr() + len_) T(static_cast<T&&>(value));
    ++len_;
  }

  static void relocate(T* dst, T* src, usize n) {
    if constexpr (::std::is_trivially_copyable_v<T>) {
      if (n) ::memcpy(static_cast<void*>(dst), src, n * sizeof(T));
    } else {
      for (usize i = 0; i < n; ++i) {
        ::new (dst + i) T(static_cast<T&&>(src[i]));
        src[i].~T();
      }
    }
  }
  // Moves [p, p+n) one slot up.
  static void shift_up(T* p, usize n) {
    if constexpr (::std::is_trivially_copyable_v<T>) {
      if (n) ::memmove(static_cast<void*>(p + 1), p, n * sizeof(T));
    } else {
      for (usize i = n; i > 0; --i) {
        ::new (p + i) T(static_cast<T&&>(p[i - 1]));
        p[i - 1].~T();
      }
    }
  }
  // Moves [p+1, p+1+n) one slot down.
  static void shift_down(T* p, usize n) {
    if constexpr (::std::is_trivially_copyable_v<T>) {
      if (n) ::memmove(static_cast<void*>(p), p + 1, n * sizeof(T));
    } else {
      for (usize i = 0; i < n; ++i) {
        ::new (p + i) T(static_cast<T&&>(p[i + 1]));
        p[i + 1].~T();
      }
    }
  }

  RawVec<T> buf_;
  usize len_;
};

/// The elements of a vector by value, from either end (`std::move(v).into_iter()`).
/// The buffer and the elements not taken yet are released when the iterator is
/// dropped, also when one of their destructors, or the consumer, panics.
template <class T>
class IntoIter : public core::iter::Iterator<IntoIter<T>> {
 public:
  /// Takes over a vector's block holding `len` elements; `Vec::into_iter` calls it.
  IntoIter(RawVec<T>&& buf, usize len) : buf_(static_cast<RawVec<T>&&>(buf)), p_(buf_.ptr()), end_(p_ + len) {}
  /// Moves the rest of the walk; `o` is left empty.
  IntoIter(IntoIter&& o) noexcept : buf_(static_cast<RawVec<T>&&>(o.buf_)), p_(o.p_), end_(o.end_) {
    o.p_ = o.end_;
  }
  /// Drops what this walk had left, then takes over `o`'s.
  IntoIter& operator=(IntoIter&& o) noexcept(core::ptr::NOTHROW_DROP<T>) {
    if (this != &o) {
      drop_rest();
      buf_ = static_cast<RawVec<T>&&>(o.buf_);
      p_ = o.p_;
      end_ = o.end_;
      o.p_ = o.end_;
    }
    return *this;
  }
  ~IntoIter() noexcept(core::ptr::NOTHROW_DROP<T>) { drop_rest(); }

  // The slot is given up before its husk is destroyed, so a panicking
  // destructor there cannot lead to a second drop.
  /// The next element from the front, `None` at the end.
  Option<T> next() {
    if (p_ == end_) return None;
    return take(p_++);
  }
  /// The next element from the back, `None` at the end.
  Option<T> next_back() {
    if (p_ == end_) return None;
    return take(--end_);
  }
  /// The number of elements left.
  usize len() const { return static_cast<usize>(end_ - p_); }
  /// The elements still to come.
  Slice<const T> as_slice() const { return Slice<const T>(p_, len()); }

 private:
  static Option<T> take(T* slot) {
    Option<T> x = Some(static_cast<T&&>(*slot));
    slot->~T();
    return x;
  }
  // The buffer (a member) is freed after this, even if a destructor panics.
  void drop_rest() noexcept(core::ptr::NOTHROW_DROP<T>) {
    T* p = p_;
    usize n = len();
    p_ = end_;
    core::ptr::drop_in_place(p, n);
  }
  RawVec<T> buf_;
  T* p_;
  T* end_;
};

}  // namespace tarn::alloc::vec

namespace tarn::alloc::boxed {
// The block was sized for exactly `len` elements, as a vector of that
// capacity's would be.
template <class T>
vec::IntoIter<T> Box<T[]>::into_iter() && {
  usize n = len_;
  len_ = 0;
  return vec::IntoIter<T>(RawVec<T>::from_raw_parts(ptr_, n), n);
}
}  // namespace tarn::alloc::boxed

namespace tarn::core::iter {
/// `collect()` into a `Vec`.
template <class T>
struct FromIter<::tarn::alloc::vec::Vec<T>> {
  /// The items in order, with room reserved for the iterator's lower bound.
  template <class It>
  static ::tarn::alloc::vec::Vec<T> from_iter(It&& it) {
    auto v = ::tarn::alloc::vec::Vec<T>::with_capacity(size_hint_of(it).lower);
    for (auto x = it.next(); x.is_some(); x = it.next()) v.push(T(forward_item(x)));
    return v;
  }
};
}  // namespace tarn::core::iter

namespace tarn {
using alloc::vec::Vec;
}

#include "tarn/alloc/slice.hpp"
