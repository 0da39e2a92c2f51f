// Bytes to text: the checked conversions over the validator.
#pragma once

#include "tarn/core/result.hpp"
#include "tarn/core/str/validations.hpp"

namespace tarn::core::str {

// A mutable view of bytes known to be UTF-8. Writers must keep it so.
struct StrMut {
  u8* ptr = nullptr;
  usize len_ = 0;
  usize len() const { return len_; }
  Str as_str() const { return Str(ptr, len_); }
  Slice<u8> as_bytes_mut() const { return Slice<u8>(ptr, len_); }
};

inline Result<Str, Utf8Error> from_utf8(Bytes v) {
  auto r = run_utf8_validation(v);
  if (r.is_err()) return Err(r.error());
  return Ok(Str::from_utf8_unchecked(v));
}

inline Result<StrMut, Utf8Error> from_utf8_mut(Slice<u8> v) {
  auto r = run_utf8_validation(Bytes(v));
  if (r.is_err()) return Err(r.error());
  return Ok(StrMut{v.ptr, v.len_});
}

}  // namespace tarn::core::str
