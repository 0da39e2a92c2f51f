// Iterators over text: its characters (`Chars`) and its UTF-16 units
// (`EncodeUtf16`).
#pragma once

#include "core/src/fmt/engine.hpp"
#include "core/src/option.hpp"
#include "core/src/str/validations.hpp"

namespace tarn::core::str {

class Chars {
 public:
  explicit Chars(Str s) : p_(s.as_ptr()), end_(s.as_ptr() + s.len()) {}
  Option<Char> next() {
    if (p_ == end_) return None;
    return Some(next_code_point(p_));
  }
  Option<Char> next_back() {
    if (p_ == end_) return None;
    return Some(next_code_point_reverse(end_));
  }
  Str as_str() const { return Str(p_, static_cast<usize>(end_ - p_)); }

 private:
  const u8* p_;
  const u8* end_;
};

inline Chars chars(Str s) { return Chars(s); }

class EncodeUtf16 {
 public:
  explicit EncodeUtf16(Str s) : chars_(s) {}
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
  // "EncodeUtf16 { .. }"
  static Str debug_text() { return "EncodeUtf16 { .. }"; }
  fmt::Result fmt_debug(fmt::Formatter& f) const { return f.write_str(debug_text()); }

 private:
  Chars chars_;
  u16 extra_ = 0;  // the low surrogate still owed, 0 when none
};

inline EncodeUtf16 encode_utf16(Str s) { return EncodeUtf16(s); }

}  // namespace tarn::core::str
