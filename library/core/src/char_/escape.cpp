/*
 * Produces character escapes one character at a time and uses them to write quoted Debug text.
 * EscapeUnicode is a small state machine; EscapeDefault wraps it together with the one- and
 * two-character forms, and EscapeDebug only chooses differently among those forms. StrEscape
 * decodes a text and runs one such escape per character. Debug for text and characters goes
 * through escape_debug_ext, and text is written in unescaped runs between escapes.
 */
#include "tarn/core/char_/escape.hpp"

#include "tarn/core/fmt/mod.hpp"
#include "tarn/core/str/validations.hpp"
#include "tarn/core/unicode/mod.hpp"

namespace tarn::core::char_ {

namespace {
constexpr char HEX[] = "0123456789abcdef";
}

// Each call returns one character and moves the state one step down; only Value repeats, once per
// hexadecimal digit.
Option<Char> EscapeUnicode::next() {
  switch (state) {
    case EscapeUnicodeState::Backslash:
      state = EscapeUnicodeState::Type;
      return Some(U'\\');
    case EscapeUnicodeState::Type:
      state = EscapeUnicodeState::LeftBrace;
      return Some(U'u');
    case EscapeUnicodeState::LeftBrace:
      state = EscapeUnicodeState::Value;
      return Some(U'{');
    case EscapeUnicodeState::Value: {
      // Digits come out most significant first. For U+00E9 the index starts at 1: shifting by 4
      // gives 0xE, then shifting by 0 gives 9.
      u32 d = (static_cast<u32>(c) >> (4 * hex_digit_idx)) & 0xF;
      // The index is unsigned, so the last digit changes the state instead of decrementing below
      // 0.
      if (hex_digit_idx == 0)
        state = EscapeUnicodeState::RightBrace;
      else
        --hex_digit_idx;
      return Some(static_cast<Char>(HEX[d]));
    }
    case EscapeUnicodeState::RightBrace:
      state = EscapeUnicodeState::Done;
      return Some(U'}');
    case EscapeUnicodeState::Done:
      break;
  }
  return None;
}

usize EscapeUnicode::len() const {
  usize s = static_cast<usize>(state);
  return state >= EscapeUnicodeState::Value ? hex_digit_idx + s : s;
}

fmt::Result EscapeUnicode::fmt_display(fmt::Formatter& f) const {
  // Works on a copy, because next() changes the state and formatting must leave this iterator
  // where it is.
  EscapeUnicode it = *this;
  while (Option<Char> c = it.next())
    if (f.write_char(*c).is_err()) return fmt::ERR;
  return fmt::OK;
}

fmt::Result EscapeUnicode::fmt_debug(fmt::Formatter& f) const {
  return f.debug_struct("EscapeUnicode")
      .field("c", c)
      .field("state", state)
      .field("hex_digit_idx", hex_digit_idx)
      .finish();
}

fmt::Result EscapeDefaultState::fmt_debug(fmt::Formatter& f) const {
  switch (kind) {
    case Kind::Done: return f.write_str("Done");
    case Kind::Char: return f.debug_tuple("Char").field(c).finish();
    case Kind::Backslash: return f.debug_tuple("Backslash").field(c).finish();
    case Kind::Unicode: return f.debug_tuple("Unicode").field(unicode).finish();
  }
  return fmt::OK;
}

EscapeDefault EscapeDefault::done() {
  // The zero escape only fills the member; next() and len() read it for the Unicode kind alone.
  return EscapeDefault(EscapeDefaultState{EscapeDefaultState::Kind::Done, 0, EscapeUnicode::new_(0)});
}
EscapeDefault EscapeDefault::printable(Char c) {
  return EscapeDefault(EscapeDefaultState{EscapeDefaultState::Kind::Char, c, EscapeUnicode::new_(0)});
}
EscapeDefault EscapeDefault::backslash(Char c) {
  return EscapeDefault(
      EscapeDefaultState{EscapeDefaultState::Kind::Backslash, c, EscapeUnicode::new_(0)});
}
EscapeDefault EscapeDefault::unicode(Char c) {
  return EscapeDefault(EscapeDefaultState{EscapeDefaultState::Kind::Unicode, 0, EscapeUnicode::new_(c)});
}

Option<Char> EscapeDefault::next() {
  using K = EscapeDefaultState::Kind;
  switch (state.kind) {
    case K::Backslash:
      // The second character is left to the Char state, so c must already be what follows the
      // backslash: the letter t for a tab, not the tab itself.
      state.kind = K::Char;
      return Some(U'\\');
    case K::Char:
      state.kind = K::Done;
      return Some(state.c);
    case K::Unicode:
      // The kind stays Unicode even at the end; the inner escape then keeps returning None, and
      // its len() is 0.
      return state.unicode.next();
    case K::Done:
      break;
  }
  return None;
}

usize EscapeDefault::len() const {
  using K = EscapeDefaultState::Kind;
  switch (state.kind) {
    case K::Done: return 0;
    case K::Char: return 1;
    case K::Backslash: return 2;
    case K::Unicode: return state.unicode.len();
  }
  return 0;
}

fmt::Result EscapeDefault::fmt_display(fmt::Formatter& f) const {
  EscapeDefault it = *this;
  while (Option<Char> c = it.next())
    if (f.write_char(*c).is_err()) return fmt::ERR;
  return fmt::OK;
}

fmt::Result EscapeDefault::fmt_debug(fmt::Formatter& f) const {
  return f.debug_struct("EscapeDefault").field("state", state).finish();
}

fmt::Result EscapeDebug::fmt_display(fmt::Formatter& f) const { return inner.fmt_display(f); }
fmt::Result EscapeDebug::fmt_debug(fmt::Formatter& f) const {
  return f.debug_tuple("EscapeDebug").field(inner).finish();
}

EscapeUnicode escape_unicode(Char c) { return EscapeUnicode::new_(c); }

EscapeDefault escape_default(Char c) {
  switch (c) {
    case U'\t': return EscapeDefault::backslash(U't');
    case U'\r': return EscapeDefault::backslash(U'r');
    case U'\n': return EscapeDefault::backslash(U'n');
    case U'\\':
    case U'\'':
    case U'"': return EscapeDefault::backslash(c);
    default:
      if (c >= 0x20 && c <= 0x7E) return EscapeDefault::printable(c);
      return EscapeDefault::unicode(c);
  }
}

EscapeDebug escape_debug_ext(Char c, bool grapheme_extended) {
  switch (c) {
    case U'\t': return EscapeDebug(EscapeDefault::backslash(U't'));
    case U'\r': return EscapeDebug(EscapeDefault::backslash(U'r'));
    case U'\n': return EscapeDebug(EscapeDefault::backslash(U'n'));
    case U'\\':
    case U'\'':
    case U'"': return EscapeDebug(EscapeDefault::backslash(c));
    default:
      // Tested before is_printable, so the property wins even for a character that counts as
      // printable. With the flag false, such a character goes on to the printable test like any
      // other.
      if (grapheme_extended && unicode::unicode_data::grapheme_extend::lookup(c))
        return EscapeDebug(EscapeDefault::unicode(c));
      if (unicode::is_printable(c)) return EscapeDebug(EscapeDefault::printable(c));
      return EscapeDebug(EscapeDefault::unicode(c));
  }
}

EscapeDebug escape_debug(Char c) { return escape_debug_ext(c, true); }

Option<Char> StrEscape::next() {
  // Drains the current escape first, and decodes another character only once that is used up. The
  // loop then goes round again to return the new escape's first character.
  for (;;) {
    if (has_cur_) {
      if (Option<Char> c = cur_.next()) return c;
      has_cur_ = false;
    }
    if (p_ == end_) return None;
    Char c = str::next_code_point(p_);
    switch (mode_) {
      // first_ is still true only for the text's first character, so later Grapheme_Extend
      // characters are kept if they are printable.
      case Mode::Debug: cur_ = escape_debug_ext(c, first_).inner; break;
      case Mode::Default: cur_ = escape_default(c); break;
      case Mode::Unicode: cur_ = EscapeDefault::unicode(c); break;
    }
    first_ = false;
    has_cur_ = true;
  }
}

fmt::Result StrEscape::fmt_display(fmt::Formatter& f) const {
  StrEscape it = *this;
  while (Option<Char> c = it.next())
    if (f.write_char(*c).is_err()) return fmt::ERR;
  return fmt::OK;
}

}  // namespace tarn::core::char_

namespace tarn::core::fmt {

// Unlike StrEscape in Debug mode, this escapes Grapheme_Extend characters at every position.
// Single quotes are escaped too, although the text is in double quotes.
Result Debug<Str>::fmt(const Str& s, Formatter& f) {
  if (f.write_char(U'"').is_err()) return ERR;
  const u8* base = s.as_ptr();
  const u8* p = base;
  const u8* end = base + s.len();
  usize from = 0;
  while (p != end) {
    // Decoding moves p past the character, so its start is kept to mark where the pending run
    // ends.
    const u8* at = p;
    // ASCII that needs no escape is the common case: skip it fast.
    if (*p >= 0x20 && *p < 0x7F && *p != '"' && *p != '\\' && *p != '\'') {
      // The byte is not written yet; it joins the run that starts at from.
      ++p;
      continue;
    }
    Char c = str::next_code_point(p);
    char_::EscapeDebug esc = char_::escape_debug_ext(c, true);
    // A length of 1 means the character stands for itself and stays in the run. Otherwise the run
    // is flushed, the escape written and a new run started after the character: for a, line feed,
    // b, the feed at offset 1 flushes "a", writes \n and sets from to 2.
    if (esc.len() != 1) {
      usize i = static_cast<usize>(at - base);
      if (f.write_str(Str(base + from, i - from)).is_err()) return ERR;
      while (Option<Char> e = esc.next())
        if (f.write_char(*e).is_err()) return ERR;
      from = static_cast<usize>(p - base);
    }
  }
  // Writes the run after the last escape, which is the whole text if nothing was escaped.
  if (f.write_str(Str(base + from, s.len() - from)).is_err()) return ERR;
  return f.write_char(U'"');
}

// Either kind of quote gets a backslash, so a double quote is escaped here as well.
Result Debug<Char>::fmt(const Char& c, Formatter& f) {
  if (f.write_char(U'\'').is_err()) return ERR;
  char_::EscapeDebug esc = char_::escape_debug_ext(c, true);
  while (Option<Char> e = esc.next())
    if (f.write_char(*e).is_err()) return ERR;
  return f.write_char(U'\'');
}

Result Debug<char_::EscapeUnicodeState>::fmt(const char_::EscapeUnicodeState& s, Formatter& f) {
  using S = char_::EscapeUnicodeState;
  switch (s) {
    case S::Done: return f.write_str("Done");
    case S::RightBrace: return f.write_str("RightBrace");
    case S::Value: return f.write_str("Value");
    case S::LeftBrace: return f.write_str("LeftBrace");
    case S::Type: return f.write_str("Type");
    case S::Backslash: return f.write_str("Backslash");
  }
  return OK;
}

}  // namespace tarn::core::fmt
