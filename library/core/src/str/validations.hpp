// UTF-8 well-formedness: the byte classification table, the validator behind
// `from_utf8`, and decoding of text already known to be valid.
#pragma once

#include "tarn/core/arch/x86.hpp"
#include "tarn/core/primitive.hpp"
#include "tarn/core/result.hpp"
#include "tarn/core/slice/mod.hpp"
#include "tarn/core/str/error.hpp"

namespace tarn::core::str {

/// Width of the sequence a byte starts, 1 to 4; 0 for bytes that cannot
/// start one (continuation bytes, the overlong leads 0xC0 0xC1, and 0xF5 and
/// up).
TARN_EXPORT extern const u8 UTF8_CHAR_WIDTH[256];

/// The width of the sequence `b` starts (`UTF8_CHAR_WIDTH[b]`): 1 to 4, or
/// 0 when `b` cannot start one.
inline usize utf8_char_width(u8 b) { return UTF8_CHAR_WIDTH[b]; }
/// Whether `b` is a continuation byte (0x80 to 0xBF).
constexpr bool utf8_is_cont_byte(u8 b) { return (b & 0xC0) == 0x80; }

/// Ok when `v` is well-formed UTF-8, else the `Utf8Error` that says where
/// and how it is not; `str::from_utf8` is the usual entry. Linear time,
/// with vector instructions where the processor has them.
/// @snippet text.cpp validate
TARN_EXPORT Result<Unit, Utf8Error> run_utf8_validation(Bytes v);

/// @cond
// The same at a given vector level (Scalar: no vector check at all), for
// tests that hold every path to the same answers. The level must be one the
// processor supports (`arch::simd_level()` or below).
TARN_EXPORT Result<Unit, Utf8Error> run_utf8_validation_at(arch::SimdLevel level, Bytes v);
// The prefix the vector check alone clears at that level (not Scalar).
TARN_EXPORT usize utf8_vector_prefix(arch::SimdLevel level, Bytes v);
/// @endcond

/// The index of the first `delim` in `v` (or its length), in the same pass
/// setting `*non_ascii` when any byte before it is outside ASCII (never
/// clearing it): text that is all ASCII needs no further UTF-8 check.
/// Linear time.
TARN_EXPORT usize find_noting_non_ascii(Bytes v, u8 delim, bool* non_ascii);
/// @cond
// The same at a given level (Scalar: memchr and a byte loop), for tests.
TARN_EXPORT usize find_noting_non_ascii_at(arch::SimdLevel level, Bytes v, u8 delim, bool* non_ascii);
/// @endcond

/// Decodes the character starting at `p` (valid UTF-8, `p < end`; not
/// checked) and advances `p` past it.
/// @code
/// const tarn::u8* p = text.as_ptr();
/// tarn::Char c = tarn::core::str::next_code_point(p);  // p is at the next character
/// @endcode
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

/// Decodes the character ending at `p` (valid UTF-8, `p > start`; not
/// checked) and moves `p` back to its first byte.
inline Char next_code_point_reverse(const u8*& p) {
  const u8* q = p - 1;
  while (utf8_is_cont_byte(*q)) --q;
  const u8* r = q;
  Char c = next_code_point(r);
  p = q;
  return c;
}

}  // namespace tarn::core::str
