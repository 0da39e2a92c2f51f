// Internal: the walks over the generated Unicode tables, for properties and case mapping.
// The table walks behind the generated Unicode tables (offset runs, bitsets,
// the printable singletons-and-runs test, case rows) and the compile-time
// entry points that shorten them. Internal to the library: the generated
// sources, str::to_lowercase/to_uppercase and the tests include it.
#pragma once

#include <bit>

#include "tarn/core/panicking.hpp"
#include "tarn/core/primitive.hpp"
#include "tarn/core/unicode/unicode_data.hpp"

namespace tarn::core::unicode::search {

constexpr u32 decode_prefix_sum(u32 header) { return header & 0x1FFFFF; }
constexpr usize decode_length(u32 header) { return header >> 21; }

// Out of line and on plain pointers: one copy for every property, which also
// keeps GCC from mixing up the array bounds of different tables.
TARN_NOINLINE inline bool skip_search(u32 c, const u32* short_offset_runs, usize N, const u8* offsets,
                                      usize M) {
  // Beyond the code space the shift below would wrap into region 0.
  if (c > 0x10FFFF) return false;
  // Number of regions that end at or before c: comparing shifted headers
  // drops the offset index and leaves only the region ends.
  // Branch-free, since the outcome of each step is unpredictable.
  const u32 key = c << 11;
  usize base = 0;
  for (usize n = N; n > 1;) {
    const usize half = n / 2;
    base = static_cast<u32>(short_offset_runs[base + half] << 11) <= key ? base + half : base;
    n -= half;
  }
  const usize k = base + (static_cast<u32>(short_offset_runs[base] << 11) <= key ? 1 : 0);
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

// Entry points into an offset-run table for each 256-block of the BMP: the
// run covering the block's first code point (its index, start and the end
// index of its region), so the scan resumes there; blocks wholly inside one
// run answer at once. Derived from the tables at compile time, so the
// answers are the tables' own; the rest of the code space uses skip_search.
enum : u8 {
  RUN_SCAN = 0,   // scan from the entry point
  RUN_NONE = 1,   // no member in the block
  RUN_ALL = 2,    // the whole block is members
  RUN_SPLIT = 3,  // a region ends inside the block: full search
};

struct RunBlock {
  u16 index;
  u16 region_end;
  u16 run_start;
  u8 kind;
};

struct RunBlocks {
  RunBlock block[256];
};

template <usize N, usize M>
consteval RunBlocks make_run_blocks(const u32 (&short_offset_runs)[N], const u8 (&offsets)[M]) {
  RunBlocks out{};
  u8 seen[256] = {};  // bit 0: has non-members, bit 1: has members
  u32 next_block = 0;
  bool split[256] = {};
  for (usize k = 0; k < N; ++k) {
    const usize s = decode_length(short_offset_runs[k]);
    const usize e = k + 1 < N ? decode_length(short_offset_runs[k + 1]) : M;
    const u32 region_end = decode_prefix_sum(short_offset_runs[k]);
    u32 pos = k ? decode_prefix_sum(short_offset_runs[k - 1]) : 0;
    for (usize idx = s; idx < e; ++idx) {
      const u32 end = idx + 1 == e ? region_end : pos + offsets[idx];
      while (next_block < 256 && (next_block << 8) < end) {
        out.block[next_block] = {static_cast<u16>(idx), static_cast<u16>(e), static_cast<u16>(pos), RUN_SCAN};
        ++next_block;
      }
      for (u32 b = pos >> 8; pos < end && b <= (end - 1) >> 8 && b < 256; ++b)
        seen[b] |= (idx & 1) ? 2 : 1;
      pos = end;
    }
    // An entry point is only good up to its region's end.
    if ((region_end & 0xFF) != 0 && region_end < 0x10000) split[region_end >> 8] = true;
  }
  for (usize b = 0; b < 256; ++b)
    out.block[b].kind = split[b] ? RUN_SPLIT : seen[b] == 1 ? RUN_NONE : seen[b] == 2 ? RUN_ALL : RUN_SCAN;
  return out;
}

template <usize N, usize M>
inline bool skip_search(u32 c, const u32 (&short_offset_runs)[N], const u8 (&offsets)[M]) {
  return skip_search(c, short_offset_runs, N, offsets, M);
}

TARN_NOINLINE inline bool skip_search_fast(u32 c, const RunBlocks& blocks, const u32* short_offset_runs,
                                           usize N, const u8* offsets, usize M) {
  if (c >= 0x10000) return skip_search(c, short_offset_runs, N, offsets, M);
  const RunBlock& b = blocks.block[c >> 8];
  if (b.kind == RUN_SPLIT) return skip_search(c, short_offset_runs, N, offsets, M);
  if (b.kind != RUN_SCAN) return b.kind == RUN_ALL;
  usize s = b.index;
  const u32 total = c - b.run_start;
  u32 sum = 0;
  for (usize n = b.region_end - s - 1; n > 0; --n) {
    sum += offsets[s];
    if (sum > total) break;
    ++s;
  }
  return (s & 1) != 0;
}

template <usize N, usize M>
inline bool skip_search_fast(u32 c, const RunBlocks& blocks, const u32 (&short_offset_runs)[N],
                             const u8 (&offsets)[M]) {
  return skip_search_fast(c, blocks, short_offset_runs, N, offsets, M);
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

// Per 256-block entry points into one plane's printable tables: where the
// block's singletons start, and the run (index, start, printable flag) that
// covers the block's first code point, so the walk resumes there instead of
// at U+0000. Blocks that are wholly printable (most of CJK) or wholly not
// (private use) answer at once. Derived from the tables at compile time, so
// the answers are the tables' own.
enum : u8 { BLOCK_MIXED = 0, BLOCK_PRINTABLE = 1, BLOCK_UNPRINTABLE = 2 };

struct PrintableBlock {
  u16 run_index;
  u16 run_start;
  u16 lows_start;
  u8 lows_count;
  u8 kind : 2;
  u8 run_printable : 1;
};

struct PrintableBlocks {
  PrintableBlock block[256];
};

template <usize G, usize L, usize R>
consteval PrintableBlocks make_printable_blocks(const u8 (&groups)[G][2], const u8 (&)[L],
                                                const u8 (&runs)[R]) {
  PrintableBlocks out{};
  u8 seen[256] = {};  // bit 0: has printable, bit 1: has unprintable
  usize lows = 0;
  for (usize g = 0; g < G; ++g) {
    PrintableBlock& b = out.block[groups[g][0]];
    if (b.lows_count == 0) b.lows_start = static_cast<u16>(lows);
    b.lows_count = static_cast<u8>(b.lows_count + groups[g][1]);
    if (groups[g][1] != 0) seen[groups[g][0]] |= 2;
    lows += groups[g][1];
  }
  u32 pos = 0;
  bool printable = true;
  usize i = 0;
  u32 next_block = 0;
  auto cover = [&](u32 end, usize index) {  // the run [pos, end) starting at `index`
    while (next_block < 256 && (next_block << 8) < end) {
      out.block[next_block].run_index = static_cast<u16>(index);
      out.block[next_block].run_start = static_cast<u16>(pos);
      out.block[next_block].run_printable = printable;
      ++next_block;
    }
    if (pos < end)
      for (u32 b = pos >> 8; b <= (end - 1) >> 8; ++b) seen[b] |= printable ? 1 : 2;
  };
  while (i < R) {
    const usize index = i;
    u32 len = runs[i++];
    if (len & 0x80) len = ((len & 0x7F) << 8) | runs[i++];
    cover(pos + len, index);
    pos += len;
    printable = !printable;
  }
  cover(0x10000, R);
  for (usize b = 0; b < 256; ++b)
    out.block[b].kind = seen[b] == 1 ? BLOCK_PRINTABLE : seen[b] == 2 ? BLOCK_UNPRINTABLE : BLOCK_MIXED;
  return out;
}

// check_printable, entered at the block of x.
template <usize G, usize L, usize R>
inline bool check_printable_fast(u16 x, const PrintableBlocks& blocks, const u8 (&)[G][2],
                                 const u8 (&lows)[L], const u8 (&runs)[R]) {
  const PrintableBlock& b = blocks.block[x >> 8];
  if (b.kind != BLOCK_MIXED) return b.kind == BLOCK_PRINTABLE;
  const u8 lower = static_cast<u8>(x);
  for (usize i = b.lows_start, end = b.lows_start + b.lows_count; i < end; ++i)
    if (lows[i] == lower) return false;
  i32 rest = static_cast<i32>(x) - b.run_start;
  bool printable = b.run_printable;
  for (usize i = b.run_index; i < R;) {
    u8 byte = runs[i++];
    i32 len = byte;
    if (byte & 0x80) {
      if (i == R) core::panicking::panic("called `Option::unwrap()` on a `None` value");
      len = ((byte & 0x7F) << 8) | runs[i++];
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

// The 256-blocks of the BMP that hold any row of a case table; characters
// of the other blocks map to themselves.
struct CasedBlocks {
  u64 bits[4];
  constexpr bool has(u32 block) const { return (bits[block >> 6] >> (block & 63)) & 1; }
};

template <usize N>
consteval CasedBlocks make_cased_blocks(const Char (&table)[N][4]) {
  CasedBlocks out{};
  for (usize row = 0; row < N; ++row) {
    const u32 b = static_cast<u32>(table[row][0]) >> 8;
    if (b < 256) out.bits[b >> 6] |= u64{1} << (b & 63);
  }
  return out;
}

// For str::to_lowercase/to_uppercase, which map two- and three-byte
// characters inline.
extern const DirectCases LOWER_DIRECT;
extern const DirectCases UPPER_DIRECT;
extern const CasedBlocks LOWER_BLOCKS;
extern const CasedBlocks UPPER_BLOCKS;

}  // namespace tarn::core::unicode::search
