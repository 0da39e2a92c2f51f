// Internal (the code the platforms share): programs use the public modules, not this header.
// WTF-8: UTF-8 generalised to hold unpaired UTF-16 surrogates, each as a
// 3-byte sequence starting with 0xED. Nothing on Unix produces it; it exists
// for the platform-independent layer.
#pragma once

#include "tarn/alloc/string.hpp"
#include "tarn/alloc/vec.hpp"
#include "tarn/core/fmt/mod.hpp"
#include "tarn/core/option.hpp"
#include "tarn/core/str/mod.hpp"

namespace tarn::std::sys_common::wtf8 {

// A code point, surrogates included (unlike `Char`).
struct CodePoint {
  u32 value;
  static Option<CodePoint> from_u32(u32 v) {
    if (v > 0x10FFFF) return None;
    return Some(CodePoint{v});
  }
  bool is_surrogate() const { return value >= 0xD800 && value <= 0xDFFF; }
  friend bool operator==(CodePoint a, CodePoint b) { return a.value == b.value; }
};

// A borrowed WTF-8 view.
class Wtf8 {
 public:
  constexpr Wtf8() = default;
  // The bytes must be well-formed WTF-8.
  static Wtf8 from_bytes_unchecked(Bytes b) { return Wtf8(b); }
  static Wtf8 from_str(Str s) { return Wtf8(s.as_bytes()); }
  Bytes as_bytes() const { return bytes_; }
  usize len() const { return bytes_.len(); }
  // The text, when it holds no surrogate.
  Option<Str> as_str() const {
    if (next_surrogate(0).is_some()) return None;
    return Some(Str(bytes_.ptr, bytes_.len()));
  }
  // Byte position of the first surrogate at or after `pos`.
  Option<usize> next_surrogate(usize pos) const {
    for (usize i = pos; i + 2 < bytes_.len(); ++i)
      if (bytes_.ptr[i] == 0xED && bytes_.ptr[i + 1] >= 0xA0) return Some(i);
    return None;
  }
  // The value of the surrogate at `pos` (see `next_surrogate`).
  u16 surrogate_at(usize pos) const {
    const u8* p = bytes_.ptr + pos;
    return static_cast<u16>(0xD000 | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F));
  }
  // Surrogates become U+FFFD.
  TARN_EXPORT String to_string_lossy() const;
  // Valid parts as they are, each surrogate as U+FFFD.
  TARN_EXPORT core::fmt::Result fmt_display(core::fmt::Formatter& f) const;
  // Quoted: text in the character debug escape, surrogates as \u{d800}.
  TARN_EXPORT core::fmt::Result fmt_debug(core::fmt::Formatter& f) const;
  friend bool operator==(Wtf8 a, Wtf8 b) { return a.bytes_ == b.bytes_; }

 private:
  explicit Wtf8(Bytes b) : bytes_(b) {}
  Bytes bytes_;
};

class Wtf8Buf {
 public:
  Wtf8Buf() = default;
  static Wtf8Buf with_capacity(usize n) { return Wtf8Buf(Vec<u8>::with_capacity(n)); }
  static Wtf8Buf from_str(Str s) { return Wtf8Buf(Vec<u8>::from_slice(s.as_bytes())); }
  Wtf8Buf(Wtf8Buf&&) = default;
  Wtf8Buf& operator=(Wtf8Buf&&) = default;

  Wtf8 as_slice() const { return Wtf8::from_bytes_unchecked(bytes_.as_slice()); }
  operator Wtf8() const { return as_slice(); }
  usize len() const { return bytes_.len(); }
  void push_str(Str s) { bytes_.extend_from_slice(s.as_bytes()); }
  // Appends the generalised UTF-8 form of any code point, a lone surrogate
  // too; pairing is not attempted.
  void push_code_point_unchecked(CodePoint cp) {
    u8 buf[4];
    bytes_.extend_from_slice(Bytes(buf, String::encode_utf8(static_cast<Char>(cp.value), buf)));
  }
  Vec<u8> into_bytes() { return static_cast<Vec<u8>&&>(bytes_); }
  core::fmt::Result fmt_display(core::fmt::Formatter& f) const { return as_slice().fmt_display(f); }
  core::fmt::Result fmt_debug(core::fmt::Formatter& f) const { return as_slice().fmt_debug(f); }

 private:
  explicit Wtf8Buf(Vec<u8> v) : bytes_(static_cast<Vec<u8>&&>(v)) {}
  Vec<u8> bytes_;
};

// Slicing off a character boundary.
[[noreturn]] TARN_EXPORT TARN_COLD void slice_error_fail(Wtf8 s, usize begin, usize end,
                                                         const Location& loc = Location::caller());

}  // namespace tarn::std::sys_common::wtf8
