// Integers and text to characters, and the errors of those conversions.
#pragma once

#include "tarn/core/fmt/engine.hpp"
#include "tarn/core/option.hpp"
#include "tarn/core/result.hpp"
#include "tarn/core/str/validations.hpp"

namespace tarn::core::char_ {

/// The error of `try_from_u32`: the value is not a Unicode scalar value.
/// Displays as "converted integer out of range for `char`"; Debug
/// "CharTryFromError(())".
struct CharTryFromError {
  /// Nothing: every `CharTryFromError` is the same.
  Unit _0{};
  /// "converted integer out of range for `char`".
  static Str message() { return "converted integer out of range for `char`"; }
  /// The same text as `message()`.
  static Str description() { return message(); }
  TARN_EXPORT fmt::Result fmt_display(fmt::Formatter& f) const;
  TARN_EXPORT fmt::Result fmt_debug(fmt::Formatter& f) const;
  /// Always equal.
  friend bool operator==(CharTryFromError, CharTryFromError) { return true; }
};

/// Why a text is not one character. Debug "EmptyString" or "TooManyChars".
enum class CharErrorKind : u8 {
  EmptyString = 0,  ///< The text is empty.
  TooManyChars = 1  ///< The text has more than one character.
};

/// The error of `from_str` and `str::parse<Char>`. Displays as "cannot parse
/// char from empty string" or "too many characters in string"; Debug
/// "ParseCharError { kind: EmptyString }".
struct ParseCharError {
  /// Which of the two.
  CharErrorKind kind;
  /// The Display text of the kind.
  Str message() const {
    return kind == CharErrorKind::EmptyString ? Str("cannot parse char from empty string")
                                              : Str("too many characters in string");
  }
  /// The same text as `message()`.
  Str description() const { return message(); }
  TARN_EXPORT fmt::Result fmt_display(fmt::Formatter& f) const;
  TARN_EXPORT fmt::Result fmt_debug(fmt::Formatter& f) const;
  /// Same kind.
  friend bool operator==(ParseCharError a, ParseCharError b) { return a.kind == b.kind; }
};

/// Whether `v` is a Unicode scalar value: at most 0x10FFFF and not a
/// surrogate (0xD800 to 0xDFFF).
constexpr bool is_scalar_value(u32 v) { return v < 0xD800 || (v > 0xDFFF && v <= 0x10FFFF); }

/// `v` as a character, or None when it is not a Unicode scalar value.
/// @snippet text.cpp char
inline Option<Char> from_u32(u32 v) {
  if (is_scalar_value(v)) return Some(static_cast<Char>(v));
  return None;
}

/// `v` as a character, or `CharTryFromError` when it is not a Unicode
/// scalar value.
inline Result<Char, CharTryFromError> try_from_u32(u32 v) {
  if (is_scalar_value(v)) return Ok(static_cast<Char>(v));
  return Err(CharTryFromError{});
}

/// The one character of `s`: `ParseCharError` with `EmptyString` for an
/// empty text, `TooManyChars` for a longer one. `str::parse<Char>` calls it.
inline Result<Char, ParseCharError> from_str(Str s) {
  // Must come before decoding, which would otherwise read a byte that an empty text does not have.
  if (s.is_empty()) return Err(ParseCharError{CharErrorKind::EmptyString});
  const u8* p = s.as_ptr();
  Char c = str::next_code_point(p);
  // Decoding moved p past the first character, so p has to be at the end now. A two-byte character
  // of length 2 passes; "ab" leaves p at 1 of 2 and is refused.
  if (p != s.as_ptr() + s.len()) return Err(ParseCharError{CharErrorKind::TooManyChars});
  return Ok(c);
}

}  // namespace tarn::core::char_

/// @cond
namespace tarn::core::fmt {
// Lets the debug form of ParseCharError print its kind as a field.
template <>
struct Debug<char_::CharErrorKind> {
  TARN_EXPORT static Result fmt(const char_::CharErrorKind& k, Formatter& f);
};
}  // namespace tarn::core::fmt
/// @endcond
