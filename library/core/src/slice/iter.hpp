// Iterators over slices: the elements by reference (`Iter`), overlapping
// windows of `n` (`Windows`), consecutive chunks of `n` from the front, the
// last possibly shorter (`Chunks`), from the back, the last possibly
// shorter (`RChunks`), or all of exactly `n` with the rest set aside
// (`ChunksExact`). All run from both ends and know their length; ranges over
// them are contiguous (`Iter`) or random access (the others).
#pragma once

#include <compare>

#include "tarn/core/iter.hpp"
#include "tarn/core/panicking.hpp"
#include "tarn/core/slice/mod.hpp"

namespace tarn::core::slice {

/// `slice.iter()`: the elements by reference, from either end; walked as
/// plain pointers, a contiguous range.
template <class T>
class Iter : public iter::Iterator<Iter<T>> {
 public:
  /// Copies replay the elements.
  static constexpr bool multi_pass = true;
  /// The elements from `begin` up to `end`.
  Iter(T* begin, T* end) : p_(begin), end_(end) {}
  /// The next element.
  Option<T&> next() {
    if (p_ == end_) return None;
    return SomeRef(*p_++);
  }
  /// The last element left.
  Option<T&> next_back() {
    if (p_ == end_) return None;
    return SomeRef(*--end_);
  }
  /// How many elements are left.
  usize len() const { return static_cast<usize>(end_ - p_); }
  /// What is still to come.
  Slice<T> as_slice() const { return Slice<T>(p_, len()); }
  /// What is left as plain pointers: a contiguous range, which walks it
  /// without advancing the iterator (as a copy would).
  T* walk_begin() const { return p_; }
  /// The end of what is left.
  T* walk_end() const { return end_; }

 private:
  T* p_;
  T* end_;
};

/// How a `SliceWalk` cuts its slice.
enum class Cut : u8 {
  /// Overlapping windows: item i starts at element i.
  Windows,
  /// Chunks from the front: item i starts at element i * n; the last may be shorter.
  Chunks,
  /// Chunks from the back: item i ends n * i elements before the end; the last may be shorter.
  RChunks,
};

/// The C++ iterator of `Windows`, `Chunks`, `ChunksExact` and `RChunks`:
/// random access by the number of the window or chunk, which `*` cuts out
/// of the slice afresh (a `Slice<T>` by value).
template <class T, Cut How>
class SliceWalk {
 public:
  ///@{
  /// What C++ needs of a random-access iterator: `*` and `[k]` give
  /// sub-slices; steps, jumps, distances and comparisons count items.
  using value_type = Slice<T>;
  using reference = Slice<T>;
  using difference_type = isize;
  using iterator_category = ::std::random_access_iterator_tag;

  SliceWalk() = default;
  SliceWalk(T* ptr, usize len, usize n, usize at) : ptr_(ptr), len_(len), n_(n), at_(at) {}
  Slice<T> operator*() const { return (*this)[0]; }
  Slice<T> operator[](isize k) const {
    usize i = at_ + static_cast<usize>(k);
    if constexpr (How == Cut::Windows) {
      return Slice<T>(ptr_ + i, n_);
    } else if constexpr (How == Cut::Chunks) {
      usize start = i * n_, left = len_ - start;
      return Slice<T>(ptr_ + start, left < n_ ? left : n_);
    } else {
      usize end = len_ - i * n_;
      usize start = end > n_ ? end - n_ : 0;
      return Slice<T>(ptr_ + start, end - start);
    }
  }
  SliceWalk& operator++() { return *this += 1; }
  SliceWalk operator++(int) {
    SliceWalk old = *this;
    ++at_;
    return old;
  }
  SliceWalk& operator--() { return *this -= 1; }
  SliceWalk operator--(int) {
    SliceWalk old = *this;
    --at_;
    return old;
  }
  SliceWalk& operator+=(isize k) {
    at_ += static_cast<usize>(k);
    return *this;
  }
  SliceWalk& operator-=(isize k) {
    at_ -= static_cast<usize>(k);
    return *this;
  }
  friend SliceWalk operator+(SliceWalk w, isize k) { return w += k; }
  friend SliceWalk operator+(isize k, SliceWalk w) { return w += k; }
  friend SliceWalk operator-(SliceWalk w, isize k) { return w -= k; }
  friend isize operator-(const SliceWalk& a, const SliceWalk& b) {
    return static_cast<isize>(a.at_) - static_cast<isize>(b.at_);
  }
  friend bool operator==(const SliceWalk& a, const SliceWalk& b) { return a.at_ == b.at_; }
  friend auto operator<=>(const SliceWalk& a, const SliceWalk& b) { return a.at_ <=> b.at_; }
  ///@}

 private:
  T* ptr_ = nullptr;
  usize len_ = 0;
  usize n_ = 1;
  usize at_ = 0;
};

/// `slice.windows(n)`: every run of `n` neighbouring elements, overlapping,
/// from either end; none when the slice is shorter than `n`. A size of 0
/// is the panic "window size must be non-zero".
///
///     Vec<int> v = {1, 2, 4, 3};
///     bool sorted = v.as_slice().windows(2).all([](Slice<const int> w) { return w[0] <= w[1]; });
///     auto last = *std::ranges::prev(v.as_slice().windows(2).end());   // [4, 3]
template <class T>
class Windows : public iter::Iterator<Windows<T>> {
 public:
  ///@{
  /// The iterator: built from the slice and `n` (at the caller's
  /// location for the panic); `next`, `next_back` and `len`, and the walk
  /// in place (`begin()`/`end()`).
  static constexpr bool multi_pass = true;
  Windows(Slice<T> s, usize n, const Location& loc) : s_(s), n_(n) {
    if (n == 0) panicking::panic("window size must be non-zero", loc);
  }
  Option<Slice<T>> next() {
    if (s_.len() < n_) return None;
    Slice<T> w = s_.to(n_);
    s_ = s_.from(1);
    return Some(w);
  }
  Option<Slice<T>> next_back() {
    if (s_.len() < n_) return None;
    Slice<T> w = s_.from(s_.len() - n_);
    s_ = s_.to(s_.len() - 1);
    return Some(w);
  }
  usize len() const { return s_.len() < n_ ? 0 : s_.len() - n_ + 1; }
  SliceWalk<T, Cut::Windows> walk_begin() const { return SliceWalk<T, Cut::Windows>(s_.ptr, s_.len(), n_, 0); }
  SliceWalk<T, Cut::Windows> walk_end() const {
    return SliceWalk<T, Cut::Windows>(s_.ptr, s_.len(), n_, len());
  }
  ///@}

 private:
  Slice<T> s_;
  usize n_;
};

/// `slice.chunks(n)`: consecutive runs of `n` elements from the front, the
/// last one shorter when `n` does not divide the length; from either end
/// (from the back the shorter one comes first). A size of 0 is the panic
/// "chunk size must be non-zero".
///
///     for (Slice<const u8> line : bytes.chunks(16)) print_hex(line);
template <class T>
class Chunks : public iter::Iterator<Chunks<T>> {
 public:
  ///@{
  /// The iterator: built from the slice and `n` (at the caller's
  /// location for the panic); `next`, `next_back` and `len`, and the walk
  /// in place (`begin()`/`end()`).
  static constexpr bool multi_pass = true;
  Chunks(Slice<T> s, usize n, const Location& loc) : s_(s), n_(n) {
    if (n == 0) panicking::panic("chunk size must be non-zero", loc);
  }
  Option<Slice<T>> next() {
    if (s_.is_empty()) return None;
    usize k = s_.len() < n_ ? s_.len() : n_;
    Slice<T> c = s_.to(k);
    s_ = s_.from(k);
    return Some(c);
  }
  // The shorter chunk, if any, comes first from the back.
  Option<Slice<T>> next_back() {
    if (s_.is_empty()) return None;
    usize rem = s_.len() % n_;
    usize k = rem == 0 ? n_ : rem;
    Slice<T> c = s_.from(s_.len() - k);
    s_ = s_.to(s_.len() - k);
    return Some(c);
  }
  usize len() const { return (s_.len() + n_ - 1) / n_; }
  SliceWalk<T, Cut::Chunks> walk_begin() const { return SliceWalk<T, Cut::Chunks>(s_.ptr, s_.len(), n_, 0); }
  SliceWalk<T, Cut::Chunks> walk_end() const { return SliceWalk<T, Cut::Chunks>(s_.ptr, s_.len(), n_, len()); }
  ///@}

 private:
  Slice<T> s_;
  usize n_;
};

/// `slice.chunks_exact(n)`: consecutive runs of exactly `n` elements from
/// the front, from either end; the elements left over (fewer than `n`) are
/// not yielded but kept as `remainder()`. A size of 0 is the panic "chunk
/// size must be non-zero".
///
///     auto words = bytes.chunks_exact(4);
///     for (Slice<const u8> w : words) sum += load_u32(w);
///     Slice<const u8> tail = words.remainder();   // 0 to 3 bytes
template <class T>
class ChunksExact : public iter::Iterator<ChunksExact<T>> {
 public:
  ///@{
  /// The iterator: built from the slice and `n` (at the caller's
  /// location for the panic); `next`, `next_back` and `len`, and the walk
  /// in place (`begin()`/`end()`).
  static constexpr bool multi_pass = true;
  ChunksExact(Slice<T> s, usize n, const Location& loc) : n_(n) {
    if (n == 0) panicking::panic("chunk size must be non-zero", loc);
    usize whole = s.len() - s.len() % n;
    s_ = s.to(whole);
    rem_ = s.from(whole);
  }
  Option<Slice<T>> next() {
    if (s_.is_empty()) return None;
    Slice<T> c = s_.to(n_);
    s_ = s_.from(n_);
    return Some(c);
  }
  Option<Slice<T>> next_back() {
    if (s_.is_empty()) return None;
    Slice<T> c = s_.from(s_.len() - n_);
    s_ = s_.to(s_.len() - n_);
    return Some(c);
  }
  usize len() const { return s_.len() / n_; }
  SliceWalk<T, Cut::Chunks> walk_begin() const { return SliceWalk<T, Cut::Chunks>(s_.ptr, s_.len(), n_, 0); }
  SliceWalk<T, Cut::Chunks> walk_end() const { return SliceWalk<T, Cut::Chunks>(s_.ptr, s_.len(), n_, len()); }
  ///@}
  /// The elements after the last whole chunk.
  Slice<T> remainder() const { return rem_; }

 private:
  Slice<T> s_;
  Slice<T> rem_;
  usize n_;
};

/// `slice.rchunks(n)`: consecutive runs of `n` elements from the back, the
/// last one (the front of the slice) shorter when `n` does not divide the
/// length; from either end (from the back the shorter one comes first). A
/// size of 0 is the panic "chunk size must be non-zero".
template <class T>
class RChunks : public iter::Iterator<RChunks<T>> {
 public:
  ///@{
  /// The iterator: built from the slice and `n` (at the caller's
  /// location for the panic); `next`, `next_back` and `len`, and the walk
  /// in place (`begin()`/`end()`).
  static constexpr bool multi_pass = true;
  RChunks(Slice<T> s, usize n, const Location& loc) : s_(s), n_(n) {
    if (n == 0) panicking::panic("chunk size must be non-zero", loc);
  }
  Option<Slice<T>> next() {
    if (s_.is_empty()) return None;
    usize k = s_.len() < n_ ? s_.len() : n_;
    Slice<T> c = s_.from(s_.len() - k);
    s_ = s_.to(s_.len() - k);
    return Some(c);
  }
  Option<Slice<T>> next_back() {
    if (s_.is_empty()) return None;
    usize rem = s_.len() % n_;
    usize k = rem == 0 ? n_ : rem;
    Slice<T> c = s_.to(k);
    s_ = s_.from(k);
    return Some(c);
  }
  usize len() const { return (s_.len() + n_ - 1) / n_; }
  SliceWalk<T, Cut::RChunks> walk_begin() const { return SliceWalk<T, Cut::RChunks>(s_.ptr, s_.len(), n_, 0); }
  SliceWalk<T, Cut::RChunks> walk_end() const {
    return SliceWalk<T, Cut::RChunks>(s_.ptr, s_.len(), n_, len());
  }
  ///@}

 private:
  Slice<T> s_;
  usize n_;
};

}  // namespace tarn::core::slice
