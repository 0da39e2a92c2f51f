// UTF-8 well-formedness: the byte classification table, the validator behind
// `from_utf8`, and decoding of text already known to be valid.
#pragma once

#include "tarn/core/arch/x86.hpp"
#include "tarn/core/primitive.hpp"
#include "tarn/core/result.hpp"
#include "tarn/core/slice/mod.hpp"
#include "tarn/core/str/error.hpp"

namespace tarn::core::str {

// Width of the sequence a byte starts; 0 for bytes that cannot start one
// (continuation bytes, the overlong leads 0xC0 0xC1, and 0xF5 and up).
TARN_EXPORT extern const u8 UTF8_CHAR_WIDTH[256];

inline usize utf8_char_width(u8 b) { return UTF8_CHAR_WIDTH[b]; }
constexpr bool utf8_is_cont_byte(u8 b) { return (b & 0xC0) == 0x80; }

// Ok when `v` is well-formed UTF-8, else where and how it is not.
TARN_EXPORT Result<Unit, Utf8Error> run_utf8_validation(Bytes v);

// The same at a given vector level (Scalar: no vector check at all), for
// tests that hold every path to the same answers. The level must be one the
// processor supports (`arch::simd_level()` or below).
TARN_EXPORT Result<Unit, Utf8Error> run_utf8_validation_at(arch::SimdLevel level, Bytes v);
// The prefix the vector check alone clears at that level (not Scalar).
TARN_EXPORT usize utf8_vector_prefix(arch::SimdLevel level, Bytes v);

// The index of the first `delim` in `v` (or its length), in the same pass
// noting in *non_ascii whether any byte before it is outside ASCII (set,
// never cleared): text that is all ASCII needs no further UTF-8 check.
TARN_EXPORT usize find_noting_non_ascii(Bytes v, u8 delim, bool* non_ascii);
// The same at a given level (Scalar: memchr and a byte loop), for tests.
TARN_EXPORT usize find_noting_non_ascii_at(arch::SimdLevel level, Bytes v, u8 delim, bool* non_ascii);

// Decodes the character starting at `p` (valid UTF-8, `p < end`) and
// advances `p` past it.
inline Char next_code_point(const u8*& p) {
  u32 x = *p++;
  if (x < 0x80) return static_cast<Char>(x);
  u32 y = *p++ & 0x3F;
  if (x < 0xE0) return static_cast<Char>(((x & 0x1F) << 6) | y);
  u32 z = *p++ & 0x3F;
  if (x < 0xF0) return static_cast<Char>(((x & 0x0F) << 12) | (y << 6) | z);
  u32 w = *p++ & 0x3F;
  return static_cast<Char>(((x & 0x07) << 18) | (y << 12) | (z << 6) | w);
}

// Decodes the character ending at `p` (valid UTF-8, `p > start`) and moves
// `p` back to its first byte.
inline Char next_code_point_reverse(const u8*& p) {
  const u8* q = p - 1;
  while (utf8_is_cont_byte(*q)) --q;
  const u8* r = q;
  Char c = next_code_point(r);
  p = q;
  return c;
}

}  // namespace tarn::core::str
