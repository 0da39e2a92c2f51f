// Character methods: digit values, encoded lengths and encodings, and the
// property predicates (`char_::is_alphabetic(c)`, ...) over the Unicode
// lookups, with the ASCII ones.
#pragma once

#include "tarn/core/option.hpp"
#include "tarn/core/panic.hpp"
#include "tarn/core/primitive.hpp"
#include "tarn/core/unicode/unicode_data.hpp"

namespace tarn::core::char_ {

/// Panics "to_digit: radix is too high (maximum 36)" at `loc`.
[[noreturn]] TARN_EXPORT TARN_COLD void to_digit_radix_too_high(const Location& loc);

/// The value of `c` as a digit in `radix` ('0' to '9', then 'a' to 'z' in
/// either case), or None. Panics "to_digit: radix is too high (maximum 36)"
/// at the caller's line for a radix above 36.
/// @code
/// tarn::char_::to_digit(U'f', 16);  // Some(15)
/// tarn::char_::to_digit(U'8', 8);   // None
/// @endcode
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

/// The bytes of `c` in UTF-8: 1 to 4.
constexpr usize len_utf8(Char c) {
  u32 v = static_cast<u32>(c);
  return v < 0x80 ? 1 : v < 0x800 ? 2 : v < 0x10000 ? 3 : 4;
}
/// The 16-bit units of `c` in UTF-16: 1 or 2.
constexpr usize len_utf16(Char c) { return static_cast<u32>(c) < 0x10000 ? 1 : 2; }

/// Writes the UTF-8 form of the scalar value `c` to `out` (room for 4) and
/// returns its length.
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

/// Writes the UTF-16 form of `c` to `out` (room for 2) and returns its
/// length.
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

/// Whether `c` has the Unicode Alphabetic property (ASCII letters without a
/// table lookup).
inline bool is_alphabetic(Char c) {
  if (c < 0x80) return (c | 0x20) >= 'a' && (c | 0x20) <= 'z';
  return unicode::unicode_data::alphabetic::lookup(c);
}
/// Whether `c` is numeric (general category Nd, Nl or No).
inline bool is_numeric(Char c) {
  if (c < 0x80) return c >= '0' && c <= '9';
  return unicode::unicode_data::n::lookup(c);
}
/// Alphabetic or numeric.
inline bool is_alphanumeric(Char c) { return is_alphabetic(c) || is_numeric(c); }
/// Whether `c` has the Unicode White_Space property.
inline bool is_whitespace(Char c) {
  if (c < 0x80) return c == ' ' || (c >= 0x09 && c <= 0x0D);
  return unicode::unicode_data::white_space::lookup(c);
}
/// Whether `c` has the Unicode Lowercase property.
inline bool is_lowercase(Char c) {
  if (c < 0x80) return c >= 'a' && c <= 'z';
  return unicode::unicode_data::lowercase::lookup(c);
}
/// Whether `c` has the Unicode Uppercase property.
inline bool is_uppercase(Char c) {
  if (c < 0x80) return c >= 'A' && c <= 'Z';
  return unicode::unicode_data::uppercase::lookup(c);
}
/// Whether `c` is a control character (general category Cc).
inline bool is_control(Char c) { return unicode::unicode_data::cc::lookup(c); }

/// Below U+0080. The ASCII classes below hold no other character.
constexpr bool is_ascii(Char c) { return c < 0x80; }
/// 'A' to 'Z'.
constexpr bool is_ascii_uppercase(Char c) { return c >= 'A' && c <= 'Z'; }
/// 'a' to 'z'.
constexpr bool is_ascii_lowercase(Char c) { return c >= 'a' && c <= 'z'; }
/// An ASCII letter.
constexpr bool is_ascii_alphabetic(Char c) { return is_ascii_uppercase(c) || is_ascii_lowercase(c); }
/// '0' to '9'.
constexpr bool is_ascii_digit(Char c) { return c >= '0' && c <= '9'; }
/// An ASCII letter or digit.
constexpr bool is_ascii_alphanumeric(Char c) { return is_ascii_alphabetic(c) || is_ascii_digit(c); }
/// '0' to '9', 'a' to 'f' or 'A' to 'F'.
constexpr bool is_ascii_hexdigit(Char c) {
  return is_ascii_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
/// '!' to '~': printable and not a space.
constexpr bool is_ascii_graphic(Char c) { return c >= '!' && c <= '~'; }
/// Graphic and not alphanumeric.
constexpr bool is_ascii_punctuation(Char c) { return is_ascii_graphic(c) && !is_ascii_alphanumeric(c); }
/// Space, tab, line feed, form feed and carriage return (not vertical tab).
constexpr bool is_ascii_whitespace(Char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\x0C' || c == '\r';
}
/// Below U+0020, or U+007F.
constexpr bool is_ascii_control(Char c) { return c < 0x20 || c == 0x7F; }

}  // namespace tarn::core::char_
