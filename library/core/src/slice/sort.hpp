// Internal: the unstable sort behind `sort_unstable`, with steps the stable sort shares.
// The unstable sort: a pattern-defeating quicksort that never allocates,
// falling back to heapsort when partitions keep coming out unbalanced. The
// predicate is a strict less-than; it may panic at any call and the
// sequence is then still a permutation of its input: an element taken out
// is held aside and written back by a guard. Shared steps (insert_head)
// serve the stable sort too.
#pragma once

#include <bit>
#include <type_traits>

#include "tarn/core/primitive.hpp"
#include "tarn/core/ptr.hpp"

namespace tarn::core::slice::sort {

template <class T>
inline void swap_elems(T* a, T* b) {
  ptr::Slot<T> tmp;
  ptr::relocate(tmp.get(), a);
  ptr::relocate(a, b);
  ptr::relocate(b, tmp.get());
}

// A value held aside; whatever happens, it ends up in `dest`.
template <class T>
struct Hole {
  ptr::Slot<T> held;
  T* dest;
  ~Hole() { ptr::relocate(dest, held.get()); }
};

// The last element moves left into its place in an otherwise sorted head.
template <class T, class F>
void insert_tail(T* v, usize len, F& is_less) {
  if (len < 2 || !is_less(v[len - 1], v[len - 2])) return;
  Hole<T> hole;
  ptr::relocate(hole.held.get(), v + len - 1);
  ptr::relocate(v + len - 1, v + len - 2);
  hole.dest = v + len - 2;
  for (usize i = len - 2; i > 0; --i) {
    if (!is_less(*hole.held.get(), v[i - 1])) break;
    ptr::relocate(v + i, v + i - 1);
    hole.dest = v + i - 1;
  }
}

// `insert_head`: the first element moves right into its place in an
// otherwise sorted tail.
template <class T, class F>
void insert_head(T* v, usize len, F& is_less) {
  if (len < 2 || !is_less(v[1], v[0])) return;
  Hole<T> hole;
  ptr::relocate(hole.held.get(), v);
  ptr::relocate(v, v + 1);
  hole.dest = v + 1;
  for (usize i = 2; i < len; ++i) {
    if (!is_less(v[i], *hole.held.get())) break;
    ptr::relocate(v + i - 1, v + i);
    hole.dest = v + i;
  }
}

template <class T, class F>
void insertion_sort(T* v, usize len, F& is_less) {
  for (usize i = 1; i < len; ++i) insert_tail(v, i + 1, is_less);
}

template <class T>
void reverse(T* v, usize len) {
  for (usize i = 0; i < len / 2; ++i) swap_elems(v + i, v + len - 1 - i);
}

// Sorts a few out-of-order pairs; true when the whole sequence is sorted.
template <class T, class F>
bool partial_insertion_sort(T* v, usize len, F& is_less) {
  constexpr usize MAX_STEPS = 5;
  constexpr usize SHORTEST_SHIFTING = 50;
  usize i = 1;
  for (usize step = 0; step < MAX_STEPS; ++step) {
    while (i < len && !is_less(v[i], v[i - 1])) ++i;
    if (i == len) return true;
    if (len < SHORTEST_SHIFTING) return false;
    swap_elems(v + i - 1, v + i);
    insert_tail(v, i, is_less);
    insert_head(v + i, len - i, is_less);
  }
  return false;
}

template <class T, class F>
void heapsort(T* v, usize len, F& is_less) {
  auto sift_down = [&](usize n, usize node) {
    for (;;) {
      usize child = 2 * node + 1;
      if (child + 1 < n && is_less(v[child], v[child + 1])) ++child;
      if (child >= n || !is_less(v[node], v[child])) break;
      swap_elems(v + node, v + child);
      node = child;
    }
  };
  for (usize i = len / 2; i-- > 0;) sift_down(len, i);
  for (usize end = len; end-- > 1;) {
    swap_elems(v, v + end);
    sift_down(end, 0);
  }
}

// Swaps three elements around the middle with xorshift draws seeded by the
// length, to break up patterns that made partitions unbalanced.
template <class T>
void break_patterns(T* v, usize len) {
  u32 random = static_cast<u32>(len);
  auto gen_u32 = [&] {
    random ^= random << 13;
    random ^= random >> 17;
    random ^= random << 5;
    return random;
  };
  auto gen_usize = [&] {
    u64 hi = gen_u32();
    return static_cast<usize>((hi << 32) | gen_u32());
  };
  usize modulus = ::std::bit_ceil(len);
  usize pos = len / 4 * 2;
  for (usize i = 0; i < 3; ++i) {
    usize other = gen_usize() & (modulus - 1);
    if (other >= len) other -= len;
    swap_elems(v + pos - 1 + i, v + other);
  }
}

struct Pivot {
  usize index;
  bool likely_sorted;
};

template <class T, class F>
Pivot choose_pivot(T* v, usize len, F& is_less) {
  constexpr usize SHORTEST_MEDIAN_OF_MEDIANS = 50;
  constexpr usize MAX_SWAPS = 4 * 3;
  usize a = len / 4 * 1, b = len / 4 * 2, c = len / 4 * 3;
  usize swaps = 0;
  auto sort2 = [&](usize& x, usize& y) {
    if (is_less(v[y], v[x])) {
      usize t = x;
      x = y;
      y = t;
      ++swaps;
    }
  };
  auto sort3 = [&](usize& x, usize& y, usize& z) {
    sort2(x, y);
    sort2(y, z);
    sort2(x, y);
  };
  if (len >= 8) {
    if (len >= SHORTEST_MEDIAN_OF_MEDIANS) {
      auto sort_adjacent = [&](usize& x) {
        usize lo = x - 1, hi = x + 1;
        sort3(lo, x, hi);
      };
      sort_adjacent(a);
      sort_adjacent(b);
      sort_adjacent(c);
    }
    sort3(a, b, c);
  }
  if (swaps < MAX_SWAPS) return {b, swaps == 0};
  reverse(v, len);
  return {len - 1 - b, true};
}

// The pivot for comparisons: a copy for plain data (kept in registers), the
// element in place otherwise (it does not move while it is compared with).
// The pivot for comparisons: a copy for small plain data (kept in
// registers), else the element in place, which does not move meanwhile.
template <class T, bool Copy = ::std::is_trivially_copyable_v<T> && sizeof(T) <= 32>
struct PivotOf {
  const T* p;
  explicit PivotOf(const T* x) : p(x) {}
  const T& operator*() const { return *p; }
};
template <class T>
struct PivotOf<T, true> {
  T copy;
  explicit PivotOf(const T* x) : copy(*x) {}
  const T& operator*() const { return copy; }
};

// Moves the elements of [v, v+len) that are not less than the pivot behind
// those that are; gives the number of the latter.
template <class T, class F>
usize partition_in_blocks(T* v, usize len, const T& pivot, F& is_less) {
  constexpr usize BLOCK = 128;
  T* l = v;
  usize block_l = BLOCK;
  u8 offsets_l[BLOCK];
  u8* start_l = offsets_l;
  u8* end_l = offsets_l;
  T* r = v + len;
  usize block_r = BLOCK;
  u8 offsets_r[BLOCK];
  u8* start_r = offsets_r;
  u8* end_r = offsets_r;

  for (;;) {
    bool is_done = static_cast<usize>(r - l) <= 2 * BLOCK;
    if (is_done) {
      usize rem = static_cast<usize>(r - l);
      if (start_l < end_l || start_r < end_r) rem -= BLOCK;
      if (start_l < end_l) {
        block_r = rem;
      } else if (start_r < end_r) {
        block_l = rem;
      } else {
        block_l = rem / 2;
        block_r = rem - block_l;
      }
    }
    if (start_l == end_l) {
      start_l = end_l = offsets_l;
      T* elem = l;
      for (usize i = 0; i < block_l; ++i) {
        *end_l = static_cast<u8>(i);
        end_l += !is_less(*elem, pivot);
        ++elem;
      }
    }
    if (start_r == end_r) {
      start_r = end_r = offsets_r;
      T* elem = r;
      for (usize i = 0; i < block_r; ++i) {
        --elem;
        *end_r = static_cast<u8>(i);
        end_r += is_less(*elem, pivot);
      }
    }
    usize count_l = static_cast<usize>(end_l - start_l), count_r = static_cast<usize>(end_r - start_r);
    usize count = count_l < count_r ? count_l : count_r;
    if (count > 0) {
      // One cyclic permutation instead of `count` swaps.
      auto left = [&] { return l + *start_l; };
      auto right = [&] { return r - *start_r - 1; };
      ptr::Slot<T> tmp;
      ptr::relocate(tmp.get(), left());
      ptr::relocate(left(), right());
      for (usize i = 1; i < count; ++i) {
        ++start_l;
        ptr::relocate(right(), left());
        ++start_r;
        ptr::relocate(left(), right());
      }
      ptr::relocate(right(), tmp.get());
      ++start_l;
      ++start_r;
    }
    if (start_l == end_l) l += block_l;
    if (start_r == end_r) r -= block_r;
    if (is_done) break;
  }

  if (start_l < end_l) {
    while (start_l < end_l) {
      --end_l;
      swap_elems(l + *end_l, r - 1);
      --r;
    }
    return static_cast<usize>(r - v);
  }
  if (start_r < end_r) {
    while (start_r < end_r) {
      --end_r;
      swap_elems(l, r - *end_r - 1);
      ++l;
    }
  }
  return static_cast<usize>(l - v);
}

struct Partitioned {
  usize mid;
  bool was_partitioned;
};

template <class T, class F>
Partitioned partition(T* v, usize len, usize pivot_idx, F& is_less) {
  swap_elems(v, v + pivot_idx);
  usize mid;
  bool was_partitioned;
  {
    PivotOf<T> pivot(v);
    T* rest = v + 1;
    usize n = len - 1;
    usize l = 0, r = n;
    while (l < r && is_less(rest[l], *pivot)) ++l;
    while (l < r && !is_less(rest[r - 1], *pivot)) --r;
    mid = l + partition_in_blocks(rest + l, r - l, *pivot, is_less);
    was_partitioned = l >= r;
  }
  swap_elems(v, v + mid);
  return {mid, was_partitioned};
}

// Puts the elements equal to the pivot (none is less) first; gives their count.
template <class T, class F>
usize partition_equal(T* v, usize len, usize pivot_idx, F& is_less) {
  swap_elems(v, v + pivot_idx);
  PivotOf<T> pivot(v);
  T* rest = v + 1;
  usize l = 0, r = len - 1;
  for (;;) {
    while (l < r && !is_less(*pivot, rest[l])) ++l;
    while (l < r && is_less(*pivot, rest[r - 1])) --r;
    if (l >= r) break;
    --r;
    swap_elems(rest + l, rest + r);
    ++l;
  }
  return l + 1;
}

template <class T, class F>
void recurse(T* v, usize len, F& is_less, const T* pred, u32 limit) {
  constexpr usize MAX_INSERTION = 20;
  bool was_balanced = true, was_partitioned = true;
  for (;;) {
    if (len <= MAX_INSERTION) {
      insertion_sort(v, len, is_less);
      return;
    }
    if (limit == 0) {
      heapsort(v, len, is_less);
      return;
    }
    if (!was_balanced) {
      break_patterns(v, len);
      --limit;
    }
    Pivot p = choose_pivot(v, len, is_less);
    if (was_balanced && was_partitioned && p.likely_sorted) {
      if (partial_insertion_sort(v, len, is_less)) return;
    }
    if (pred && !is_less(*pred, v[p.index])) {
      usize mid = partition_equal(v, len, p.index, is_less);
      v += mid;
      len -= mid;
      continue;
    }
    Partitioned part = partition(v, len, p.index, is_less);
    usize mid = part.mid;
    was_balanced = (mid < len - mid ? mid : len - mid) >= len / 8;
    was_partitioned = part.was_partitioned;
    T* pivot = v + mid;
    usize right_len = len - mid - 1;
    if (mid < right_len) {
      recurse(v, mid, is_less, pred, limit);
      v = pivot + 1;
      len = right_len;
      pred = pivot;
    } else {
      recurse(pivot + 1, right_len, is_less, pivot, limit);
      len = mid;
    }
  }
}

// `quicksort`: sorts [v, v+len) unstably under `is_less`.
template <class T, class F>
void quicksort(T* v, usize len, F&& is_less) {
  u32 limit = static_cast<u32>(64 - ::std::countl_zero(static_cast<u64>(len)));
  recurse(v, len, is_less, static_cast<const T*>(nullptr), limit);
}

}  // namespace tarn::core::slice::sort
