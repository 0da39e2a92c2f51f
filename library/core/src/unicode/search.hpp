// The three table walks behind the generated Unicode tables: offset runs,
// bitsets and the printable singletons-and-runs test. Internal to
// core::unicode; only the generated sources include it.
#pragma once

#include <bit>

#include "core/src/panicking.hpp"
#include "core/src/primitive.hpp"
#include "core/src/unicode/unicode_data.hpp"

namespace tarn::core::unicode::search {

constexpr u32 decode_prefix_sum(u32 header) { return header & 0x1FFFFF; }
constexpr usize decode_length(u32 header) { return header >> 21; }

template <usize N, usize M>
inline bool skip_search(u32 c, const u32 (&short_offset_runs)[N], const u8 (&offsets)[M]) {
  // Beyond the code space the shift below would wrap into region 0.
  if (c > 0x10FFFF) return false;
  // Number of regions that end at or before c: comparing shifted headers
  // drops the offset index and leaves only the region ends.
  const u32 key = c << 11;
  usize lo = 0, hi = N;
  while (lo < hi) {
    usize mid = lo + (hi - lo) / 2;
    if (static_cast<u32>(short_offset_runs[mid] << 11) <= key)
      lo = mid + 1;
    else
      hi = mid;
  }
  const usize k = lo;
  if (k == N) return false;
  usize s = decode_length(short_offset_runs[k]);
  const usize e = k + 1 < N ? decode_length(short_offset_runs[k + 1]) : M;
  const u32 start = k ? decode_prefix_sum(short_offset_runs[k - 1]) : 0;
  const u32 total = c - start;
  u32 sum = 0;
  // The region's last run is open-ended, so its length is never read.
  for (usize n = e - s - 1; n > 0; --n) {
    sum += offsets[s];
    if (sum > total) break;
    ++s;
  }
  return (s & 1) != 0;
}

template <usize A, usize B, usize C, usize D>
inline bool bitset_search(u32 c, const u8 (&chunks_map)[A], const u8 (&index_chunks)[B][16],
                          const u64 (&canonical)[C], const u8 (&mapping)[D][2]) {
  const u32 chunk = c >> 10;
  if (chunk >= A) return false;
  const u8 row = chunks_map[chunk];
  const usize i = index_chunks[row][(c >> 6) & 15];
  u64 word;
  if (i < C) {
    word = canonical[i];
  } else {
    const u8* m = mapping[i - C];
    word = canonical[m[0]];
    const u8 t = m[1];
    if (t & 0x40) word = ~word;
    const unsigned q = t & 63;
    word = (t & 0x80) ? word >> q : ::std::rotl(word, static_cast<int>(q));
  }
  return (word >> (c & 63)) & 1;
}

template <usize G, usize L, usize R>
inline bool check_printable(u16 x, const u8 (&groups)[G][2], const u8 (&lows)[L], const u8 (&runs)[R]) {
  const u8 upper = static_cast<u8>(x >> 8);
  const u8 lower = static_cast<u8>(x);
  usize start = 0;
  for (usize g = 0; g < G; ++g) {
    const usize end = start + groups[g][1];
    if (groups[g][0] == upper) {
      for (usize i = start; i < end; ++i)
        if (lows[i] == lower) return false;
    } else if (groups[g][0] > upper) {
      break;
    }
    start = end;
  }
  i32 rest = x;
  bool printable = true;
  for (usize i = 0; i < R;) {
    u8 b = runs[i++];
    i32 len = b;
    if (b & 0x80) {
      if (i == R) core::panicking::panic("called `Option::unwrap()` on a `None` value");
      len = ((b & 0x7F) << 8) | runs[i++];
    }
    rest -= len;
    if (rest < 0) break;
    printable = !printable;
  }
  return printable;
}

// Speeds up the case tables without changing a result. Characters below
// U+0800 (the two-byte scripts, where most cased text lives) read their
// mapping directly: a one-character result is stored as is, a longer one as
// MULTI | row. The others binary-search only the rows of their 256-block.
// Both are derived from the table at compile time, so they cannot disagree
// with it.
inline constexpr u32 DIRECT_LIMIT = 0x800;

struct DirectCases {
  static constexpr u32 MULTI = 0x80000000;
  u32 entry[DIRECT_LIMIT];
};

template <usize BLOCKS>
struct BlockIndex {
  u16 start[BLOCKS + 1];  // rows of block b: [start[b], start[b + 1])
};

template <usize N>
constexpr usize case_blocks(const Char (&table)[N][4]) {
  return (static_cast<u32>(table[N - 1][0]) >> 8) + 1;
}

template <usize N>
consteval DirectCases make_direct_cases(const Char (&table)[N][4]) {
  DirectCases d{};
  for (u32 c = 0; c < DIRECT_LIMIT; ++c) d.entry[c] = c;
  for (usize row = 0; row < N && table[row][0] < DIRECT_LIMIT; ++row) {
    const u32 key = static_cast<u32>(table[row][0]);
    d.entry[key] = table[row][2] != 0 ? DirectCases::MULTI | static_cast<u32>(row)
                                      : static_cast<u32>(table[row][1]);
  }
  return d;
}

template <usize N, usize BLOCKS>
consteval BlockIndex<BLOCKS> make_block_index(const Char (&table)[N][4]) {
  static_assert(N < 0xFFFF);
  BlockIndex<BLOCKS> ix{};
  usize row = 0;
  for (usize b = 0; b <= BLOCKS; ++b) {
    ix.start[b] = static_cast<u16>(row);
    while (row < N && (static_cast<u32>(table[row][0]) >> 8) == b) ++row;
  }
  return ix;
}

template <usize N, usize BLOCKS>
inline unicode_data::ThreeChars case_lookup(Char c, const Char (&table)[N][4], const DirectCases& direct,
                                            const BlockIndex<BLOCKS>& blocks) {
  const u32 x = static_cast<u32>(c);
  if (x < DIRECT_LIMIT) {
    const u32 e = direct.entry[x];
    if (!(e & DirectCases::MULTI)) return {{static_cast<Char>(e), 0, 0}};
    const Char* row = table[e & ~DirectCases::MULTI];
    return {{row[1], row[2], row[3]}};
  }
  const u32 b = x >> 8;
  if (b >= BLOCKS) return {{c, 0, 0}};
  usize lo = blocks.start[b], hi = blocks.start[b + 1];
  const usize end = hi;
  while (lo < hi) {
    usize mid = lo + (hi - lo) / 2;
    if (table[mid][0] < c)
      lo = mid + 1;
    else
      hi = mid;
  }
  if (lo < end && table[lo][0] == c) return {{table[lo][1], table[lo][2], table[lo][3]}};
  return {{c, 0, 0}};
}

// For str::to_lowercase/to_uppercase, which map two-byte characters inline.
extern const DirectCases LOWER_DIRECT;
extern const DirectCases UPPER_DIRECT;

}  // namespace tarn::core::unicode::search
