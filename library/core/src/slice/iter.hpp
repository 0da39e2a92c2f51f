// Iterators over slices: the elements by reference (`Iter`), overlapping
// windows of `n` (`Windows`) and consecutive chunks of `n`, the last
// possibly shorter (`Chunks`). All run from both ends and know their length.
#pragma once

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
  T* begin() const { return p_; }
  T* end() const { return end_; }

 private:
  T* p_;
  T* end_;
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

 private:
  Slice<T> s_;
  usize n_;
};

}  // namespace tarn::core::slice
