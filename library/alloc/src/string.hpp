// `String`: owned, growable UTF-8 text; a `Vec<u8>` that always holds valid
// UTF-8.
#pragma once

#include "alloc/src/vec.hpp"
#include "core/src/str/mod.hpp"

namespace tarn::alloc::string {

class String {
 public:
  String() = default;
  static String with_capacity(usize n) { return String(Vec<u8>::with_capacity(n)); }
  static String from(Str s) { return String(Vec<u8>::from_slice(s.as_bytes())); }
  // The bytes must be UTF-8.
  static String from_utf8_unchecked(Vec<u8> bytes) { return String(static_cast<Vec<u8>&&>(bytes)); }
  String(String&&) = default;
  String& operator=(String&&) = default;
  String clone() const { return String(vec_.clone()); }

  usize len() const { return vec_.len(); }
  bool is_empty() const { return vec_.is_empty(); }
  usize capacity() const { return vec_.capacity(); }
  Str as_str() const { return Str(vec_.as_ptr(), vec_.len()); }
  operator Str() const { return as_str(); }
  Bytes as_bytes() const { return vec_.as_slice(); }
  const u8* as_ptr() const { return vec_.as_ptr(); }
  // The caller keeps the bytes UTF-8.
  Vec<u8>& as_mut_vec() { return vec_; }
  Vec<u8> into_bytes() { return static_cast<Vec<u8>&&>(vec_); }

  void push_str(Str s) { vec_.extend_from_slice(s.as_bytes()); }
  void push(Char c) {
    u8 buf[4];
    vec_.extend_from_slice(Bytes(buf, encode_utf8(c, buf)));
  }
  void reserve(usize n) { vec_.reserve(n); }
  void reserve_exact(usize n) { vec_.reserve_exact(n); }
  Result<Unit, TryReserveError> try_reserve(usize n) { return vec_.try_reserve(n); }
  void shrink_to_fit() { vec_.shrink_to_fit(); }
  void clear() { vec_.clear(); }

  // Writes the UTF-8 form of `c` (a scalar value) and returns its length.
  static usize encode_utf8(Char c, u8* out) {
    u32 v = static_cast<u32>(c);
    if (v < 0x80) {
      out[0] = static_cast<u8>(v);
      return 1;
    }
    if (v < 0x800) {
      out[0] = static_cast<u8>(0xC0 | (v >> 6));
      out[1] = static_cast<u8>(0x80 | (v & 0x3F));
      return 2;
    }
    if (v < 0x10000) {
      out[0] = static_cast<u8>(0xE0 | (v >> 12));
      out[1] = static_cast<u8>(0x80 | ((v >> 6) & 0x3F));
      out[2] = static_cast<u8>(0x80 | (v & 0x3F));
      return 3;
    }
    out[0] = static_cast<u8>(0xF0 | (v >> 18));
    out[1] = static_cast<u8>(0x80 | ((v >> 12) & 0x3F));
    out[2] = static_cast<u8>(0x80 | ((v >> 6) & 0x3F));
    out[3] = static_cast<u8>(0x80 | (v & 0x3F));
    return 4;
  }

  friend bool operator==(const String& a, const String& b) { return a.as_str() == b.as_str(); }
  friend bool operator==(const String& a, Str b) { return a.as_str() == b; }

 private:
  explicit String(Vec<u8> v) : vec_(static_cast<Vec<u8>&&>(v)) {}
  Vec<u8> vec_;
};

}  // namespace tarn::alloc::string

namespace tarn {
using alloc::string::String;
}
