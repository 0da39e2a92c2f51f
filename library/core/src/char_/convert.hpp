// Integers and text to characters, and the errors of those conversions.
#pragma once

#include "tarn/core/fmt/engine.hpp"
#include "tarn/core/option.hpp"
#include "tarn/core/result.hpp"
#include "tarn/core/str/validations.hpp"

namespace tarn::core::char_ {

// A 32-bit value that is not a Unicode scalar value.
struct CharTryFromError {
  Unit _0{};
  static Str message() { return "converted integer out of range for `char`"; }
  static Str description() { return message(); }
  TARN_EXPORT fmt::Result fmt_display(fmt::Formatter& f) const;
  TARN_EXPORT fmt::Result fmt_debug(fmt::Formatter& f) const;
  friend bool operator==(CharTryFromError, CharTryFromError) { return true; }
};

enum class CharErrorKind : u8 { EmptyString = 0, TooManyChars = 1 };

struct ParseCharError {
  CharErrorKind kind;
  Str message() const {
    return kind == CharErrorKind::EmptyString ? Str("cannot parse char from empty string")
                                              : Str("too many characters in string");
  }
  Str description() const { return message(); }
  TARN_EXPORT fmt::Result fmt_display(fmt::Formatter& f) const;
  TARN_EXPORT fmt::Result fmt_debug(fmt::Formatter& f) const;
  friend bool operator==(ParseCharError a, ParseCharError b) { return a.kind == b.kind; }
};

constexpr bool is_scalar_value(u32 v) { return v < 0xD800 || (v > 0xDFFF && v <= 0x10FFFF); }

inline Option<Char> from_u32(u32 v) {
  if (is_scalar_value(v)) return Some(static_cast<Char>(v));
  return None;
}

inline Result<Char, CharTryFromError> try_from_u32(u32 v) {
  if (is_scalar_value(v)) return Ok(static_cast<Char>(v));
  return Err(CharTryFromError{});
}

// A text of exactly one character.
inline Result<Char, ParseCharError> from_str(Str s) {
  if (s.is_empty()) return Err(ParseCharError{CharErrorKind::EmptyString});
  const u8* p = s.as_ptr();
  Char c = str::next_code_point(p);
  if (p != s.as_ptr() + s.len()) return Err(ParseCharError{CharErrorKind::TooManyChars});
  return Ok(c);
}

}  // namespace tarn::core::char_

namespace tarn::core::fmt {
template <>
struct Debug<char_::CharErrorKind> {
  TARN_EXPORT static Result fmt(const char_::CharErrorKind& k, Formatter& f);
};
}  // namespace tarn::core::fmt
