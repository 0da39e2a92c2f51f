// Platform strings: `OsStr` borrows and `OsString` owns a byte sequence that
// the operating system gave or will take (names, arguments, environment).
// On this platform any bytes are allowed; UTF-8 is checked only on request.
#pragma once

#include <cstring>
#include <new>

#include "tarn/alloc/string.hpp"
#include "tarn/alloc/vec.hpp"
#include "tarn/core/option.hpp"
#include "tarn/core/result.hpp"
#include "tarn/std/sys_common/os_str_bytes.hpp"
#include "tarn/core/str/converts.hpp"

namespace tarn::std::ffi::os_str {

// The lossy conversion: each invalid sequence becomes U+FFFD.
inline Cow<Str> utf8_lossy(Bytes b) { return String::from_utf8_lossy(b); }

class OsString;
class OsStrMut;

class OsStr {
 public:
  constexpr OsStr() = default;
  static OsStr from_bytes(Bytes b) { return OsStr(b); }
  static OsStr from_str(Str s) { return OsStr(s.as_bytes()); }
  Bytes as_bytes() const { return inner_.inner; }
  usize len() const { return inner_.inner.len(); }
  bool is_empty() const { return len() == 0; }

  Option<Str> to_str() const {
    auto r = core::str::from_utf8(as_bytes());
    if (r.is_err()) return None;
    return Some(r.value());
  }
  Cow<Str> to_string_lossy() const { return utf8_lossy(as_bytes()); }
  inline OsString to_os_string() const;
  bool is_ascii() const {
    for (u8 b : as_bytes())
      if (b >= 0x80) return false;
    return true;
  }
  inline OsString to_ascii_lowercase() const;
  inline OsString to_ascii_uppercase() const;
  inline void clone_into(OsString& target) const;
  bool eq_ignore_ascii_case(OsStr o) const {
    if (len() != o.len()) return false;
    for (usize i = 0; i < len(); ++i)
      if (lower(as_bytes().ptr[i]) != lower(o.as_bytes().ptr[i])) return false;
    return true;
  }

  static u8 lower(u8 b) { return b >= 'A' && b <= 'Z' ? static_cast<u8>(b + 32) : b; }
  static u8 upper(u8 b) { return b >= 'a' && b <= 'z' ? static_cast<u8>(b - 32) : b; }

  core::fmt::Result fmt_debug(core::fmt::Formatter& f) const { return inner_.fmt_debug(f); }
  // Lossy: invalid sequences show as U+FFFD.
  core::fmt::Result fmt_display(core::fmt::Formatter& f) const { return inner_.fmt_display(f); }

  friend bool operator==(OsStr a, OsStr b) { return a.as_bytes() == b.as_bytes(); }
  friend bool operator==(OsStr a, Str b) { return a.as_bytes() == b.as_bytes(); }
  friend auto operator<=>(OsStr a, OsStr b) {
    usize n = a.len() < b.len() ? a.len() : b.len();
    int c = n ? ::memcmp(a.as_bytes().ptr, b.as_bytes().ptr, n) : 0;
    if (c != 0) return c <=> 0;
    return a.len() <=> b.len();
  }

 private:
  explicit OsStr(Bytes b) : inner_{b} {}
  sys_common::os_str_bytes::Slice inner_;
};

// A view whose bytes may change in place (`&mut OsStr`).
class OsStrMut {
 public:
  static OsStrMut from_bytes_mut(Slice<u8> b) { return OsStrMut(b); }
  Slice<u8> as_bytes_mut() const { return bytes_; }
  OsStr as_os_str() const { return OsStr::from_bytes(bytes_); }
  operator OsStr() const { return as_os_str(); }
  usize len() const { return bytes_.len(); }
  // ASCII letters only; other bytes stay.
  void make_ascii_lowercase() const {
    for (u8& b : bytes_) b = OsStr::lower(b);
  }
  void make_ascii_uppercase() const {
    for (u8& b : bytes_) b = OsStr::upper(b);
  }

 private:
  explicit OsStrMut(Slice<u8> b) : bytes_(b) {}
  Slice<u8> bytes_;
};

}  // namespace tarn::std::ffi::os_str

namespace tarn::alloc::boxed {

// An owned `OsStr` in a block of exactly its length (no block when empty).
template <>
class Box<::tarn::std::ffi::os_str::OsStr> {
  using OsStr = ::tarn::std::ffi::os_str::OsStr;

 public:
  // Empty, without a block.
  Box() = default;
  explicit Box(Box<u8[]> b) : inner_(static_cast<Box<u8[]>&&>(b)) {}
  // Copies.
  static Box from(OsStr s) { return Box(Vec<u8>::from_slice(s.as_bytes()).into_boxed_slice()); }
  Box(Box&&) = default;
  Box& operator=(Box&&) = default;
  OsStr as_os_str() const { return OsStr::from_bytes(Bytes(inner_.begin(), inner_.len())); }
  OsStr operator*() const { return as_os_str(); }
  operator OsStr() const { return as_os_str(); }
  usize len() const { return inner_.len(); }
  Box<u8[]> into_bytes() { return static_cast<Box<u8[]>&&>(inner_); }
  // Takes the block as the string's storage.
  inline ::tarn::std::ffi::os_str::OsString into_os_string();
  core::fmt::Result fmt_debug(core::fmt::Formatter& f) const { return as_os_str().fmt_debug(f); }

 private:
  Box<u8[]> inner_;
};

}  // namespace tarn::alloc::boxed

namespace tarn::std::ffi::os_str {

class OsString {
 public:
  OsString() = default;
  static OsString with_capacity(usize n) { return OsString(Vec<u8>::with_capacity(n)); }
  static OsString from_vec(Vec<u8> v) { return OsString(static_cast<Vec<u8>&&>(v)); }
  static OsString from(Str s) { return OsString(Vec<u8>::from_slice(s.as_bytes())); }
  static OsString from(String s) { return OsString(s.into_bytes()); }
  template <usize N>
  static OsString from(const char (&lit)[N]) {
    return from(Str(lit, N - 1));
  }
  // A boxed OsStr is its byte array; converting back keeps the storage.
  static OsString from_boxed(Box<u8[]> b) {
    usize n = b.len();
    if (n == 0) return OsString();
    u8* p = b.begin();
    forget_box(b);
    return OsString(Vec<u8>::from_raw_parts(p, n, n));
  }
  OsString(const OsString&) = delete;  // move-only: copy with .clone()
  OsString(OsString&&) = default;
  OsString& operator=(OsString&&) = default;
  OsString clone() const { return OsString(inner_.inner.clone()); }

  OsStr as_os_str() const { return OsStr::from_bytes(inner_.inner.as_slice()); }
  operator OsStr() const { return as_os_str(); }
  Bytes as_bytes() const { return inner_.inner.as_slice(); }
  Vec<u8> into_vec() { return static_cast<Vec<u8>&&>(inner_.inner); }
  usize len() const { return inner_.inner.len(); }
  bool is_empty() const { return len() == 0; }

  void push(Str s) { inner_.inner.extend_from_slice(s.as_bytes()); }
  void push(OsStr s) { inner_.inner.extend_from_slice(s.as_bytes()); }
  void clear() { inner_.inner.clear(); }
  usize capacity() const { return inner_.inner.capacity(); }
  void reserve(usize n) { inner_.inner.reserve(n); }
  void reserve_exact(usize n) { inner_.inner.reserve_exact(n); }
  void shrink_to_fit() { inner_.inner.shrink_to_fit(); }
  // Valid UTF-8 becomes a String; otherwise the bytes come back unchanged.
  Result<String, OsString> into_string() {
    if (core::str::from_utf8(as_bytes()).is_err())
      return Err(static_cast<OsString&&>(*this));
    return Ok(String::from_utf8_unchecked(into_vec()));
  }
  // Shrinks to the length first.
  Box<OsStr> into_boxed_os_str() { return Box<OsStr>(inner_.inner.into_boxed_slice()); }

  OsStrMut as_mut_os_str() { return OsStrMut::from_bytes_mut(inner_.inner.as_mut_slice()); }
  void make_ascii_lowercase() { as_mut_os_str().make_ascii_lowercase(); }
  void make_ascii_uppercase() { as_mut_os_str().make_ascii_uppercase(); }
  Vec<u8>& as_mut_vec() { return inner_.inner; }

  core::fmt::Result fmt_debug(core::fmt::Formatter& f) const { return inner_.fmt_debug(f); }
  core::fmt::Result fmt_display(core::fmt::Formatter& f) const { return inner_.fmt_display(f); }

  friend bool operator==(const OsString& a, const OsString& b) {
    return a.as_bytes() == b.as_bytes();
  }
  friend bool operator==(const OsString& a, Str b) { return a.as_bytes() == b.as_bytes(); }
  friend bool operator==(const OsString& a, OsStr b) { return a.as_bytes() == b.as_bytes(); }

 private:
  // Forgets the box without freeing it; the caller adopted the block.
  static void forget_box(Box<u8[]>& b) { ::new (static_cast<void*>(&b)) Box<u8[]>(); }
  explicit OsString(Vec<u8> v) : inner_{static_cast<Vec<u8>&&>(v)} {}
  sys_common::os_str_bytes::Buf inner_;
};

inline OsString OsStr::to_os_string() const { return OsString::from_vec(Vec<u8>::from_slice(as_bytes())); }
inline OsString OsStr::to_ascii_lowercase() const {
  OsString s = to_os_string();
  s.make_ascii_lowercase();
  return s;
}
inline OsString OsStr::to_ascii_uppercase() const {
  OsString s = to_os_string();
  s.make_ascii_uppercase();
  return s;
}
inline void OsStr::clone_into(OsString& target) const {
  target.clear();
  target.push(*this);
}

}  // namespace tarn::std::ffi::os_str

inline tarn::std::ffi::os_str::OsString tarn::alloc::boxed::Box<tarn::std::ffi::os_str::OsStr>::into_os_string() {
  return ::tarn::std::ffi::os_str::OsString::from_boxed(into_bytes());
}

namespace tarn::std::ffi {
using os_str::OsStr;
using os_str::OsStrMut;
using os_str::OsString;
}  // namespace tarn::std::ffi
