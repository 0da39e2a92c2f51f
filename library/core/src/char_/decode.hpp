// UTF-16 decoding: `DecodeUtf16` turns 16-bit units into characters, with an
// error for every unpaired surrogate.
#pragma once

#include "tarn/core/fmt/engine.hpp"
#include "tarn/core/iter.hpp"
#include "tarn/core/option.hpp"
#include "tarn/core/result.hpp"
#include "tarn/core/slice/mod.hpp"

namespace tarn::core::char_ {

struct DecodeUtf16Error {
  u16 code;
  u16 unpaired_surrogate() const { return code; }
  static Str description() { return "unpaired surrogate found"; }
  TARN_EXPORT fmt::Result fmt_display(fmt::Formatter& f) const;
  TARN_EXPORT fmt::Result fmt_debug(fmt::Formatter& f) const;
  friend bool operator==(DecodeUtf16Error a, DecodeUtf16Error b) { return a.code == b.code; }
};

// Yields the units of a slice; the usual source for `DecodeUtf16`.
class Utf16Units : public core::iter::Iterator<Utf16Units> {
 public:
  explicit Utf16Units(Slice<const u16> s) : p_(s.ptr), end_(s.ptr + s.len_) {}
  Option<u16> next() {
    if (p_ == end_) return None;
    return Some(*p_++);
  }
  usize remaining() const { return static_cast<usize>(end_ - p_); }

 private:
  const u16* p_;
  const u16* end_;
};

// `I` has `Option<u16> next()`.
template <class I>
class DecodeUtf16 : public core::iter::Iterator<DecodeUtf16<I>> {
 public:
  using Item = Result<Char, DecodeUtf16Error>;
  explicit DecodeUtf16(I iter) : iter_(static_cast<I&&>(iter)) {}

  Option<Item> next() {
    u16 u;
    if (buf_.is_some()) {
      u = *buf_;
      buf_.reset();
    } else {
      Option<u16> n = iter_.next();
      if (n.is_none()) return None;
      u = *n;
    }
    if (u < 0xD800 || u > 0xDFFF) return Some(Item(Ok(static_cast<Char>(u))));
    if (u >= 0xDC00) return Some(Item(Err(DecodeUtf16Error{u})));
    Option<u16> n2 = iter_.next();
    if (n2.is_none()) return Some(Item(Err(DecodeUtf16Error{u})));
    u16 u2 = *n2;
    if (u2 < 0xDC00 || u2 > 0xDFFF) {
      // Not a low surrogate: it starts the next item.
      buf_ = Some(u2);
      return Some(Item(Err(DecodeUtf16Error{u})));
    }
    u32 c = ((static_cast<u32>(u - 0xD800) << 10) | static_cast<u32>(u2 - 0xDC00)) + 0x10000;
    return Some(Item(Ok(static_cast<Char>(c))));
  }

 private:
  I iter_;
  Option<u16> buf_;
};

template <class I>
DecodeUtf16<I> decode_utf16(I iter) {
  return DecodeUtf16<I>(static_cast<I&&>(iter));
}
inline DecodeUtf16<Utf16Units> decode_utf16(Slice<const u16> units) {
  return DecodeUtf16<Utf16Units>(Utf16Units(units));
}

}  // namespace tarn::core::char_
