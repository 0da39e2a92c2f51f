// Character methods that need no Unicode tables: digit values, encoded
// lengths and encodings.
#pragma once

#include "core/src/option.hpp"
#include "core/src/panic.hpp"
#include "core/src/primitive.hpp"

namespace tarn::core::char_ {

[[noreturn]] TARN_EXPORT TARN_COLD void to_digit_radix_too_high(const Location& loc);

inline Option<u32> to_digit(Char c, u32 radix, const Location& loc = Location::caller()) {
  if (radix > 36) to_digit_radix_too_high(loc);
  u32 v = static_cast<u32>(c);
  u32 digit = v - '0';  // wraps for code points below '0'
  if (radix > 10) {
    if (digit < 10) {
    } else if (v >= 'a' && v <= 'z') {
      digit = v - 'a' + 10;
    } else if (v >= 'A' && v <= 'Z') {
      digit = v - 'A' + 10;
    } else {
      return None;
    }
  }
  if (digit < radix) return Some(digit);
  return None;
}

constexpr usize len_utf8(Char c) {
  u32 v = static_cast<u32>(c);
  return v < 0x80 ? 1 : v < 0x800 ? 2 : v < 0x10000 ? 3 : 4;
}
constexpr usize len_utf16(Char c) { return static_cast<u32>(c) < 0x10000 ? 1 : 2; }

// Writes the UTF-8 form of the scalar value `c` to `out` (room for 4) and
// returns its length.
constexpr usize encode_utf8_raw(Char c, u8* out) {
  u32 v = static_cast<u32>(c);
  if (v < 0x80) {
    out[0] = static_cast<u8>(v);
    return 1;
  }
  if (v < 0x800) {
    out[0] = static_cast<u8>(0xC0 | (v >> 6));
    out[1] = static_cast<u8>(0x80 | (v & 0x3F));
    return 2;
  }
  if (v < 0x10000) {
    out[0] = static_cast<u8>(0xE0 | (v >> 12));
    out[1] = static_cast<u8>(0x80 | ((v >> 6) & 0x3F));
    out[2] = static_cast<u8>(0x80 | (v & 0x3F));
    return 3;
  }
  out[0] = static_cast<u8>(0xF0 | (v >> 18));
  out[1] = static_cast<u8>(0x80 | ((v >> 12) & 0x3F));
  out[2] = static_cast<u8>(0x80 | ((v >> 6) & 0x3F));
  out[3] = static_cast<u8>(0x80 | (v & 0x3F));
  return 4;
}

// The UTF-16 form of `c` in `out` (room for 2); returns its length.
constexpr usize encode_utf16_raw(Char c, u16* out) {
  u32 v = static_cast<u32>(c);
  if (v < 0x10000) {
    out[0] = static_cast<u16>(v);
    return 1;
  }
  v -= 0x10000;
  out[0] = static_cast<u16>(0xD800 | (v >> 10));
  out[1] = static_cast<u16>(0xDC00 | (v & 0x3FF));
  return 2;
}

}  // namespace tarn::core::char_
