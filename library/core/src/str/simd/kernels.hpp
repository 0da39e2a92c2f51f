// Entry points of the vector kernels, one set per instruction-set level,
// each compiled in its own file with that level's flags. Callers choose by
// `arch::simd_level()`; nothing here may run on a lesser processor.
#pragma once

#include "tarn/core/primitive.hpp"

namespace tarn::core::str::simd {

// The length of a prefix of `p[0, n)`, a multiple of 64, in which no byte
// pair or sequence start breaks UTF-8; it can still end inside a sequence.
// It stops at the first 64-byte block that holds a fault (the fault may
// reach back up to three bytes before it) or when fewer than 64 bytes are
// left.
usize utf8_prefix_sse41(const u8* p, usize n);
usize utf8_prefix_avx2(const u8* p, usize n);
usize utf8_prefix_avx512(const u8* p, usize n);

// The candidate scan of substring search: window positions c in
// [from, last] with h[c + off1] == b1 and h[c + off2] == b2, 16, 32 or 64
// at a time, each checked against the whole needle. Every h[c + i] with
// c <= last and i < needle_len must be readable.
struct PairQuery {
  u8 b1, b2;
  usize off1, off2;
  const u8* needle;
  usize needle_len;
  // Candidates and positions seen by earlier calls: the scan stops when
  // candidates come more often than one per 32 positions.
  usize candidates, scanned;
};
struct PairResult {
  usize pos;         // the match, the position to resume at, or last + 1
  usize candidates;  // candidates checked by this call
  bool found;
};
PairResult pair_scan_sse41(const u8* h, usize from, usize last, const PairQuery& q);
PairResult pair_scan_avx2(const u8* h, usize from, usize last, const PairQuery& q);
PairResult pair_scan_avx512(const u8* h, usize from, usize last, const PairQuery& q);

// The index of the first `delim` in p[0, n), or n; sets *high when a byte
// before it (or in all of p[0, n) when there is none) is 0x80 or above, and
// leaves it alone otherwise.
usize find_noting_high_avx2(const u8* p, usize n, u8 delim, bool* high);

}  // namespace tarn::core::str::simd
