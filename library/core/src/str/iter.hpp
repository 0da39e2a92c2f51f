// Iterators over text: its characters (`Chars`), its characters with their
// byte offsets (`CharIndices`) and its UTF-16 units (`EncodeUtf16`).
#pragma once

#include "tarn/core/fmt/mod.hpp"
#include "tarn/core/fmt/builders.hpp"
#include "tarn/core/fmt/engine.hpp"
#include "tarn/core/iter.hpp"
#include "tarn/core/option.hpp"
#include "tarn/core/str/validations.hpp"

namespace tarn::core::str {

/// The characters of a text (Unicode scalar values decoded from UTF-8), from
/// either end: `for (Char c : s.chars())`.
class Chars : public core::iter::Iterator<Chars> {
 public:
  /// Copies replay the characters.
  static constexpr bool multi_pass = true;
  /// The characters of `s`.
  explicit Chars(Str s) : p_(s.as_ptr()), end_(s.as_ptr() + s.len()) {}
  /// The next character from the front.
  Option<Char> next() {
    if (p_ == end_) return None;
    return Some(next_code_point(p_));
  }
  /// The next character from the back.
  Option<Char> next_back() {
    if (p_ == end_) return None;
    return Some(next_code_point_reverse(end_));
  }
  /// The text still to come.
  Str as_str() const { return Str(p_, static_cast<usize>(end_ - p_)); }

  // "Chars(['a', 'b'])": the characters still to come.
  fmt::Result fmt_debug(fmt::Formatter& f) const {
    Rest rest{as_str()};
    return f.debug_tuple("Chars").field(rest).finish();
  }

 private:
  struct Rest {
    Str text;
    fmt::Result fmt_debug(fmt::Formatter& f) const {
      fmt::DebugList l = f.debug_list();
      Chars c(text);
      for (Option<Char> x = c.next(); x.is_some(); x = c.next()) l.entry(*x);
      return l.finish();
    }
  };

  const u8* p_;
  const u8* end_;
};

/// The characters of `s` (`Str::chars`).
inline Chars chars(Str s) { return Chars(s); }

/// A character with the byte offset where it starts; binds as a pair:
/// `for (auto [i, c] : s.char_indices())`.
struct IndexedChar {
  /// The byte offset of its first byte.
  usize index;
  /// The character.
  Char ch;
  friend bool operator==(IndexedChar, IndexedChar) = default;
};

/// Characters with their byte offsets, from either end. Offsets count from
/// the start of the original text whichever end is consumed.
class CharIndices : public core::iter::Iterator<CharIndices> {
 public:
  /// Copies replay the characters.
  static constexpr bool multi_pass = true;
  /// The characters of `s` with their offsets.
  explicit CharIndices(Str s) : front_offset_(0), iter_(s) {}
  /// The next character from the front.
  Option<IndexedChar> next() {
    usize before = iter_.as_str().len();
    Option<Char> c = iter_.next();
    if (c.is_none()) return None;
    usize index = front_offset_;
    front_offset_ += before - iter_.as_str().len();
    return Some(IndexedChar{index, *c});
  }
  /// The next character from the back.
  Option<IndexedChar> next_back() {
    Option<Char> c = iter_.next_back();
    if (c.is_none()) return None;
    return Some(IndexedChar{front_offset_ + iter_.as_str().len(), *c});
  }
  /// The byte offset of the next character from the front.
  usize offset() const { return front_offset_; }
  /// The byte offset just past the next character from the back.
  usize offset_back() const { return front_offset_ + iter_.as_str().len(); }
  /// The text still to come.
  Str as_str() const { return iter_.as_str(); }

  fmt::Result fmt_debug(fmt::Formatter& f) const {
    return f.debug_struct("CharIndices").field("front_offset", front_offset_).field("iter", iter_).finish();
  }

 private:
  usize front_offset_;
  Chars iter_;
};

/// The characters of `s` with their byte offsets (`Str::char_indices`).
inline CharIndices char_indices(Str s) { return CharIndices(s); }

/// The UTF-16 units of a text: one per character below U+10000, a
/// surrogate pair for the others. Prints as "EncodeUtf16 { .. }".
class EncodeUtf16 : public core::iter::Iterator<EncodeUtf16> {
 public:
  /// Copies replay the units.
  static constexpr bool multi_pass = true;
  /// The UTF-16 units of `s`.
  explicit EncodeUtf16(Str s) : chars_(s) {}
  /// The next unit.
  Option<u16> next() {
    if (extra_ != 0) {
      u16 t = extra_;
      extra_ = 0;
      return Some(t);
    }
    Option<Char> c = chars_.next();
    if (c.is_none()) return None;
    u32 v = static_cast<u32>(*c);
    if (v < 0x10000) return Some(static_cast<u16>(v));
    v -= 0x10000;
    extra_ = static_cast<u16>(0xDC00 | (v & 0x3FF));
    return Some(static_cast<u16>(0xD800 | (v >> 10)));
  }
  /// Its debug form, "EncodeUtf16 { .. }".
  static Str debug_text() { return "EncodeUtf16 { .. }"; }
  fmt::Result fmt_debug(fmt::Formatter& f) const { return f.write_str(debug_text()); }

 private:
  Chars chars_;
  u16 extra_ = 0;  // the low surrogate still owed, 0 when none
};

/// The UTF-16 units of `s`.
inline EncodeUtf16 encode_utf16(Str s) { return EncodeUtf16(s); }

}  // namespace tarn::core::str
