// C strings: `CStr` borrows and `CString` owns bytes that end in exactly one
// NUL, the form every name takes on its way into the C library. Each checking
// constructor returns an error that gives the caller's bytes back.
#pragma once

#include <cstring>
#include <type_traits>

#include "tarn/alloc/boxed.hpp"
#include "tarn/alloc/string.hpp"
#include "tarn/alloc/vec.hpp"
#include "tarn/core/option.hpp"
#include "tarn/core/result.hpp"
#include "tarn/std/ffi/os_str.hpp"
#include "tarn/core/str/converts.hpp"
#include "tarn/core/str/error.hpp"

namespace tarn::std::ffi::c_str {

using core::str::Utf8Error;

// The first NUL was at `position` in `bytes`.
class NulError {
 public:
  NulError(usize pos, Vec<u8> bytes) : pos_(pos), bytes_(static_cast<Vec<u8>&&>(bytes)) {}
  usize nul_position() const { return pos_; }
  Vec<u8> into_vec() { return static_cast<Vec<u8>&&>(bytes_); }
  Bytes as_bytes() const { return bytes_.as_slice(); }
  Str description() const { return "nul byte found in data"; }
  TARN_EXPORT core::fmt::Result fmt_display(core::fmt::Formatter& f) const;
  TARN_EXPORT core::fmt::Result fmt_debug(core::fmt::Formatter& f) const;

 private:
  usize pos_;
  Vec<u8> bytes_;
};

struct FromBytesWithNulErrorKind {
  enum Tag : u8 { InteriorNul, NotNulTerminated } tag;
  usize pos;  // InteriorNul only
  static FromBytesWithNulErrorKind interior_nul(usize p) { return {InteriorNul, p}; }
  static FromBytesWithNulErrorKind not_nul_terminated() { return {NotNulTerminated, 0}; }
  TARN_EXPORT core::fmt::Result fmt_debug(core::fmt::Formatter& f) const;
  friend bool operator==(FromBytesWithNulErrorKind a, FromBytesWithNulErrorKind b) {
    return a.tag == b.tag && (a.tag != InteriorNul || a.pos == b.pos);
  }
};

struct FromBytesWithNulError {
  FromBytesWithNulErrorKind kind;
  Str description() const {
    return kind.tag == FromBytesWithNulErrorKind::InteriorNul
               ? Str("data provided contains an interior nul byte")
               : Str("data provided is not nul terminated");
  }
  TARN_EXPORT core::fmt::Result fmt_display(core::fmt::Formatter& f) const;
  TARN_EXPORT core::fmt::Result fmt_debug(core::fmt::Formatter& f) const;
  friend bool operator==(const FromBytesWithNulError& a, const FromBytesWithNulError& b) {
    return a.kind == b.kind;
  }
};

class FromVecWithNulError {
 public:
  FromVecWithNulError(FromBytesWithNulErrorKind k, Vec<u8> bytes)
      : error_kind(k), bytes_(static_cast<Vec<u8>&&>(bytes)) {}
  Bytes as_bytes() const { return bytes_.as_slice(); }
  Vec<u8> into_bytes() { return static_cast<Vec<u8>&&>(bytes_); }
  TARN_EXPORT core::fmt::Result fmt_display(core::fmt::Formatter& f) const;
  TARN_EXPORT core::fmt::Result fmt_debug(core::fmt::Formatter& f) const;
  FromBytesWithNulErrorKind error_kind;

 private:
  Vec<u8> bytes_;
};

// A borrowed C string: `len_` counts the final NUL.
class CStr {
 public:
  // The empty C string.
  CStr() : ptr_(reinterpret_cast<const u8*>("")), len_(1) {}
  static CStr from_ptr(const char* p) {
    return CStr(reinterpret_cast<const u8*>(p), ::strlen(p) + 1);
  }
  static Result<CStr, FromBytesWithNulError> from_bytes_with_nul(Bytes b) {
    const void* nul = b.len() ? ::memchr(b.ptr, 0, b.len()) : nullptr;
    if (!nul) return Err(FromBytesWithNulError{FromBytesWithNulErrorKind::not_nul_terminated()});
    usize pos = static_cast<usize>(static_cast<const u8*>(nul) - b.ptr);
    if (pos + 1 != b.len())
      return Err(FromBytesWithNulError{FromBytesWithNulErrorKind::interior_nul(pos)});
    return Ok(CStr(b.ptr, b.len()));
  }
  // The bytes must end in their only NUL.
  static CStr from_bytes_with_nul_unchecked(Bytes b) { return CStr(b.ptr, b.len()); }

  const char* as_ptr() const { return reinterpret_cast<const char*>(ptr_); }
  Bytes to_bytes() const { return Bytes(ptr_, len_ - 1); }
  Bytes to_bytes_with_nul() const { return Bytes(ptr_, len_); }
  Result<Str, Utf8Error> to_str() const { return core::str::from_utf8(to_bytes()); }
  Cow<Str> to_string_lossy() const { return os_str::utf8_lossy(to_bytes()); }
  inline class CString to_owned() const;
  inline void clone_into(class CString& target) const;

  // The tail from `start` on, still NUL-terminated; panics past the NUL.
  CStr index_from(usize start, const Location& loc = Location::caller()) const {
    if (start >= len_) core::panicking::panic_bounds_check(start, len_, loc);
    return CStr(ptr_ + start, len_ - start);
  }

  // Quoted, every byte in the ASCII escape (\xNN lowercase).
  TARN_EXPORT core::fmt::Result fmt_debug(core::fmt::Formatter& f) const;

  friend bool operator==(CStr a, CStr b) { return a.to_bytes() == b.to_bytes(); }
  friend auto operator<=>(CStr a, CStr b) {
    usize n = a.len_ < b.len_ ? a.len_ - 1 : b.len_ - 1;
    int c = n ? ::memcmp(a.ptr_, b.ptr_, n) : 0;
    if (c != 0) return c <=> 0;
    return a.len_ <=> b.len_;
  }

 private:
  CStr(const u8* p, usize n) : ptr_(p), len_(n) {}
  const u8* ptr_;
  usize len_;
};

class IntoStringError;
class CString;

}  // namespace tarn::std::ffi::c_str

// A boxed `CStr`: an owned array of exactly its length, ending in its only
// NUL. It becomes a `CString` without copying.
template <>
class tarn::alloc::boxed::Box<tarn::std::ffi::c_str::CStr> {
  using CStr = ::tarn::std::ffi::c_str::CStr;

 public:
  // The empty C string, in a new one-byte array.
  Box() : inner_(copy(CStr())) {}
  static Box from(CStr s) { return Box(copy(s)); }
  Box(Box&&) noexcept = default;
  Box& operator=(Box&&) noexcept = default;

  CStr as_c_str() const { return CStr::from_bytes_with_nul_unchecked(Bytes(inner_.begin(), inner_.len())); }
  operator CStr() const { return as_c_str(); }
  CStr operator*() const { return as_c_str(); }
  inline ::tarn::std::ffi::c_str::CString into_c_string() &&;
  core::fmt::Result fmt_debug(core::fmt::Formatter& f) const { return as_c_str().fmt_debug(f); }

 private:
  friend class ::tarn::std::ffi::c_str::CString;
  explicit Box(Box<u8[]> b) : inner_(static_cast<Box<u8[]>&&>(b)) {}
  static Box<u8[]> copy(CStr s) { return Vec<u8>::from_slice(s.to_bytes_with_nul()).into_boxed_slice(); }
  Box<u8[]> inner_;
};

namespace tarn::std::ffi::c_str {

// An owned C string: a boxed array whose last byte is its only NUL.
class CString {
 public:
  // The empty C string (one NUL byte).
  CString() : CString(from_vec_unchecked(Vec<u8>())) {}

  // From a `String`, a byte vector, a byte slice or a text view. A string
  // literal converts as its text; a char array does not, since its unused
  // tail would come along (say `Str::from_c(buf)` or how many bytes).
  template <class B>
    requires(!::std::is_array_v<::std::remove_reference_t<B>>)
  static Result<CString, NulError> new_(B&& bytes) {
    return new_from_vec(into_vec(static_cast<B&&>(bytes)));
  }
  static Result<CString, NulError> new_(Str text) { return new_from_vec(into_vec(text)); }
  template <usize N>
  static Result<CString, NulError> new_(char (&buf)[N]) = delete;
  TARN_EXPORT static Result<CString, NulError> new_from_vec(Vec<u8> v);
  // `v` must hold no NUL.
  TARN_EXPORT static CString from_vec_unchecked(Vec<u8> v);
  TARN_EXPORT static Result<CString, FromVecWithNulError> from_vec_with_nul(Vec<u8> v);
  // `v` must end in its only NUL.
  TARN_EXPORT static CString from_vec_with_nul_unchecked(Vec<u8> v);
  // Takes back a pointer from `into_raw`.
  static CString from_raw(char* p) {
    usize n = ::strlen(p) + 1;
    return CString(Box<u8[]>::from_raw_parts(reinterpret_cast<u8*>(p), n));
  }

  CString(const CString&) = delete;  // move-only: copy with .clone()
  CString(CString&& o) noexcept : inner_(static_cast<Box<u8[]>&&>(o.inner_)) {}
  CString& operator=(CString&& o) noexcept {
    if (this != &o) {
      wipe();
      inner_ = static_cast<Box<u8[]>&&>(o.inner_);
    }
    return *this;
  }
  // A pointer kept past the drop then reads an empty string, not stale text.
  ~CString() { wipe(); }
  CString clone() const { return as_c_str().to_owned(); }

  CStr as_c_str() const { return CStr::from_bytes_with_nul_unchecked(as_bytes_with_nul()); }
  operator CStr() const { return as_c_str(); }
  const char* as_ptr() const { return reinterpret_cast<const char*>(inner_.begin()); }
  Bytes as_bytes() const { return Bytes(inner_.begin(), inner_.len() - 1); }
  Bytes as_bytes_with_nul() const { return Bytes(inner_.begin(), inner_.len()); }
  usize len_with_nul() const { return inner_.len(); }

  // Gives the array away; `from_raw` takes it back.
  char* into_raw() {
    char* p = reinterpret_cast<char*>(inner_.begin());
    ::new (static_cast<void*>(&inner_)) Box<u8[]>();
    return p;
  }
  TARN_EXPORT Vec<u8> into_bytes_with_nul();
  Vec<u8> into_bytes() {
    Vec<u8> v = into_bytes_with_nul();
    v.set_len(v.len() - 1);
    return v;
  }
  Box<CStr> into_boxed_c_str() { return Box<CStr>(static_cast<Box<u8[]>&&>(inner_)); }
  TARN_EXPORT Result<String, IntoStringError> into_string();

  core::fmt::Result fmt_debug(core::fmt::Formatter& f) const { return as_c_str().fmt_debug(f); }

  friend bool operator==(const CString& a, const CString& b) { return a.as_c_str() == b.as_c_str(); }

 private:
  explicit CString(Box<u8[]> b) : inner_(static_cast<Box<u8[]>&&>(b)) {}
  void wipe() {
    if (inner_.len() != 0) inner_.begin()[0] = 0;
  }
  static Vec<u8> into_vec(Vec<u8>&& v) { return static_cast<Vec<u8>&&>(v); }
  static Vec<u8> into_vec(String&& s) { return s.into_bytes(); }
  // Copies get room for the NUL up front so it never reallocates.
  static Vec<u8> into_vec(Bytes b) {
    Vec<u8> v = Vec<u8>::with_capacity(b.len() + 1);
    v.extend_from_slice(b);
    return v;
  }
  static Vec<u8> into_vec(Str s) { return into_vec(s.as_bytes()); }
  friend class ::tarn::alloc::boxed::Box<CStr>;
  Box<u8[]> inner_;
};

// The C string was not UTF-8; it comes back intact.
class IntoStringError {
 public:
  IntoStringError(CString inner, Utf8Error e) : inner_(static_cast<CString&&>(inner)), error_(e) {}
  CString into_cstring() { return static_cast<CString&&>(inner_); }
  Utf8Error utf8_error() const { return error_; }
  const CString& inner() const { return inner_; }
  Str description() const { return "C string contained non-utf8 bytes"; }
  const Utf8Error& source() const { return error_; }
  TARN_EXPORT core::fmt::Result fmt_display(core::fmt::Formatter& f) const;
  TARN_EXPORT core::fmt::Result fmt_debug(core::fmt::Formatter& f) const;

 private:
  CString inner_;
  Utf8Error error_;
};

inline CString CStr::to_owned() const {
  return CString::from_vec_with_nul_unchecked(Vec<u8>::from_slice(to_bytes_with_nul()));
}
inline void CStr::clone_into(CString& target) const { target = to_owned(); }

}  // namespace tarn::std::ffi::c_str

inline tarn::std::ffi::c_str::CString tarn::alloc::boxed::Box<tarn::std::ffi::c_str::CStr>::into_c_string() && {
  return ::tarn::std::ffi::c_str::CString(static_cast<Box<u8[]>&&>(inner_));
}

namespace tarn::std::ffi {
using c_str::CStr;
using c_str::CString;
using c_str::FromBytesWithNulError;
using c_str::FromBytesWithNulErrorKind;
using c_str::FromVecWithNulError;
using c_str::IntoStringError;
using c_str::NulError;
}  // namespace tarn::std::ffi
