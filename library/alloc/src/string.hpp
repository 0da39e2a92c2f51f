// `String`: owned, growable UTF-8 text; a `Vec<u8>` that always holds valid
// UTF-8.
#pragma once

#include <string.h>

#include "tarn/alloc/borrow.hpp"
#include "tarn/alloc/vec.hpp"
#include "tarn/core/char_/methods.hpp"
#include "tarn/core/char_/decode.hpp"
#include "tarn/core/fmt/engine.hpp"
#include "tarn/core/str/lossy.hpp"
#include "tarn/core/str/mod.hpp"
#include "tarn/core/str/validations.hpp"

namespace tarn::alloc::string {

class String;

// The bytes `String::from_utf8` refused, handed back intact, and why.
class FromUtf8Error {
 public:
  FromUtf8Error(Vec<u8> bytes, core::str::Utf8Error error)
      : bytes_(static_cast<Vec<u8>&&>(bytes)), error_(error) {}
  Bytes as_bytes() const { return bytes_.as_slice(); }
  Vec<u8> into_bytes() { return static_cast<Vec<u8>&&>(bytes_); }
  const core::str::Utf8Error& utf8_error() const { return error_; }
  static Str description() { return "invalid utf-8"; }
  TARN_EXPORT core::fmt::Result fmt_display(core::fmt::Formatter& f) const;
  TARN_EXPORT core::fmt::Result fmt_debug(core::fmt::Formatter& f) const;

 private:
  Vec<u8> bytes_;
  core::str::Utf8Error error_;
};

struct FromUtf16Error {
  Unit _0{};
  static Str message() { return "invalid utf-16: lone surrogate found"; }
  static Str description() { return "invalid utf-16"; }
  TARN_EXPORT core::fmt::Result fmt_display(core::fmt::Formatter& f) const;
  TARN_EXPORT core::fmt::Result fmt_debug(core::fmt::Formatter& f) const;
};

// A new text dropped unused is a mistake (`s.to_uppercase();` changes nothing).
class [[nodiscard]] String {
 public:
  String() = default;
  static String with_capacity(usize n) { return String(Vec<u8>::with_capacity(n)); }
  static String from(Str s) { return String(Vec<u8>::from_slice(s.as_bytes())); }
  // `String s = "text";`: a literal, or a char buffer up to its first NUL.
  // Bytes that are not UTF-8 panic "a C++ string is not UTF-8: {error}".
  template <usize N>
  String(const char (&text)[N], const Location& loc = Location::caller())
      : String(from(core::str::checked_cxx(text, ::strnlen(text, N), loc))) {}
  // From `std::string`, `std::string_view`: checked as above.
  template <core::str::CxxString S>
  explicit String(const S& s, const Location& loc = Location::caller())
      : String(from(core::str::checked_cxx(s.data(), s.size(), loc))) {}
  // The bytes must be UTF-8.
  static String from_utf8_unchecked(Vec<u8> bytes) { return String(static_cast<Vec<u8>&&>(bytes)); }
  // Takes the vector; when it is not UTF-8 the error gives it back.
  static Result<String, FromUtf8Error> from_utf8(Vec<u8> vec) {
    auto r = core::str::run_utf8_validation(vec.as_slice());
    if (r.is_err()) return Err(FromUtf8Error(static_cast<Vec<u8>&&>(vec), r.error()));
    return Ok(String(static_cast<Vec<u8>&&>(vec)));
  }
  // Borrowed when `v` is already UTF-8, else a copy with U+FFFD for each
  // broken sequence.
  static borrow::Cow<Str> from_utf8_lossy(Bytes v);
  static Result<String, FromUtf16Error> from_utf16(Slice<const u16> v) {
    String out = with_capacity(v.len());
    auto it = core::char_::decode_utf16(v);
    for (;;) {
      auto item = it.next();
      if (item.is_none()) break;
      if (item->is_err()) return Err(FromUtf16Error{});
      out.push(item->value());
    }
    return Ok(static_cast<String&&>(out));
  }
  // Every unpaired surrogate becomes U+FFFD.
  static String from_utf16_lossy(Slice<const u16> v) {
    String out = with_capacity(v.len());
    auto it = core::char_::decode_utf16(v);
    for (;;) {
      auto item = it.next();
      if (item.is_none()) break;
      out.push(item->is_ok() ? item->value() : U'\uFFFD');
    }
    return out;
  }
  // A copy of borrowed text, spelt out; `String::from(s)` says the same.
  explicit String(Str s) : String(from(s)) {}
  String(const String&) = delete;  // move-only: copy with .clone()
  String(String&&) = default;
  String& operator=(String&&) = default;
  String clone() const { return String(vec_.clone()); }

  usize len() const { return vec_.len(); }
  bool is_empty() const { return vec_.is_empty(); }
  usize capacity() const { return vec_.capacity(); }
  Str as_str() const { return Str(vec_.as_ptr(), vec_.len()); }
  operator Str() const { return as_str(); }
  // To `std::string_view`, as `Str` converts.
  template <core::str::CxxString S>
    requires ::std::is_convertible_v<Str, S>
  operator S() const {
    return as_str();
  }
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
  static usize encode_utf8(Char c, u8* out) { return core::char_::encode_utf8_raw(c, out); }

  String& operator+=(Str s) {
    push_str(s);
    return *this;
  }
  String& operator+=(Char c) {
    push(c);
    return *this;
  }
  // An operator takes no caller location, so a C++ string that is not
  // UTF-8 panics here; `s += Str(cxx)` names the caller instead.
  template <core::str::CxxString S>
  String& operator+=(const S& s) {
    push_str(Str(s));
    return *this;
  }

  friend bool operator==(const String& a, const String& b) { return a.as_str() == b.as_str(); }
  friend bool operator==(const String& a, Str b) { return a.as_str() == b; }
  template <usize N>
  friend bool operator==(const String& a, const char (&b)[N]) {
    return a.as_str() == Str(b, ::strnlen(b, N));
  }
  template <core::str::CxxString S>
  friend bool operator==(const String& a, const S& b) {
    return a.as_str() == b;
  }

 private:
  explicit String(Vec<u8> v) : vec_(static_cast<Vec<u8>&&>(v)) {}
  Vec<u8> vec_;
};

}  // namespace tarn::alloc::string

namespace tarn::alloc::borrow {

// Text that is either borrowed or owned.
template <>
class Cow<Str> {
 public:
  static Cow Borrowed(Str s) { return Cow(s); }
  static Cow Owned(string::String s) { return Cow(static_cast<string::String&&>(s)); }
  Cow(Cow&&) = default;
  Cow& operator=(Cow&&) = default;

  bool is_borrowed() const { return !owned_; }
  bool is_owned() const { return owned_; }
  Str as_str() const { return owned_ ? own_.as_str() : borrowed_; }
  operator Str() const { return as_str(); }
  // Formats as the text it holds.
  core::fmt::Result fmt_display(core::fmt::Formatter& f) const { return f.pad(as_str()); }
  core::fmt::Result fmt_debug(core::fmt::Formatter& f) const { return core::fmt::Debug<Str>::fmt(as_str(), f); }
  string::String into_owned() {
    if (owned_) return static_cast<string::String&&>(own_);
    return string::String::from(borrowed_);
  }

 private:
  explicit Cow(Str s) : borrowed_(s), owned_(false) {}
  explicit Cow(string::String s) : own_(static_cast<string::String&&>(s)), owned_(true) {}
  Str borrowed_;
  string::String own_;
  bool owned_;
};

}  // namespace tarn::alloc::borrow

namespace tarn::alloc::string {

inline borrow::Cow<Str> String::from_utf8_lossy(Bytes v) {
  if (core::str::run_utf8_validation(v).is_ok())
    return borrow::Cow<Str>::Borrowed(Str::from_utf8_unchecked(v));
  String out = with_capacity(v.len());
  auto it = core::str::Utf8Lossy::from_bytes(v).chunks();
  for (;;) {
    auto chunk = it.next();
    if (chunk.is_none()) break;
    if (!chunk->valid.is_empty()) out.push_str(chunk->valid);
    if (!chunk->broken.is_empty()) out.push_str("\xEF\xBF\xBD");
  }
  return borrow::Cow<Str>::Owned(static_cast<String&&>(out));
}

}  // namespace tarn::alloc::string

namespace tarn {
using alloc::borrow::Cow;
using alloc::string::String;
}
