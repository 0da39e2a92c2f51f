// Per-character case conversion: the one to three characters a character
// maps to, handed out one at a time by `ToLowercase` and `ToUppercase`.
#pragma once

#include "tarn/core/fmt/mod.hpp"
#include "tarn/core/iter.hpp"
#include "tarn/core/option.hpp"
#include "tarn/core/primitive.hpp"
#include "tarn/core/unicode/unicode_data.hpp"

namespace tarn::core::char_ {

/// What is left of a case mapping: the one to three characters a character
/// maps to, handed out one at a time. Display writes the remaining ones;
/// Debug "Three('a', 'b', 'c')", "Two(..)", "One(..)" or "Zero".
class CaseMappingIter : public core::iter::Iterator<CaseMappingIter> {
 public:
  /// How many characters are left: 0 `Three` to 3 `Zero`.
  enum Tag : u32 { Three = 0, Two = 1, One = 2, Zero = 3 };

  /// The characters of a mapping; trailing U+0000 slots are unused, but the
  /// first character always counts, so a mapping of U+0000 is `One(U+0000)`.
  static constexpr CaseMappingIter new_(unicode::unicode_data::ThreeChars m) {
    if (m.chars[2] != 0) return CaseMappingIter(Three, m.chars[0], m.chars[1], m.chars[2]);
    if (m.chars[1] != 0) return CaseMappingIter(Two, m.chars[0], m.chars[1], 0);
    return CaseMappingIter(One, m.chars[0], 0, 0);
  }

  /// The next character, or None at the end.
  Option<Char> next() {
    if (tag_ == Zero) return None;
    Char c = chars_[0];
    chars_[0] = chars_[1];
    chars_[1] = chars_[2];
    chars_[2] = 0;
    tag_ = static_cast<Tag>(tag_ + 1);
    return Some(c);
  }

  /// Bounds on the characters left.
  struct SizeHint {
    /// At least this many.
    usize lower;
    /// At most this many.
    Option<usize> upper;
  };
  /// Exactly `len()`.
  SizeHint size_hint() const { return {len(), Some(len())}; }
  /// The characters left.
  constexpr usize len() const { return 3 - static_cast<usize>(tag_); }
  /// The tag.
  constexpr Tag tag() const { return tag_; }
  /// The remaining characters, `len()` of them.
  constexpr const Char* remaining() const { return chars_; }

  // The remaining characters, each through the sink's write_char; width,
  // precision and fill do not apply.
  fmt::Result fmt_display(fmt::Formatter& f) const {
    for (usize i = 0; i < len(); ++i) {
      fmt::Result r = f.write_char(chars_[i]);
      if (r.is_err()) return r;
    }
    return fmt::OK;
  }

  // "Three('a', 'b', 'c')", "Two(..)", "One(..)" or "Zero".
  TARN_EXPORT fmt::Result fmt_debug(fmt::Formatter& f) const;

  /// The same characters left.
  friend constexpr bool operator==(const CaseMappingIter& a, const CaseMappingIter& b) {
    if (a.tag_ != b.tag_) return false;
    for (usize i = 0; i < a.len(); ++i)
      if (a.chars_[i] != b.chars_[i]) return false;
    return true;
  }

 private:
  constexpr CaseMappingIter(Tag t, Char a, Char b, Char c) : tag_(t), chars_{a, b, c} {}
  Tag tag_;
  Char chars_[3];
};

static_assert(sizeof(CaseMappingIter) == 16);

/// The lowercase form of one character, from `to_lowercase`: one to three
/// characters. Display writes them (options do not apply); Debug
/// "ToLowercase(One('a'))".
class ToLowercase : public core::iter::Iterator<ToLowercase> {
 public:
  /// Over a mapping.
  explicit constexpr ToLowercase(CaseMappingIter it) : it_(it) {}
  /// The next character, or None at the end.
  Option<Char> next() { return it_.next(); }
  /// Exactly `len()`.
  CaseMappingIter::SizeHint size_hint() const { return it_.size_hint(); }
  /// The characters left.
  constexpr usize len() const { return it_.len(); }
  /// The mapping.
  constexpr const CaseMappingIter& inner() const { return it_; }
  fmt::Result fmt_display(fmt::Formatter& f) const { return it_.fmt_display(f); }
  // "ToLowercase(One('a'))"
  TARN_EXPORT fmt::Result fmt_debug(fmt::Formatter& f) const;
  /// The same characters left.
  friend constexpr bool operator==(const ToLowercase& a, const ToLowercase& b) { return a.it_ == b.it_; }

 private:
  CaseMappingIter it_;
};

/// The uppercase form of one character, from `to_uppercase`: one to three
/// characters ('ß' gives "SS"). Display writes them; Debug
/// "ToUppercase(One('A'))".
class ToUppercase : public core::iter::Iterator<ToUppercase> {
 public:
  /// Over a mapping.
  explicit constexpr ToUppercase(CaseMappingIter it) : it_(it) {}
  /// The next character, or None at the end.
  Option<Char> next() { return it_.next(); }
  /// Exactly `len()`.
  CaseMappingIter::SizeHint size_hint() const { return it_.size_hint(); }
  /// The characters left.
  constexpr usize len() const { return it_.len(); }
  /// The mapping.
  constexpr const CaseMappingIter& inner() const { return it_; }
  fmt::Result fmt_display(fmt::Formatter& f) const { return it_.fmt_display(f); }
  // "ToUppercase(One('a'))"
  TARN_EXPORT fmt::Result fmt_debug(fmt::Formatter& f) const;
  /// The same characters left.
  friend constexpr bool operator==(const ToUppercase& a, const ToUppercase& b) { return a.it_ == b.it_; }

 private:
  CaseMappingIter it_;
};

/// The lowercase form of `c` (Unicode 13.0.0), without the context-dependent
/// final-sigma rule: `tarn::str::to_lowercase` of text applies it.
/// @snippet char.cpp case
inline ToLowercase to_lowercase(Char c) {
  return ToLowercase(CaseMappingIter::new_(unicode::unicode_data::conversions::to_lower(c)));
}
/// The uppercase form of `c` (Unicode 13.0.0): one to three characters.
inline ToUppercase to_uppercase(Char c) {
  return ToUppercase(CaseMappingIter::new_(unicode::unicode_data::conversions::to_upper(c)));
}

}  // namespace tarn::core::char_
