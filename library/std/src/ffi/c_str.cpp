/*
 * Builds, converts and prints owned C strings and their errors, keeping the rule that the array's
 * last byte is its only NUL. The checking constructors search for the first NUL and then hand the
 * vector to their unchecked counterparts, or move it into the error so the caller loses nothing.
 * Going the other way, the array is released as a vector without copying, and text conversion
 * builds on that. The formatters pass the first write failure up and stop there.
 */
#include "tarn/std/ffi/c_str.hpp"

#include "tarn/alloc/fmt.hpp"
#include "tarn/core/fmt/builders.hpp"
#include "tarn/core/fmt/impls.hpp"
#include "tarn/core/fmt/compile.hpp"
#include "tarn/core/fmt/num.hpp"

namespace tarn::std::ffi::c_str {

// The length test keeps `memchr` from being given an empty vector's pointer. For the bytes `a`,
// NUL, `b` the error carries position 1 and all three bytes.
Result<CString, NulError> CString::new_from_vec(Vec<u8> v) {
  const void* nul = v.len() ? ::memchr(v.as_ptr(), 0, v.len()) : nullptr;
  if (nul) {
    usize pos = static_cast<usize>(static_cast<const u8*>(nul) - v.as_ptr());
    return Err(NulError(pos, static_cast<Vec<u8>&&>(v)));
  }
  return Ok(from_vec_unchecked(static_cast<Vec<u8>&&>(v)));
}

CString CString::from_vec_unchecked(Vec<u8> v) {
  // Asks for just the one byte the NUL needs; a vector that already has spare room is not
  // reallocated.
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
  // The first NUL must also be the last byte. With `ab` and a NUL, pos is 2 and 2 + 1 equals the
  // length 3; with `a`, NUL, `b`, NUL, pos is 1 and 2 differs from 4, so the fault is interior at
  // 1.
  if (pos + 1 != v.len())
    return Err(FromVecWithNulError(FromBytesWithNulErrorKind::interior_nul(pos),
                                   static_cast<Vec<u8>&&>(v)));
  return Ok(from_vec_with_nul_unchecked(static_cast<Vec<u8>&&>(v)));
}

CString CString::from_vec_with_nul_unchecked(Vec<u8> v) { return CString(v.into_boxed_slice()); }

Vec<u8> CString::into_bytes_with_nul() {
  // Gives an emptied value a one-byte array, so the result holds at least the NUL and `into_bytes`
  // can subtract 1 from its length.
  own();
  usize n = inner_.len();
  // From here `p` owns the array: `inner_` is overwritten in place without its destructor running,
  // which would free the bytes the vector takes over.
  u8* p = inner_.begin();
  ::new (static_cast<void*>(&inner_)) Box<u8[]>();
  return Vec<u8>::from_raw_parts(p, n, n);
}

Result<String, IntoStringError> CString::into_string() {
  Vec<u8> bytes = into_bytes();
  // On failure the NUL is put back unchecked, since these bytes came from a C string and hold
  // none.
  auto r = core::str::from_utf8(bytes.as_slice());
  if (r.is_err())
    return Err(IntoStringError(from_vec_unchecked(static_cast<Vec<u8>&&>(bytes)), r.error()));
  return Ok(String::from_utf8_unchecked(static_cast<Vec<u8>&&>(bytes)));
}

core::fmt::Result CStr::fmt_debug(core::fmt::Formatter& f) const {
  static constexpr char HEX[] = "0123456789abcdef";
  if (f.write_char(U'"').is_err()) return core::fmt::ERR;
  for (u8 b : to_bytes()) {
    char buf[4];
    usize n;
    switch (b) {
      case '\t': buf[0] = '\\', buf[1] = 't', n = 2; break;
      case '\r': buf[0] = '\\', buf[1] = 'r', n = 2; break;
      case '\n': buf[0] = '\\', buf[1] = 'n', n = 2; break;
      case '\\':
      case '\'':
      case '"': buf[0] = '\\', buf[1] = static_cast<char>(b), n = 2; break;
      default:
        if (b >= 0x20 && b < 0x7F) {
          buf[0] = static_cast<char>(b), n = 1;
        } else {
          // The longest form, filling all four bytes of `buf`: 0xE9 gives HEX[14] and HEX[9], so
          // `\xe9`.
          buf[0] = '\\', buf[1] = 'x', buf[2] = HEX[b >> 4], buf[3] = HEX[b & 15], n = 4;
        }
    }
    if (f.write_str(Str(buf, n)).is_err()) return core::fmt::ERR;
  }
  return f.write_char(U'"');
}

core::fmt::Result NulError::fmt_display(core::fmt::Formatter& f) const {
  return tarn::write(f, "nul byte found in provided data at position: {}", pos_);
}
core::fmt::Result NulError::fmt_debug(core::fmt::Formatter& f) const {
  return f.debug_tuple("NulError").field(pos_).field(bytes_).finish();
}

core::fmt::Result FromBytesWithNulErrorKind::fmt_debug(core::fmt::Formatter& f) const {
  if (tag == InteriorNul) return f.debug_tuple("InteriorNul").field(pos).finish();
  return f.write_str("NotNulTerminated");
}
core::fmt::Result FromBytesWithNulError::fmt_display(core::fmt::Formatter& f) const {
  if (f.write_str(description()).is_err()) return core::fmt::ERR;
  if (kind.tag == FromBytesWithNulErrorKind::InteriorNul)
    return tarn::write(f, " at byte pos {}", kind.pos);
  return core::fmt::OK;
}
core::fmt::Result FromBytesWithNulError::fmt_debug(core::fmt::Formatter& f) const {
  return f.debug_struct("FromBytesWithNulError").field("kind", kind).finish();
}

core::fmt::Result FromVecWithNulError::fmt_display(core::fmt::Formatter& f) const {
  if (error_kind.tag == FromBytesWithNulErrorKind::InteriorNul)
    return tarn::write(f, "data provided contains an interior nul byte at pos {}", error_kind.pos);
  return f.write_str("data provided is not nul terminated");
}
core::fmt::Result FromVecWithNulError::fmt_debug(core::fmt::Formatter& f) const {
  return f.debug_struct("FromVecWithNulError")
      .field("error_kind", error_kind)
      .field("bytes", bytes_)
      .finish();
}

core::fmt::Result IntoStringError::fmt_display(core::fmt::Formatter& f) const {
  return f.write_str(description());
}
namespace {
// The text layer's error has no Debug form of its own yet.
struct DebugUtf8Error {
  // Borrowed, so the wrapper must not outlive the error it shows; it is used as a temporary within
  // one formatting expression.
  const Utf8Error& e;
  core::fmt::Result fmt_debug(core::fmt::Formatter& f) const {
    return f.debug_struct("Utf8Error")
        .field("valid_up_to", e.valid_up_to())
        .field("error_len", e.error_len())
        .finish();
  }
};
}  // namespace

core::fmt::Result IntoStringError::fmt_debug(core::fmt::Formatter& f) const {
  return f.debug_struct("IntoStringError")
      .field("inner", inner_)
      .field("error", DebugUtf8Error{error_})
      .finish();
}

}  // namespace tarn::std::ffi::c_str
