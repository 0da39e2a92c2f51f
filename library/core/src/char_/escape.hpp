// Character escapes as iterators of characters: `\u{hex}` (EscapeUnicode),
// the ASCII-only default escape (EscapeDefault) and the debug escape
// (EscapeDebug) that keeps printable characters. The text forms chain them
// per character.
#pragma once

#include "tarn/core/fmt/engine.hpp"
#include "tarn/core/iter.hpp"
#include "tarn/core/option.hpp"
#include "tarn/core/primitive.hpp"
#include "tarn/core/str/mod.hpp"

namespace tarn::core::char_ {

/// Where an `EscapeUnicode` stands. The value is the number of non-digit
/// characters still to come. Debug shows the variant name.
enum class EscapeUnicodeState : u8 {
  Done = 0,
  RightBrace = 1,
  Value = 2,
  LeftBrace = 3,
  Type = 4,
  Backslash = 5,
};

/// The characters of `\u{hex}` for one character (lower-case hexadecimal
/// without leading zeros), from `escape_unicode`; Display writes those left
/// (options do not apply).
class TARN_EXPORT EscapeUnicode : public core::iter::Iterator<EscapeUnicode> {
 public:
  /// The escape of `c`.
  static EscapeUnicode new_(Char c) {
    u32 v = static_cast<u32>(c) | 1;
    usize msb = 31 - static_cast<usize>(__builtin_clz(v));
    return EscapeUnicode(c, EscapeUnicodeState::Backslash, msb / 4);
  }
  /// The next character, or None at the end.
  Option<Char> next();
  /// The characters left.
  usize len() const;

  /// The character escaped.
  Char c;
  /// Where the escape stands.
  EscapeUnicodeState state;
  /// The next hexadecimal digit, counted from the least significant.
  usize hex_digit_idx;  // next digit, counted from the least significant

  fmt::Result fmt_display(fmt::Formatter& f) const;
  fmt::Result fmt_debug(fmt::Formatter& f) const;

 private:
  EscapeUnicode(Char ch, EscapeUnicodeState s, usize idx) : c(ch), state(s), hex_digit_idx(idx) {}
};

/// Where an `EscapeDefault` stands.
struct TARN_EXPORT EscapeDefaultState {
  /// `Done`, `Char` (the character is next), `Backslash` (a backslash, then the
  /// character) or `Unicode`.
  enum class Kind : u8 { Done = 0, Char = 1, Backslash = 2, Unicode = 3 };
  /// The state.
  Kind kind;
  /// The character, for `Char` and `Backslash`.
  Char c;                 // Char and Backslash
  /// The escape, for `Unicode`.
  EscapeUnicode unicode;  // Unicode

  fmt::Result fmt_debug(fmt::Formatter& f) const;
};

/// The default escape of one character, from `escape_default`: "\t", "\r",
/// "\n", a backslash before a backslash or either quote, U+0020 to U+007E
/// themselves, every other character `\u{hex}`. Display writes what is left.
class TARN_EXPORT EscapeDefault : public core::iter::Iterator<EscapeDefault> {
 public:
  /// An escape with nothing left.
  static EscapeDefault done();
  /// `c` itself.
  static EscapeDefault printable(Char c);
  /// A backslash, then `c`.
  static EscapeDefault backslash(Char c);
  /// The `\u{hex}` escape of `c`.
  static EscapeDefault unicode(Char c);

  /// The next character, or None at the end.
  Option<Char> next();
  /// The characters left.
  usize len() const;

  /// Where the escape stands.
  EscapeDefaultState state;

  fmt::Result fmt_display(fmt::Formatter& f) const;
  fmt::Result fmt_debug(fmt::Formatter& f) const;

 private:
  explicit EscapeDefault(EscapeDefaultState s) : state(s) {}
};

/// The debug escape of one character, from `escape_debug`: as the default
/// escape, but printable characters (accented letters, other scripts) stay as
/// they are and characters with the Grapheme_Extend property are escaped. It
/// is what "{:?}" of text and characters shows.
class TARN_EXPORT EscapeDebug : public core::iter::Iterator<EscapeDebug> {
 public:
  /// Over a default-style escape.
  explicit EscapeDebug(EscapeDefault e) : inner(e) {}
  /// The next character, or None at the end.
  Option<Char> next() { return inner.next(); }
  /// The characters left.
  usize len() const { return inner.len(); }

  /// The characters.
  EscapeDefault inner;

  fmt::Result fmt_display(fmt::Formatter& f) const;
  fmt::Result fmt_debug(fmt::Formatter& f) const;
};

/// `c` as `\u{hex}`: U+1F600 gives "\u{1f600}".
TARN_EXPORT EscapeUnicode escape_unicode(Char c);
/// The default (ASCII-only) escape of `c`: "\n" for a line feed, "\u{e9}"
/// for 'é'.
/// @snippet char.cpp escape
TARN_EXPORT EscapeDefault escape_default(Char c);
/// The debug escape of `c`: 'é' stays, U+0000 gives "\u{0}".
TARN_EXPORT EscapeDebug escape_debug(Char c);
/// The debug escape; `grapheme_extended` says whether characters with the
/// Grapheme_Extend property are escaped (everywhere but after the first
/// character of a text).
TARN_EXPORT EscapeDebug escape_debug_ext(Char c, bool grapheme_extended);

/// The escapes of a text's characters in sequence, from `str::escape_debug`,
/// `str::escape_default` and `str::escape_unicode`; Display writes them.
class TARN_EXPORT StrEscape : public core::iter::Iterator<StrEscape> {
 public:
  /// Which escape.
  enum class Mode : u8 { Debug, Default, Unicode };
  /// The escapes of `s`.
  StrEscape(Str s, Mode m) : p_(s.as_ptr()), end_(s.as_ptr() + s.len()), mode_(m) {}
  /// The next character, or None at the end.
  Option<Char> next();

  fmt::Result fmt_display(fmt::Formatter& f) const;

 private:
  const u8* p_;
  const u8* end_;
  Mode mode_;
  bool first_ = true;
  bool has_cur_ = false;
  EscapeDefault cur_ = EscapeDefault::done();
};

}  // namespace tarn::core::char_

namespace tarn::core::str {
/// The debug escape of each character of `s`; only the first character's
/// Grapheme_Extend property is escaped.
inline char_::StrEscape escape_debug(Str s) { return char_::StrEscape(s, char_::StrEscape::Mode::Debug); }
/// The default escape of each character of `s`.
inline char_::StrEscape escape_default(Str s) {
  return char_::StrEscape(s, char_::StrEscape::Mode::Default);
}
/// Each character of `s` as `\u{hex}`.
inline char_::StrEscape escape_unicode(Str s) {
  return char_::StrEscape(s, char_::StrEscape::Mode::Unicode);
}
}  // namespace tarn::core::str

/// @cond
namespace tarn::core::fmt {

// Quoted and escaped; options are ignored.
template <>
struct Debug<Str> {
  TARN_EXPORT static Result fmt(const Str& s, Formatter& f);
};
template <>
struct Debug<Char> {
  TARN_EXPORT static Result fmt(const Char& c, Formatter& f);
};
template <>
struct Debug<char> {
  static Result fmt(const char& c, Formatter& f) {
    return Debug<Char>::fmt(static_cast<Char>(static_cast<unsigned char>(c)), f);
  }
};
template <usize N>
struct Debug<char[N]> {
  static Result fmt(const char (&s)[N], Formatter& f) {
    usize n = 0;
    while (n + 1 < N && s[n] != '\0') ++n;
    return Debug<Str>::fmt(Str(s, n), f);
  }
};
template <>
struct Debug<char_::EscapeUnicodeState> {
  TARN_EXPORT static Result fmt(const char_::EscapeUnicodeState& s, Formatter& f);
};

/// @endcond
}  // namespace tarn::core::fmt
