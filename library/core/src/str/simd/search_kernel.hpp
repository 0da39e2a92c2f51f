// The two-byte candidate scan ahead of Two-Way, written once over a vector
// type V: compare two needle bytes at their offsets across a vector's worth
// of window positions, and report the first position where both hold.
//
// Include only from the per-level files, after defining V in an anonymous
// namespace: every instantiation must stay local to its file.
#pragma once

#include "tarn/core/primitive.hpp"
#include "tarn/core/str/simd/kernels.hpp"

namespace tarn::core::str::simd::detail {

// Candidates denser than this (one per DENSE positions, after at least
// DENSE_MIN of them) make the filter cost more than it saves.
inline constexpr usize DENSE = 32;
inline constexpr usize DENSE_MIN = 16;

inline bool too_dense(usize candidates, usize scanned) {
  return candidates >= DENSE_MIN && scanned < candidates * DENSE;
}

template <class V>
PairResult pair_scan(const u8* h, usize from, usize last, const PairQuery& q) {
  using T = typename V::T;
  constexpr usize W = sizeof(T);
  const T v1 = V::splat(q.b1), v2 = V::splat(q.b2);
  const u8* p1 = h + q.off1;
  const u8* p2 = h + q.off2;
  usize found = 0;
  usize p = from;
  auto verify = [&](usize c) { return __builtin_memcmp(h + c, q.needle, q.needle_len) == 0; };
  while (p <= last && last - p >= W - 1) {
    u64 m = V::eq_mask(V::load(p1 + p), v1) & V::eq_mask(V::load(p2 + p), v2);
    if (m) [[unlikely]] {
      do {
        usize c = p + usize(__builtin_ctzll(m));
        ++found;
        if (verify(c)) return {c, found, true};
        m &= m - 1;
      } while (m);
      if (too_dense(q.candidates + found, q.scanned + (p + W - from))) return {p + W, found, false};
    }
    p += W;
  }
  for (; p <= last; ++p) {
    if (p1[p] == q.b1 && p2[p] == q.b2) {
      ++found;
      if (verify(p)) return {p, found, true};
    }
  }
  return {last + 1, found, false};
}

}  // namespace tarn::core::str::simd::detail
