// Iterators over slices: the elements by reference (`Iter`), overlapping
// windows of `n` (`Windows`) and consecutive chunks of `n`, the last
// possibly shorter (`Chunks`). All run from both ends and know their length.
#pragma once

#include <compare>

#include "tarn/core/iter.hpp"
#include "tarn/core/panicking.hpp"
#include "tarn/core/slice/mod.hpp"

namespace tarn::core::slice {

template <class T>
class Iter : public iter::Iterator<Iter<T>> {
 public:
  static constexpr bool multi_pass = true;
  Iter(T* begin, T* end) : p_(begin), end_(end) {}
  Option<T&> next() {
    if (p_ == end_) return None;
    return SomeRef(*p_++);
  }
  Option<T&> next_back() {
    if (p_ == end_) return None;
    return SomeRef(*--end_);
  }
  usize len() const { return static_cast<usize>(end_ - p_); }
  // What is still to come.
  Slice<T> as_slice() const { return Slice<T>(p_, len()); }
  // What is left as plain pointers: a contiguous range, which walks it
  // without advancing the iterator (as a copy would).
  T* walk_begin() const { return p_; }
  T* walk_end() const { return end_; }

 private:
  T* p_;
  T* end_;
};

// The C++ iterator of `Windows` and `Chunks`: random access by the number
// of the window or chunk, which `*` cuts out of the slice afresh.
template <class T, bool Chunked>
class SliceWalk {
 public:
  using value_type = Slice<T>;
  using reference = Slice<T>;
  using difference_type = isize;
  using iterator_category = ::std::random_access_iterator_tag;

  SliceWalk() = default;
  SliceWalk(T* ptr, usize len, usize n, usize at) : ptr_(ptr), len_(len), n_(n), at_(at) {}
  Slice<T> operator*() const { return (*this)[0]; }
  Slice<T> operator[](isize k) const {
    usize i = at_ + static_cast<usize>(k);
    if constexpr (Chunked) {
      usize start = i * n_, left = len_ - start;
      return Slice<T>(ptr_ + start, left < n_ ? left : n_);
    } else {
      return Slice<T>(ptr_ + i, n_);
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

 private:
  T* ptr_ = nullptr;
  usize len_ = 0;
  usize n_ = 1;
  usize at_ = 0;
};

template <class T>
class Windows : public iter::Iterator<Windows<T>> {
 public:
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
  SliceWalk<T, false> walk_begin() const { return SliceWalk<T, false>(s_.ptr, s_.len(), n_, 0); }
  SliceWalk<T, false> walk_end() const { return SliceWalk<T, false>(s_.ptr, s_.len(), n_, len()); }

 private:
  Slice<T> s_;
  usize n_;
};

template <class T>
class Chunks : public iter::Iterator<Chunks<T>> {
 public:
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
  SliceWalk<T, true> walk_begin() const { return SliceWalk<T, true>(s_.ptr, s_.len(), n_, 0); }
  SliceWalk<T, true> walk_end() const { return SliceWalk<T, true>(s_.ptr, s_.len(), n_, len()); }

 private:
  Slice<T> s_;
  usize n_;
};

}  // namespace tarn::core::slice
