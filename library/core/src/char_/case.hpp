// Per-character case conversion: the one to three characters a character
// maps to, handed out one at a time by `ToLowercase` and `ToUppercase`.
#pragma once

#include "tarn/core/fmt/mod.hpp"
#include "tarn/core/iter.hpp"
#include "tarn/core/option.hpp"
#include "tarn/core/primitive.hpp"
#include "tarn/core/unicode/unicode_data.hpp"

namespace tarn::core::char_ {

// What is left of a case mapping. The tag counts the characters already
// handed out (0 `Three` .. 3 `Zero`); the remaining ones are chars_[0..].
class CaseMappingIter : public core::iter::Iterator<CaseMappingIter> {
 public:
  enum Tag : u32 { Three = 0, Two = 1, One = 2, Zero = 3 };

  // Trailing U+0000 slots are unused, but the first character always counts,
  // so a mapping of U+0000 is `One(U+0000)`.
  static constexpr CaseMappingIter new_(unicode::unicode_data::ThreeChars m) {
    if (m.chars[2] != 0) return CaseMappingIter(Three, m.chars[0], m.chars[1], m.chars[2]);
    if (m.chars[1] != 0) return CaseMappingIter(Two, m.chars[0], m.chars[1], 0);
    return CaseMappingIter(One, m.chars[0], 0, 0);
  }

  Option<Char> next() {
    if (tag_ == Zero) return None;
    Char c = chars_[0];
    chars_[0] = chars_[1];
    chars_[1] = chars_[2];
    chars_[2] = 0;
    tag_ = static_cast<Tag>(tag_ + 1);
    return Some(c);
  }

  struct SizeHint {
    usize lower;
    Option<usize> upper;
  };
  SizeHint size_hint() const { return {len(), Some(len())}; }
  constexpr usize len() const { return 3 - static_cast<usize>(tag_); }
  constexpr Tag tag() const { return tag_; }
  // The remaining characters, len() of them.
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

// The lowercase form of one character, without the final-sigma rule (that
// needs context; see str::to_lowercase).
class ToLowercase : public core::iter::Iterator<ToLowercase> {
 public:
  explicit constexpr ToLowercase(CaseMappingIter it) : it_(it) {}
  Option<Char> next() { return it_.next(); }
  CaseMappingIter::SizeHint size_hint() const { return it_.size_hint(); }
  constexpr usize len() const { return it_.len(); }
  constexpr const CaseMappingIter& inner() const { return it_; }
  fmt::Result fmt_display(fmt::Formatter& f) const { return it_.fmt_display(f); }
  // "ToLowercase(One('a'))"
  TARN_EXPORT fmt::Result fmt_debug(fmt::Formatter& f) const;
  friend constexpr bool operator==(const ToLowercase& a, const ToLowercase& b) { return a.it_ == b.it_; }

 private:
  CaseMappingIter it_;
};

class ToUppercase : public core::iter::Iterator<ToUppercase> {
 public:
  explicit constexpr ToUppercase(CaseMappingIter it) : it_(it) {}
  Option<Char> next() { return it_.next(); }
  CaseMappingIter::SizeHint size_hint() const { return it_.size_hint(); }
  constexpr usize len() const { return it_.len(); }
  constexpr const CaseMappingIter& inner() const { return it_; }
  fmt::Result fmt_display(fmt::Formatter& f) const { return it_.fmt_display(f); }
  // "ToUppercase(One('a'))"
  TARN_EXPORT fmt::Result fmt_debug(fmt::Formatter& f) const;
  friend constexpr bool operator==(const ToUppercase& a, const ToUppercase& b) { return a.it_ == b.it_; }

 private:
  CaseMappingIter it_;
};

inline ToLowercase to_lowercase(Char c) {
  return ToLowercase(CaseMappingIter::new_(unicode::unicode_data::conversions::to_lower(c)));
}
inline ToUppercase to_uppercase(Char c) {
  return ToUppercase(CaseMappingIter::new_(unicode::unicode_data::conversions::to_upper(c)));
}

}  // namespace tarn::core::char_
