// UTF-16 decoding: `DecodeUtf16` turns 16-bit units into characters, with an
// error for every unpaired surrogate.
#pragma once

#include "tarn/core/fmt/engine.hpp"
#include "tarn/core/iter.hpp"
#include "tarn/core/option.hpp"
#include "tarn/core/result.hpp"
#include "tarn/core/slice/mod.hpp"

namespace tarn::core::char_ {

/// A surrogate without its partner in UTF-16 input. Displays as "unpaired
/// surrogate found: d800" (the unit in lower-case hexadecimal); Debug
/// "DecodeUtf16Error { code: 55296 }".
struct DecodeUtf16Error {
  /// The unpaired surrogate.
  u16 code;
  /// The unpaired surrogate.
  u16 unpaired_surrogate() const { return code; }
  /// "unpaired surrogate found".
  static Str description() { return "unpaired surrogate found"; }
  TARN_EXPORT fmt::Result fmt_display(fmt::Formatter& f) const;
  TARN_EXPORT fmt::Result fmt_debug(fmt::Formatter& f) const;
  /// Same unit.
  friend bool operator==(DecodeUtf16Error a, DecodeUtf16Error b) { return a.code == b.code; }
};

/// Yields the units of a slice; the usual source for `DecodeUtf16`.
class Utf16Units : public core::iter::Iterator<Utf16Units> {
 public:
  /// Over the units of `s`, which it borrows.
  explicit Utf16Units(Slice<const u16> s) : p_(s.ptr), end_(s.ptr + s.len_) {}
  /// The next unit, or None at the end.
  Option<u16> next() {
    if (p_ == end_) return None;
    return Some(*p_++);
  }
  /// The units not yet yielded.
  usize remaining() const { return static_cast<usize>(end_ - p_); }

 private:
  const u16* p_;
  const u16* end_;
};

/// Decodes UTF-16: yields a character for each unit outside the surrogates
/// and for each high surrogate followed by a low one, and a
/// `DecodeUtf16Error` for every other surrogate; a unit that breaks a pair
/// is decoded on its own next. `I` has `Option<u16> next()`. Holds at most
/// one unit of lookahead.
/// @snippet text.cpp utf16
template <class I>
class DecodeUtf16 : public core::iter::Iterator<DecodeUtf16<I>> {
 public:
  /// A character, or the unpaired surrogate.
  using Item = Result<Char, DecodeUtf16Error>;
  /// Over the units `iter` yields.
  explicit DecodeUtf16(I iter) : iter_(static_cast<I&&>(iter)) {}

  /// The next character or error, or None when the units are used up.
  Option<Item> next() {
    u16 u;
    // A unit put back by the previous call comes before anything new from the source, which keeps
    // the input order.
    if (buf_.is_some()) {
      u = *buf_;
      buf_.reset();
    } else {
      Option<u16> n = iter_.next();
      if (n.is_none()) return None;
      u = *n;
    }
    if (u < 0xD800 || u > 0xDFFF) return Some(Item(Ok(static_cast<Char>(u))));
    // A low surrogate (0xDC00 to 0xDFFF) in first position has no high one before it. Past this
    // line u is a high surrogate and needs a second unit.
    if (u >= 0xDC00) return Some(Item(Err(DecodeUtf16Error{u})));
    Option<u16> n2 = iter_.next();
    // The input ended after a high surrogate. The error is still an item; the end itself is
    // reported by the following call, which asks the source again.
    if (n2.is_none()) return Some(Item(Err(DecodeUtf16Error{u})));
    u16 u2 = *n2;
    if (u2 < 0xDC00 || u2 > 0xDFFF) {
      // Not a low surrogate: it starts the next item.
      buf_ = Some(u2);
      return Some(Item(Err(DecodeUtf16Error{u})));
    }
    // Each half supplies 10 bits. D83D DE00 gives (0x3D << 10) | 0x200 = 0xF600, and adding
    // 0x10000 makes U+1F600.
    u32 c = ((static_cast<u32>(u - 0xD800) << 10) | static_cast<u32>(u2 - 0xDC00)) + 0x10000;
    return Some(Item(Ok(static_cast<Char>(c))));
  }

 private:
  I iter_;
  Option<u16> buf_;
};

/// Decodes the units an iterator yields (`Option<u16> next()`).
template <class I>
DecodeUtf16<I> decode_utf16(I iter) {
  return DecodeUtf16<I>(static_cast<I&&>(iter));
}
/// Decodes the units of a slice.
inline DecodeUtf16<Utf16Units> decode_utf16(Slice<const u16> units) {
  return DecodeUtf16<Utf16Units>(Utf16Units(units));
}

}  // namespace tarn::core::char_
