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

/// The error of `CString::new_`: the bytes hold a NUL. It gives the bytes
/// back. Displays as "nul byte found in provided data at position: <n>".
/// @snippet ffi.cpp c_string
class NulError {
 public:
  /// The first NUL was at `pos` in `bytes`.
  NulError(usize pos, Vec<u8> bytes) : pos_(pos), bytes_(static_cast<Vec<u8>&&>(bytes)) {}
  /// The offset of the first NUL.
  usize nul_position() const { return pos_; }
  /// Gives the bytes back.
  Vec<u8> into_vec() { return static_cast<Vec<u8>&&>(bytes_); }
  /// The bytes.
  Bytes as_bytes() const { return bytes_.as_slice(); }
  /// "nul byte found in data".
  Str description() const { return "nul byte found in data"; }
  TARN_EXPORT core::fmt::Result fmt_display(core::fmt::Formatter& f) const;
  TARN_EXPORT core::fmt::Result fmt_debug(core::fmt::Formatter& f) const;

 private:
  usize pos_;
  Vec<u8> bytes_;
};

/// What was wrong with bytes that should end in their only NUL: a NUL
/// before the end (`InteriorNul`, at `pos`), or none at the end
/// (`NotNulTerminated`). `{:?}` shows "InteriorNul(3)" or
/// "NotNulTerminated".
struct FromBytesWithNulErrorKind {
  /// Which fault.
  enum Tag : u8 { InteriorNul, NotNulTerminated } tag;  ///< Which fault.
  /// The offset of the interior NUL; 0 for `NotNulTerminated`.
  usize pos;  // InteriorNul only
  /// A NUL at `p` before the end.
  static FromBytesWithNulErrorKind interior_nul(usize p) { return {InteriorNul, p}; }
  /// No NUL at the end.
  static FromBytesWithNulErrorKind not_nul_terminated() { return {NotNulTerminated, 0}; }
  TARN_EXPORT core::fmt::Result fmt_debug(core::fmt::Formatter& f) const;
  /// The same fault (and position).
  friend bool operator==(FromBytesWithNulErrorKind a, FromBytesWithNulErrorKind b) {
    return a.tag == b.tag && (a.tag != InteriorNul || a.pos == b.pos);
  }
};

/// The error of `CStr::from_bytes_with_nul`. Displays as "data provided
/// contains an interior nul byte at byte pos <n>" or "data provided is not
/// nul terminated".
struct FromBytesWithNulError {
  /// The fault.
  FromBytesWithNulErrorKind kind;
  /// The display text without the position.
  Str description() const {
    return kind.tag == FromBytesWithNulErrorKind::InteriorNul
               ? Str("data provided contains an interior nul byte")
               : Str("data provided is not nul terminated");
  }
  TARN_EXPORT core::fmt::Result fmt_display(core::fmt::Formatter& f) const;
  TARN_EXPORT core::fmt::Result fmt_debug(core::fmt::Formatter& f) const;
  /// The same fault.
  friend bool operator==(const FromBytesWithNulError& a, const FromBytesWithNulError& b) {
    return a.kind == b.kind;
  }
};

/// The error of `CString::from_vec_with_nul`; it gives the vector back.
/// Displays as "data provided contains an interior nul byte at pos <n>" or
/// "data provided is not nul terminated".
class FromVecWithNulError {
 public:
  /// The fault `k` in `bytes`.
  FromVecWithNulError(FromBytesWithNulErrorKind k, Vec<u8> bytes)
      : error_kind(k), bytes_(static_cast<Vec<u8>&&>(bytes)) {}
  /// The bytes.
  Bytes as_bytes() const { return bytes_.as_slice(); }
  /// Gives the bytes back.
  Vec<u8> into_bytes() { return static_cast<Vec<u8>&&>(bytes_); }
  TARN_EXPORT core::fmt::Result fmt_display(core::fmt::Formatter& f) const;
  TARN_EXPORT core::fmt::Result fmt_debug(core::fmt::Formatter& f) const;
  /// The fault.
  FromBytesWithNulErrorKind error_kind;

 private:
  Vec<u8> bytes_;
};

/// A borrowed C string: bytes that end in their only NUL, as the C library
/// takes and gives them. Like a string view it must not outlive what it
/// was made from. `{:?}` shows it quoted, with `\t`, `\r`, `\n`, `\\` and
/// escaped quotes, other bytes outside printable ASCII as `\xnn`.
/// @snippet ffi.cpp c_str
class CStr {
 public:
  /// The empty C string.
  CStr() : ptr_(reinterpret_cast<const u8*>("")), len_(1) {}
  /// The C string at `p`, up to its NUL (which must be there).
  static CStr from_ptr(const char* p) {
    return CStr(reinterpret_cast<const u8*>(p), ::strlen(p) + 1);
  }
  /// A view of `b`, which must end in its only NUL; otherwise a
  /// `FromBytesWithNulError` saying which fault it has.
  static Result<CStr, FromBytesWithNulError> from_bytes_with_nul(Bytes b) {
    const void* nul = b.len() ? ::memchr(b.ptr, 0, b.len()) : nullptr;
    if (!nul) return Err(FromBytesWithNulError{FromBytesWithNulErrorKind::not_nul_terminated()});
    usize pos = static_cast<usize>(static_cast<const u8*>(nul) - b.ptr);
    if (pos + 1 != b.len())
      return Err(FromBytesWithNulError{FromBytesWithNulErrorKind::interior_nul(pos)});
    return Ok(CStr(b.ptr, b.len()));
  }
  /// A view of `b` without the check: the bytes must end in their only NUL.
  static CStr from_bytes_with_nul_unchecked(Bytes b) { return CStr(b.ptr, b.len()); }

  /// The pointer for C calls.
  const char* as_ptr() const { return reinterpret_cast<const char*>(ptr_); }
  /// The bytes without the NUL.
  Bytes to_bytes() const { return Bytes(ptr_, len_ - 1); }
  /// The bytes with the NUL.
  Bytes to_bytes_with_nul() const { return Bytes(ptr_, len_); }
  /// The bytes (without the NUL) as text; a `Utf8Error` when they are not
  /// UTF-8.
  Result<Str, Utf8Error> to_str() const { return core::str::from_utf8(to_bytes()); }
  /// The bytes as text, each invalid sequence replaced by U+FFFD (borrowed
  /// when valid).
  Cow<Str> to_string_lossy() const { return os_str::utf8_lossy(to_bytes()); }
  /// An owned copy.
  inline class CString to_owned() const;
  /// Replaces `target` with a copy.
  inline void clone_into(class CString& target) const;

  /// The tail from byte `start` on, still NUL-terminated. Panics "index out
  /// of bounds: the len is <len> but the index is <start>" (the length
  /// counting the NUL) when `start` is past the last byte before the NUL.
  CStr index_from(usize start, const Location& loc = Location::caller()) const {
    if (start >= len_) core::panicking::panic_bounds_check(start, len_, loc);
    return CStr(ptr_ + start, len_ - start);
  }

  // Quoted, every byte in the ASCII escape (\xNN lowercase).
  TARN_EXPORT core::fmt::Result fmt_debug(core::fmt::Formatter& f) const;

  /// The same bytes.
  friend bool operator==(CStr a, CStr b) { return a.to_bytes() == b.to_bytes(); }
  /// Byte by byte, then the shorter first.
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

/// An owned `CStr`: an array of exactly its length, ending in its only NUL;
/// `CString::into_boxed_c_str` makes one, `into_c_string` turns it back
/// without copying.
template <>
class tarn::alloc::boxed::Box<tarn::std::ffi::c_str::CStr> {
  using CStr = ::tarn::std::ffi::c_str::CStr;

 public:
  /// The empty C string, in a new one-byte array.
  Box() : inner_(copy(CStr())) {}
  /// A copy of `s`.
  static Box from(CStr s) { return Box(copy(s)); }
  /// Takes the array over.
  Box(Box&&) noexcept = default;
  /// Takes the array over, freeing the old one.
  Box& operator=(Box&&) noexcept = default;

  /// The C string, borrowed; a box that was moved from holds the empty one.
  CStr as_c_str() const { return inner_.len() ? CStr::from_bytes_with_nul_unchecked(inner_.as_slice()) : CStr(); }
  /// The C string, borrowed.
  operator CStr() const { return as_c_str(); }
  /// The C string, borrowed.
  CStr operator*() const { return as_c_str(); }
  /// A `CString` of the same array, without copying.
  inline ::tarn::std::ffi::c_str::CString into_c_string() &&;
  core::fmt::Result fmt_debug(core::fmt::Formatter& f) const { return as_c_str().fmt_debug(f); }

 private:
  friend class ::tarn::std::ffi::c_str::CString;
  explicit Box(Box<u8[]> b) : inner_(static_cast<Box<u8[]>&&>(b)) {}
  static Box<u8[]> copy(CStr s) { return Vec<u8>::from_slice(s.to_bytes_with_nul()).into_boxed_slice(); }
  Box<u8[]> inner_;
};

namespace tarn::std::ffi::c_str {

/// An owned C string: an array whose last byte is its only NUL, for
/// passing names into the C library. `new_` checks for an interior NUL;
/// it converts implicitly to `CStr`; move-only (`clone()` copies). When
/// dropped its first byte is zeroed, so a pointer kept past the drop reads
/// an empty string rather than stale text. A value moved from, or emptied
/// by `into_raw` or `into_bytes_with_nul`, is the empty C string, and
/// dropping it does nothing.
/// @snippet ffi.cpp c_string
class CString {
 public:
  /// The empty C string (one NUL byte).
  CString() : CString(from_vec_unchecked(Vec<u8>())) {}

  /// A C string of a `String`, a byte vector (both taken over), `Bytes` or a
  /// text view (both copied), with a NUL added; a `NulError` with the bytes
  /// when they hold one. A string literal converts as its text; a `char`
  /// array does not, since its unused tail would come along (say
  /// `Str::from_c(buf)` or how many bytes).
  template <class B>
    requires(!::std::is_array_v<::std::remove_reference_t<B>>)
  static Result<CString, NulError> new_(B&& bytes) {
    return new_from_vec(into_vec(static_cast<B&&>(bytes)));
  }
  /// A C string of the text, with a NUL added; a `NulError` when it holds one.
  static Result<CString, NulError> new_(Str text) { return new_from_vec(into_vec(text)); }
  /// Refused: say `Str::from_c(buf)` or how many bytes of the buffer to take.
  template <usize N>
  static Result<CString, NulError> new_(char (&buf)[N]) = delete;
  /// `new_` for a vector, taken over.
  TARN_EXPORT static Result<CString, NulError> new_from_vec(Vec<u8> v);
  /// Takes over `v` and adds the NUL without the check: `v` must hold no NUL.
  TARN_EXPORT static CString from_vec_unchecked(Vec<u8> v);
  /// Takes over `v`, which must end in its only NUL; otherwise a
  /// `FromVecWithNulError` with the fault and the vector.
  TARN_EXPORT static Result<CString, FromVecWithNulError> from_vec_with_nul(Vec<u8> v);
  /// Takes over `v` without the check: it must end in its only NUL.
  TARN_EXPORT static CString from_vec_with_nul_unchecked(Vec<u8> v);
  /// Takes back a pointer given away by `into_raw`.
  static CString from_raw(char* p) {
    usize n = ::strlen(p) + 1;
    return CString(Box<u8[]>::from_raw_parts(reinterpret_cast<u8*>(p), n));
  }

  /// Move-only: copy with `clone()`.
  CString(const CString&) = delete;  // move-only: copy with .clone()
  /// Takes the array over.
  CString(CString&& o) noexcept : inner_(static_cast<Box<u8[]>&&>(o.inner_)) {}
  /// Takes the array over, zeroing and freeing the old one.
  CString& operator=(CString&& o) noexcept {
    if (this != &o) {
      wipe();
      inner_ = static_cast<Box<u8[]>&&>(o.inner_);
    }
    return *this;
  }
  /// Zeroes the first byte and frees the array.
  ~CString() { wipe(); }
  /// A copy.
  CString clone() const { return as_c_str().to_owned(); }

  /// The C string, borrowed.
  CStr as_c_str() const { return CStr::from_bytes_with_nul_unchecked(as_bytes_with_nul()); }
  /// The C string, borrowed.
  operator CStr() const { return as_c_str(); }
  /// The pointer for C calls, valid while this value lives.
  const char* as_ptr() const { return reinterpret_cast<const char*>(as_bytes_with_nul().ptr); }
  /// The bytes without the NUL.
  Bytes as_bytes() const { return as_bytes_with_nul().to(len_with_nul() - 1); }
  /// The bytes with the NUL.
  Bytes as_bytes_with_nul() const { return inner_.len() ? inner_.as_slice() : Bytes(EMPTY, 1); }
  /// The length counting the NUL.
  usize len_with_nul() const { return inner_.len() ? inner_.len() : 1; }

  /// Gives the array away for C code to hold; `from_raw` takes it back
  /// (free it no other way).
  char* into_raw() {
    own();
    char* p = reinterpret_cast<char*>(inner_.begin());
    ::new (static_cast<void*>(&inner_)) Box<u8[]>();
    return p;
  }
  /// Gives the bytes, NUL included, as a vector.
  TARN_EXPORT Vec<u8> into_bytes_with_nul();
  /// Gives the bytes, without the NUL, as a vector.
  Vec<u8> into_bytes() {
    Vec<u8> v = into_bytes_with_nul();
    v.set_len(v.len() - 1);
    return v;
  }
  /// The array as a boxed `CStr`, without copying.
  Box<CStr> into_boxed_c_str() {
    own();
    return Box<CStr>(static_cast<Box<u8[]>&&>(inner_));
  }
  /// The bytes as a `String` when they are UTF-8; otherwise an
  /// `IntoStringError` that holds this C string intact.
  TARN_EXPORT Result<String, IntoStringError> into_string();

  core::fmt::Result fmt_debug(core::fmt::Formatter& f) const { return as_c_str().fmt_debug(f); }

  /// The same bytes.
  friend bool operator==(const CString& a, const CString& b) { return a.as_c_str() == b.as_c_str(); }

 private:
  explicit CString(Box<u8[]> b) : inner_(static_cast<Box<u8[]>&&>(b)) {}
  // What an emptied value shows: it owns no array.
  static constexpr u8 EMPTY[1] = {0};
  // An emptied value that gives its array away first gets one of its own.
  void own() {
    if (inner_.len() == 0) inner_ = Vec<u8>::from_slice(Bytes(EMPTY, 1)).into_boxed_slice();
  }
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

/// The error of `CString::into_string`: the bytes are not UTF-8. It holds
/// the C string intact. Displays as "C string contained non-utf8 bytes".
class IntoStringError {
 public:
  /// Pairs the C string with the UTF-8 error.
  IntoStringError(CString inner, Utf8Error e) : inner_(static_cast<CString&&>(inner)), error_(e) {}
  /// Gives the C string back.
  CString into_cstring() { return static_cast<CString&&>(inner_); }
  /// Where the text stopped being UTF-8.
  Utf8Error utf8_error() const { return error_; }
  /// The C string.
  const CString& inner() const { return inner_; }
  /// "C string contained non-utf8 bytes".
  Str description() const { return "C string contained non-utf8 bytes"; }
  /// The UTF-8 error, as the lower-level cause.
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
