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

/// The bytes as text, each invalid UTF-8 sequence replaced by U+FFFD
/// (borrowed when already valid).
inline Cow<Str> utf8_lossy(Bytes b) { return String::from_utf8_lossy(b); }

// Declared ahead because OsStr's members return an OsString by value; their bodies come after that
// class, where it is complete.
class OsString;
class OsStrMut;

/// A borrowed platform string: the bytes the operating system gives or
/// takes (file names, arguments, environment). Any bytes are allowed;
/// UTF-8 is checked only by `to_str`. Like a string view it must not
/// outlive what it was made from. `{}` prints it lossily (U+FFFD for
/// invalid sequences), `{:?}` as a quoted string with escapes ("a\xFF").
/// @snippet ffi.cpp os_str
class OsStr {
 public:
  /// The empty string.
  constexpr OsStr() = default;
  /// A view of the bytes `b`.
  static OsStr from_bytes(Bytes b) { return OsStr(b); }
  /// A view of the text `s`.
  static OsStr from_str(Str s) { return OsStr(s.as_bytes()); }
  /// The bytes.
  Bytes as_bytes() const { return inner_.inner; }
  /// The length in bytes.
  usize len() const { return inner_.inner.len(); }
  /// No bytes.
  bool is_empty() const { return len() == 0; }

  /// The string as text; none when it is not UTF-8.
  Option<Str> to_str() const {
    auto r = core::str::from_utf8(as_bytes());
    if (r.is_err()) return None;
    return Some(r.value());
  }
  /// The string as text, each invalid sequence replaced by U+FFFD (borrowed
  /// when it is valid).
  Cow<Str> to_string_lossy() const { return utf8_lossy(as_bytes()); }
  /// An owned copy.
  inline OsString to_os_string() const;
  /// Every byte is below 0x80.
  bool is_ascii() const {
    for (u8 b : as_bytes())
      if (b >= 0x80) return false;
    return true;
  }
  /// A copy with 'A' to 'Z' made lowercase; other bytes unchanged.
  inline OsString to_ascii_lowercase() const;
  /// A copy with 'a' to 'z' made uppercase; other bytes unchanged.
  inline OsString to_ascii_uppercase() const;
  /// Replaces `target`'s bytes with these, reusing its room.
  inline void clone_into(OsString& target) const;
  /// Equal but for the case of ASCII letters.
  bool eq_ignore_ascii_case(OsStr o) const {
    if (len() != o.len()) return false;
    for (usize i = 0; i < len(); ++i)
      if (lower(as_bytes().ptr[i]) != lower(o.as_bytes().ptr[i])) return false;
    return true;
  }

  /// @private
  static u8 lower(u8 b) { return b >= 'A' && b <= 'Z' ? static_cast<u8>(b + 32) : b; }
  /// @private
  static u8 upper(u8 b) { return b >= 'a' && b <= 'z' ? static_cast<u8>(b - 32) : b; }

  core::fmt::Result fmt_debug(core::fmt::Formatter& f) const { return inner_.fmt_debug(f); }
  // Lossy: invalid sequences show as U+FFFD.
  core::fmt::Result fmt_display(core::fmt::Formatter& f) const { return inner_.fmt_display(f); }

  /// The same bytes.
  friend bool operator==(OsStr a, OsStr b) { return a.as_bytes() == b.as_bytes(); }
  /// The same bytes as the text.
  friend bool operator==(OsStr a, Str b) { return a.as_bytes() == b.as_bytes(); }
  /// Byte by byte, then the shorter first.
  friend auto operator<=>(OsStr a, OsStr b) {
    // Orders by unsigned byte value over the shared prefix, then by length: "ab" against "abc"
    // compares 2 equal bytes, and the shorter one sorts first. With an empty side n is 0 and
    // memcmp is skipped, so an empty view's pointer is never handed to it.
    usize n = a.len() < b.len() ? a.len() : b.len();
    int c = n ? ::memcmp(a.as_bytes().ptr, b.as_bytes().ptr, n) : 0;
    if (c != 0) return c <=> 0;
    return a.len() <=> b.len();
  }

 private:
  explicit OsStr(Bytes b) : inner_{b} {}
  sys_common::os_str_bytes::Slice inner_;
};

/// A view of a platform string whose bytes may change in place, from
/// `OsString::as_mut_os_str`; it converts to `OsStr`.
class OsStrMut {
 public:
  /// A view of the writable bytes `b`.
  static OsStrMut from_bytes_mut(Slice<u8> b) { return OsStrMut(b); }
  /// The bytes, writable.
  Slice<u8> as_bytes_mut() const { return bytes_; }
  /// The bytes as an `OsStr`.
  OsStr as_os_str() const { return OsStr::from_bytes(bytes_); }
  /// The bytes as an `OsStr`.
  operator OsStr() const { return as_os_str(); }
  /// The length in bytes.
  usize len() const { return bytes_.len(); }
  /// Makes 'A' to 'Z' lowercase in place; other bytes stay.
  void make_ascii_lowercase() const {
    // The loop variable must be a reference; a copy would leave the viewed bytes unchanged.
    for (u8& b : bytes_) b = OsStr::lower(b);
  }
  /// Makes 'a' to 'z' uppercase in place; other bytes stay.
  void make_ascii_uppercase() const {
    for (u8& b : bytes_) b = OsStr::upper(b);
  }

 private:
  explicit OsStrMut(Slice<u8> b) : bytes_(b) {}
  Slice<u8> bytes_;
};

}  // namespace tarn::std::ffi::os_str

namespace tarn::alloc::boxed {

/// An owned `OsStr` in a block of exactly its length (no block when
/// empty); `OsString::into_boxed_os_str` makes one.
template <>
class Box<::tarn::std::ffi::os_str::OsStr> {
  using OsStr = ::tarn::std::ffi::os_str::OsStr;

 public:
  /// Empty, without a block.
  Box() = default;
  /// Takes over the bytes of `b`.
  explicit Box(Box<u8[]> b) : inner_(static_cast<Box<u8[]>&&>(b)) {}
  /// A copy of `s`.
  static Box from(OsStr s) { return Box(Vec<u8>::from_slice(s.as_bytes()).into_boxed_slice()); }
  /// Takes the bytes over.
  Box(Box&&) = default;
  /// Takes the bytes over, freeing the old ones.
  Box& operator=(Box&&) = default;
  /// The string, borrowed.
  OsStr as_os_str() const { return OsStr::from_bytes(Bytes(inner_.begin(), inner_.len())); }
  /// The string, borrowed.
  OsStr operator*() const { return as_os_str(); }
  /// The string, borrowed.
  operator OsStr() const { return as_os_str(); }
  /// The length in bytes.
  usize len() const { return inner_.len(); }
  /// Gives up the bytes.
  Box<u8[]> into_bytes() { return static_cast<Box<u8[]>&&>(inner_); }
  /// An `OsString` that takes the block as its storage, without copying.
  inline ::tarn::std::ffi::os_str::OsString into_os_string();
  core::fmt::Result fmt_debug(core::fmt::Formatter& f) const { return as_os_str().fmt_debug(f); }

 private:
  Box<u8[]> inner_;
};

}  // namespace tarn::alloc::boxed

namespace tarn::std::ffi::os_str {

/// An owned, growable platform string: any bytes. Converts implicitly to
/// `OsStr`; move-only (`clone()` copies). `into_string` gives a `String`
/// when the bytes are UTF-8.
/// @snippet ffi.cpp os_string
class OsString {
 public:
  /// The empty string, without a block.
  OsString() = default;
  /// The empty string with room for `n` bytes.
  static OsString with_capacity(usize n) { return OsString(Vec<u8>::with_capacity(n)); }
  /// Takes over the bytes of `v`.
  static OsString from_vec(Vec<u8> v) { return OsString(static_cast<Vec<u8>&&>(v)); }
  /// A copy of `s`.
  static OsString from(Str s) { return OsString(Vec<u8>::from_slice(s.as_bytes())); }
  /// Takes over the bytes of `s`.
  static OsString from(String s) { return OsString(s.into_bytes()); }
  /// A copy of a literal, without its final NUL.
  template <usize N>
  static OsString from(const char (&lit)[N]) {
    return from(Str(lit, N - 1));
  }
  /// Takes over the block of a boxed `OsStr`, without copying.
  static OsString from_boxed(Box<u8[]> b) {
    usize n = b.len();
    if (n == 0) return OsString();
    u8* p = b.begin();
    forget_box(b);
    return OsString(Vec<u8>::from_raw_parts(p, n, n));
  }
  /// Move-only: copy with `clone()`.
  OsString(const OsString&) = delete;  // move-only: copy with .clone()
  /// Takes the bytes over.
  OsString(OsString&&) = default;
  /// Takes the bytes over, freeing the old ones.
  OsString& operator=(OsString&&) = default;
  /// A copy.
  OsString clone() const { return OsString(inner_.inner.clone()); }

  /// The string, borrowed.
  OsStr as_os_str() const { return OsStr::from_bytes(inner_.inner.as_slice()); }
  /// The string, borrowed.
  operator OsStr() const { return as_os_str(); }
  /// The bytes.
  Bytes as_bytes() const { return inner_.inner.as_slice(); }
  /// Gives up the bytes as a vector.
  Vec<u8> into_vec() { return static_cast<Vec<u8>&&>(inner_.inner); }
  /// The length in bytes.
  usize len() const { return inner_.inner.len(); }
  /// No bytes.
  bool is_empty() const { return len() == 0; }

  /// Appends the text `s`.
  void push(Str s) { inner_.inner.extend_from_slice(s.as_bytes()); }
  /// Appends the bytes of `s`.
  void push(OsStr s) { inner_.inner.extend_from_slice(s.as_bytes()); }
  /// Empties it, keeping the room.
  void clear() { inner_.inner.clear(); }
  /// The bytes it has room for.
  usize capacity() const { return inner_.inner.capacity(); }
  /// Makes room for `n` more bytes, growing as a vector does.
  void reserve(usize n) { inner_.inner.reserve(n); }
  /// Makes room for exactly `n` more bytes.
  void reserve_exact(usize n) { inner_.inner.reserve_exact(n); }
  /// Gives back the room beyond the length.
  void shrink_to_fit() { inner_.inner.shrink_to_fit(); }
  /// The bytes as a `String` when they are UTF-8; otherwise `Err` with the
  /// string unchanged.
  Result<String, OsString> into_string() {
    if (core::str::from_utf8(as_bytes()).is_err())
      return Err(static_cast<OsString&&>(*this));
    // The check above covered these same bytes, which is the precondition of the unchecked
    // conversion. Both outcomes move the storage out of this string.
    return Ok(String::from_utf8_unchecked(into_vec()));
  }
  /// The bytes in a block of exactly their length (shrunk first).
  Box<OsStr> into_boxed_os_str() { return Box<OsStr>(inner_.inner.into_boxed_slice()); }

  /// A view whose bytes may change in place.
  OsStrMut as_mut_os_str() { return OsStrMut::from_bytes_mut(inner_.inner.as_mut_slice()); }
  /// Makes 'A' to 'Z' lowercase in place.
  void make_ascii_lowercase() { as_mut_os_str().make_ascii_lowercase(); }
  /// Makes 'a' to 'z' uppercase in place.
  void make_ascii_uppercase() { as_mut_os_str().make_ascii_uppercase(); }
  /// The bytes as a vector, to change.
  Vec<u8>& as_mut_vec() { return inner_.inner; }

  core::fmt::Result fmt_debug(core::fmt::Formatter& f) const { return inner_.fmt_debug(f); }
  core::fmt::Result fmt_display(core::fmt::Formatter& f) const { return inner_.fmt_display(f); }

  /// The same bytes.
  friend bool operator==(const OsString& a, const OsString& b) {
    return a.as_bytes() == b.as_bytes();
  }
  /// The same bytes as the text.
  friend bool operator==(const OsString& a, Str b) { return a.as_bytes() == b.as_bytes(); }
  /// The same bytes.
  friend bool operator==(const OsString& a, OsStr b) { return a.as_bytes() == b.as_bytes(); }

 private:
  // Forgets the box without freeing it; the caller adopted the block.
  static void forget_box(Box<u8[]>& b) { ::new (static_cast<void*>(&b)) Box<u8[]>(); }
  explicit OsString(Vec<u8> v) : inner_{static_cast<Vec<u8>&&>(v)} {}
  sys_common::os_str_bytes::Buf inner_;
};

inline OsString OsStr::to_os_string() const { return OsString::from_vec(Vec<u8>::from_slice(as_bytes())); }
inline OsString OsStr::to_ascii_lowercase() const {
  // The case change runs on an owned copy, so the viewed bytes stay as they are.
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
  // Clearing first makes the push replace the old content instead of adding to it. This view must
  // not point into the target, whose content is dropped before the bytes are read.
  target.clear();
  target.push(*this);
}

}  // namespace tarn::std::ffi::os_str

/// @cond
inline tarn::std::ffi::os_str::OsString tarn::alloc::boxed::Box<tarn::std::ffi::os_str::OsStr>::into_os_string() {
  return ::tarn::std::ffi::os_str::OsString::from_boxed(into_bytes());
}
/// @endcond

namespace tarn::std::ffi {
using os_str::OsStr;
using os_str::OsStrMut;
using os_str::OsString;
}  // namespace tarn::std::ffi
