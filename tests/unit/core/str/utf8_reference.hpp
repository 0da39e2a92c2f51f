// A deliberately plain UTF-8 validator for tests, written from the table of
// well-formed byte sequences in the Unicode standard (Table 3-7). It reports
// the offset of the first ill-formed sequence and the length of its maximal
// subpart, or -1 for that length when the input ends inside a sequence.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ref_utf8 {

struct Outcome {
  bool ok;
  size_t valid_up_to;
  int error_len;  // 1..3, or -1 when the input was cut short
};

struct Row {
  uint8_t lo[4], hi[4];
  int len;
};

// Lead byte range first, then the allowed range of each following byte.
inline constexpr Row kTable[] = {
    {{0x00}, {0x7F}, 1},
    {{0xC2, 0x80}, {0xDF, 0xBF}, 2},
    {{0xE0, 0xA0, 0x80}, {0xE0, 0xBF, 0xBF}, 3},
    {{0xE1, 0x80, 0x80}, {0xEC, 0xBF, 0xBF}, 3},
    {{0xED, 0x80, 0x80}, {0xED, 0x9F, 0xBF}, 3},
    {{0xEE, 0x80, 0x80}, {0xEF, 0xBF, 0xBF}, 3},
    {{0xF0, 0x90, 0x80, 0x80}, {0xF0, 0xBF, 0xBF, 0xBF}, 4},
    {{0xF1, 0x80, 0x80, 0x80}, {0xF3, 0xBF, 0xBF, 0xBF}, 4},
    {{0xF4, 0x80, 0x80, 0x80}, {0xF4, 0x8F, 0xBF, 0xBF}, 4},
};

inline Outcome validate(const uint8_t* v, size_t n) {
  size_t i = 0;
  while (i < n) {
    const Row* row = nullptr;
    for (const Row& r : kTable)
      if (v[i] >= r.lo[0] && v[i] <= r.hi[0]) row = &r;
    if (!row) return {false, i, 1};
    for (int k = 1; k < row->len; ++k) {
      if (i + k >= n) return {false, i, -1};
      uint8_t b = v[i + k];
      if (b < row->lo[k] || b > row->hi[k]) return {false, i, k};
    }
    i += row->len;
  }
  return {true, n, 0};
}

}  // namespace ref_utf8
