#include "std/src/ffi/c_str.hpp"

namespace tarn::std::ffi::c_str {

Result<CString, NulError> CString::new_from_vec(Vec<u8> v) {
  const void* nul = v.len() ? ::memchr(v.as_ptr(), 0, v.len()) : nullptr;
  if (nul) {
    usize pos = static_cast<usize>(static_cast<const u8*>(nul) - v.as_ptr());
    return Err(NulError(pos, static_cast<Vec<u8>&&>(v)));
  }
  return Ok(from_vec_unchecked(static_cast<Vec<u8>&&>(v)));
}

CString CString::from_vec_unchecked(Vec<u8> v) {
  v.reserve_exact(1);
  v.push(0);
  return CString(v.into_boxed_slice());
}

Result<CString, FromVecWithNulError> CString::from_vec_with_nul(Vec<u8> v) {
  const void* nul = v.len() ? ::memchr(v.as_ptr(), 0, v.len()) : nullptr;
  if (!nul)
    return Err(FromVecWithNulError(FromBytesWithNulErrorKind::not_nul_terminated(),
                                   static_cast<Vec<u8>&&>(v)));
  usize pos = static_cast<usize>(static_cast<const u8*>(nul) - v.as_ptr());
  if (pos + 1 != v.len())
    return Err(FromVecWithNulError(FromBytesWithNulErrorKind::interior_nul(pos),
                                   static_cast<Vec<u8>&&>(v)));
  return Ok(from_vec_with_nul_unchecked(static_cast<Vec<u8>&&>(v)));
}

CString CString::from_vec_with_nul_unchecked(Vec<u8> v) { return CString(v.into_boxed_slice()); }

Vec<u8> CString::into_bytes_with_nul() {
  usize n = inner_.len();
  u8* p = inner_.begin();
  ::new (static_cast<void*>(&inner_)) Box<u8[]>();
  return Vec<u8>::from_raw_parts(p, n, n);
}

Result<String, IntoStringError> CString::into_string() {
  Vec<u8> bytes = into_bytes();
  auto r = core::str::from_utf8(bytes.as_slice());
  if (r.is_err())
    return Err(IntoStringError(from_vec_unchecked(static_cast<Vec<u8>&&>(bytes)), r.error()));
  return Ok(String::from_utf8_unchecked(static_cast<Vec<u8>&&>(bytes)));
}

}  // namespace tarn::std::ffi::c_str
