// The stable sort (`merge_sort`: run detection, a minimum run of 10, merges
// through a scratch buffer of half the length) and the public sorts of
// slices and vectors:
//   tarn::sort(v.as_mut_slice());  v.sort_by([](auto& a, auto& b) { ... });
// A `_by` function takes a strict less-than predicate or a three-way
// comparison (anything returning an ordering); `_by_key` orders by the
// key a function gives.
#pragma once

#include <type_traits>

#include "tarn/alloc/raw_vec.hpp"
#include "tarn/alloc/vec.hpp"
#include "tarn/core/cmp.hpp"
#include "tarn/core/slice/mod.hpp"
#include "tarn/core/slice/sort.hpp"

namespace tarn::alloc::slice {

namespace detail {

using core::slice::sort::insert_head;

struct Run {
  usize start;
  usize len;
};

// What is left in the buffer [start, end) goes to `dest` when the merge ends
// or the predicate panics.
template <class T>
struct MergeHole {
  T* start;
  T* end;
  T* dest;
  ~MergeHole() { core::ptr::relocate_n(dest, start, static_cast<usize>(end - start)); }
};

// Merges the sorted [v, v+mid) and [v+mid, v+len) through `buf`.
template <class T, class F>
void merge(T* v, usize len, usize mid, T* buf, F& is_less) {
  T* v_end = v + len;
  if (mid <= len - mid) {
    core::ptr::relocate_n(buf, v, mid);
    MergeHole<T> hole{buf, buf + mid, v};
    T* right = v + mid;
    T* out = v;
    while (hole.start < hole.end && right < v_end) {
      if (is_less(*right, *hole.start))
        core::ptr::relocate(out, right++);
      else
        core::ptr::relocate(out, hole.start++);
      hole.dest = ++out;
    }
  } else {
    core::ptr::relocate_n(buf, v + mid, len - mid);
    MergeHole<T> hole{buf, buf + (len - mid), v + mid};
    T* left = v + mid;
    T* out = v_end;
    while (v < left && buf < hole.end) {
      --out;
      if (is_less(*(hole.end - 1), *(left - 1))) {
        core::ptr::relocate(out, --left);
        hole.dest = left;
      } else {
        core::ptr::relocate(out, --hole.end);
      }
    }
  }
}

// The collapse rule: which pair of runs to merge next, if any.
inline bool collapse(const Vec<Run>& runs, usize* r) {
  usize n = runs.len();
  const Run* x = runs.as_ptr();
  if (n >= 2 && (x[n - 1].start == 0 || x[n - 2].len <= x[n - 1].len ||
                 (n >= 3 && x[n - 3].len <= x[n - 2].len + x[n - 1].len) ||
                 (n >= 4 && x[n - 4].len <= x[n - 3].len + x[n - 2].len))) {
    *r = (n >= 3 && x[n - 3].len < x[n - 1].len) ? n - 3 : n - 2;
    return true;
  }
  return false;
}

// A predicate from a less-than function or a three-way comparison.
template <class F>
struct IsLess {
  F& f;
  template <class A, class B>
  bool operator()(const A& a, const B& b) {
    if constexpr (::std::is_convertible_v<decltype(f(a, b)), bool>)
      return f(a, b);
    else
      return f(a, b) < 0;
  }
};

template <class F>
struct ByKey {
  F& f;
  template <class A>
  bool operator()(const A& a, const A& b) {
    return core::cmp::less(f(a), f(b));
  }
};

}  // namespace detail

/// The stable sort of `[v, v+len)` under the strict less-than `is_less`: run
/// detection, a minimum run of 10, merges through a scratch buffer of half the
/// length. O(n log n) comparisons, O(n) on sorted or reversed input. A
/// predicate that panics leaves every element in place exactly once (nothing
/// lost or duplicated).
template <class T, class F>
void merge_sort(T* v, usize len, F&& is_less) {
  constexpr usize MAX_INSERTION = 20;
  constexpr usize MIN_RUN = 10;
  if (len <= MAX_INSERTION) {
    if (len >= 2)
      for (usize i = len - 1; i-- > 0;) detail::insert_head(v + i, len - i, is_less);
    return;
  }
  RawVec<T> buf = RawVec<T>::with_capacity(len / 2);
  Vec<detail::Run> runs;
  usize end = len;
  while (end > 0) {
    usize start = end - 1;
    if (start > 0) {
      --start;
      if (is_less(v[start + 1], v[start])) {
        while (start > 0 && is_less(v[start], v[start - 1])) --start;
        core::slice::sort::reverse(v + start, end - start);
      } else {
        while (start > 0 && !is_less(v[start], v[start - 1])) --start;
      }
    }
    while (start > 0 && end - start < MIN_RUN) {
      --start;
      detail::insert_head(v + start, end - start, is_less);
    }
    runs.push(detail::Run{start, end - start});
    end = start;
    usize r;
    while (detail::collapse(runs, &r)) {
      detail::Run left = runs[r + 1], right = runs[r];
      detail::merge(v + left.start, left.len + right.len, left.len, buf.ptr(), is_less);
      runs[r] = detail::Run{left.start, left.len + right.len};
      (void)runs.remove(r + 1);
    }
  }
}

/// Sorts `s` stably in ascending order (`core::cmp::less`). O(n log n), with
/// a scratch buffer of half the length.
/// @snippet slice.cpp sort
template <class T>
void sort(Slice<T> s) {
  merge_sort(s.ptr, s.len(), core::cmp::Less{});
}
/// Sorts `s` stably by `compare`: a strict less-than predicate `(a, b) ->
/// bool`, or a three-way comparison returning an ordering (`a <=> b`).
template <class T, class F>
void sort_by(Slice<T> s, F&& compare) {
  merge_sort(s.ptr, s.len(), detail::IsLess<F>{compare});
}
/// Sorts `s` stably by the keys `key(x)` gives (computed at every
/// comparison).
template <class T, class F>
void sort_by_key(Slice<T> s, F&& key) {
  merge_sort(s.ptr, s.len(), detail::ByKey<F>{key});
}
/// Sorts `s` without keeping equal elements in order: a pattern-defeating
/// quicksort that never allocates, O(n log n) in the worst case (heapsort
/// takes over unbalanced partitions). A panicking comparison leaves a
/// permutation of the input.
template <class T>
void sort_unstable(Slice<T> s) {
  core::slice::sort::quicksort(s.ptr, s.len(), core::cmp::Less{});
}
/// `sort_unstable` by a predicate or three-way comparison.
template <class T, class F>
void sort_unstable_by(Slice<T> s, F&& compare) {
  core::slice::sort::quicksort(s.ptr, s.len(), detail::IsLess<F>{compare});
}
/// `sort_unstable` by the keys `key(x)` gives.
template <class T, class F>
void sort_unstable_by_key(Slice<T> s, F&& key) {
  core::slice::sort::quicksort(s.ptr, s.len(), detail::ByKey<F>{key});
}

}  // namespace tarn::alloc::slice

/// @cond
namespace tarn::alloc::vec {
template <class T>
void Vec<T>::sort() {
  slice::sort(as_mut_slice());
}
template <class T>
template <class F>
void Vec<T>::sort_by(F&& compare) {
  slice::sort_by(as_mut_slice(), compare);
}
template <class T>
template <class F>
void Vec<T>::sort_by_key(F&& key) {
  slice::sort_by_key(as_mut_slice(), key);
}
template <class T>
void Vec<T>::sort_unstable() {
  slice::sort_unstable(as_mut_slice());
}
template <class T>
template <class F>
void Vec<T>::sort_unstable_by(F&& compare) {
  slice::sort_unstable_by(as_mut_slice(), compare);
}
template <class T>
template <class F>
void Vec<T>::sort_unstable_by_key(F&& key) {
  slice::sort_unstable_by_key(as_mut_slice(), key);
}
/// @endcond
}  // namespace tarn::alloc::vec

namespace tarn {
using alloc::slice::merge_sort;
using alloc::slice::sort;
using alloc::slice::sort_by;
using alloc::slice::sort_by_key;
using alloc::slice::sort_unstable;
using alloc::slice::sort_unstable_by;
using alloc::slice::sort_unstable_by_key;
using core::slice::sort::quicksort;
}  // namespace tarn
