// Bytes to text: the checked conversions over the validator.
#pragma once

#include "tarn/core/result.hpp"
#include "tarn/core/str/validations.hpp"

namespace tarn::core::str {

/// A mutable view of bytes known to be UTF-8. Writers must keep it so.
struct StrMut {
  /// The first byte.
  u8* ptr = nullptr;
  /// The length in bytes.
  usize len_ = 0;
  /// The length in bytes.
  usize len() const { return len_; }
  /// A read-only view of the text.
  Str as_str() const { return Str(ptr, len_); }
  /// The bytes, to change; they must stay UTF-8.
  Slice<u8> as_bytes_mut() const { return Slice<u8>(ptr, len_); }
};

/// The bytes as text, or the `Utf8Error` saying where they stop being UTF-8.
/// O(n), no allocation.
/// @snippet str.cpp utf8_error
inline Result<Str, Utf8Error> from_utf8(Bytes v) {
  auto r = run_utf8_validation(v);
  if (r.is_err()) return Err(r.error());
  return Ok(Str::from_utf8_unchecked(v));
}

/// The bytes as mutable text, or the `Utf8Error`.
inline Result<StrMut, Utf8Error> from_utf8_mut(Slice<u8> v) {
  auto r = run_utf8_validation(Bytes(v));
  if (r.is_err()) return Err(r.error());
  return Ok(StrMut{v.ptr, v.len_});
}

}  // namespace tarn::core::str
