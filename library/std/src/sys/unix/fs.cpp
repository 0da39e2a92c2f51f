#include "std/src/sys/unix/fs.hpp"

#include <unistd.h>

#include "std/src/sys/unix/cvt.hpp"

namespace tarn::std::sys::unix_::fs {

using ffi::CString;
using path::Path;
using path::PathBuf;

io::Result<CString> cstr(Path p) {
  auto c = CString::new_(p.as_bytes());
  if (c.is_err()) return Err(io::Error::from(static_cast<decltype(c)&&>(c).error()));
  return Ok(static_cast<decltype(c)&&>(c).value());
}

io::Result<PathBuf> readlink(Path p) {
  CString c = TARN_TRY(cstr(p));
  Vec<u8> buf = Vec<u8>::with_capacity(256);
  for (;;) {
    isize n = TARN_TRY(cvt(::readlink(c.as_ptr(), reinterpret_cast<char*>(buf.as_ptr()), buf.capacity())));
    if (static_cast<usize>(n) != buf.capacity()) {
      buf.set_len(static_cast<usize>(n));
      buf.shrink_to_fit();
      return Ok(PathBuf::from(ffi::OsString::from_vec(static_cast<Vec<u8>&&>(buf))));
    }
    // The text may have been cut: one byte past the length at least doubles.
    buf.set_len(buf.capacity());
    buf.reserve(1);
    buf.set_len(0);
  }
}

}  // namespace tarn::std::sys::unix_::fs
