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

// The value is the number of non-digit characters still to come.
enum class EscapeUnicodeState : u8 {
  Done = 0,
  RightBrace = 1,
  Value = 2,
  LeftBrace = 3,
  Type = 4,
  Backslash = 5,
};

class TARN_EXPORT EscapeUnicode : public core::iter::Iterator<EscapeUnicode> {
 public:
  static EscapeUnicode new_(Char c) {
    u32 v = static_cast<u32>(c) | 1;
    usize msb = 31 - static_cast<usize>(__builtin_clz(v));
    return EscapeUnicode(c, EscapeUnicodeState::Backslash, msb / 4);
  }
  Option<Char> next();
  usize len() const;

  Char c;
  EscapeUnicodeState state;
  usize hex_digit_idx;  // next digit, counted from the least significant

  fmt::Result fmt_display(fmt::Formatter& f) const;
  fmt::Result fmt_debug(fmt::Formatter& f) const;

 private:
  EscapeUnicode(Char ch, EscapeUnicodeState s, usize idx) : c(ch), state(s), hex_digit_idx(idx) {}
};

struct TARN_EXPORT EscapeDefaultState {
  enum class Kind : u8 { Done = 0, Char = 1, Backslash = 2, Unicode = 3 };
  Kind kind;
  Char c;                 // Char and Backslash
  EscapeUnicode unicode;  // Unicode

  fmt::Result fmt_debug(fmt::Formatter& f) const;
};

class TARN_EXPORT EscapeDefault : public core::iter::Iterator<EscapeDefault> {
 public:
  static EscapeDefault done();
  static EscapeDefault printable(Char c);
  static EscapeDefault backslash(Char c);
  static EscapeDefault unicode(Char c);

  Option<Char> next();
  usize len() const;

  EscapeDefaultState state;

  fmt::Result fmt_display(fmt::Formatter& f) const;
  fmt::Result fmt_debug(fmt::Formatter& f) const;

 private:
  explicit EscapeDefault(EscapeDefaultState s) : state(s) {}
};

class TARN_EXPORT EscapeDebug : public core::iter::Iterator<EscapeDebug> {
 public:
  explicit EscapeDebug(EscapeDefault e) : inner(e) {}
  Option<Char> next() { return inner.next(); }
  usize len() const { return inner.len(); }

  EscapeDefault inner;

  fmt::Result fmt_display(fmt::Formatter& f) const;
  fmt::Result fmt_debug(fmt::Formatter& f) const;
};

TARN_EXPORT EscapeUnicode escape_unicode(Char c);
TARN_EXPORT EscapeDefault escape_default(Char c);
TARN_EXPORT EscapeDebug escape_debug(Char c);
// The debug escape; `grapheme_extended` says whether characters with the
// Grapheme_Extend property are escaped (everywhere but after the first
// character of a text).
TARN_EXPORT EscapeDebug escape_debug_ext(Char c, bool grapheme_extended);

// Text escapes: the per-character escapes of `s` in sequence.
class TARN_EXPORT StrEscape : public core::iter::Iterator<StrEscape> {
 public:
  enum class Mode : u8 { Debug, Default, Unicode };
  StrEscape(Str s, Mode m) : p_(s.as_ptr()), end_(s.as_ptr() + s.len()), mode_(m) {}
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
// Only the first character's Grapheme_Extend property is escaped.
inline char_::StrEscape escape_debug(Str s) { return char_::StrEscape(s, char_::StrEscape::Mode::Debug); }
inline char_::StrEscape escape_default(Str s) {
  return char_::StrEscape(s, char_::StrEscape::Mode::Default);
}
inline char_::StrEscape escape_unicode(Str s) {
  return char_::StrEscape(s, char_::StrEscape::Mode::Unicode);
}
}  // namespace tarn::core::str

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

}  // namespace tarn::core::fmt
