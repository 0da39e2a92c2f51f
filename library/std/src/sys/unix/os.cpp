#include "std/src/sys/unix/os.hpp"

#include <cerrno>
#include <cstring>

#include "core/src/panicking.hpp"
#include "std/src/sys/unix/cvt.hpp"
#include "core/src/str/converts.hpp"

extern "C" int __xpg_strerror_r(int errnum, char* buf, ::std::size_t buflen);

namespace tarn::std::sys::unix_::os {

i32 errno_() { return *__errno_location(); }

String error_string(i32 code) {
  char buf[128] = {};
  // A positive result (unknown number, message cut short) still leaves usable
  // text in the buffer.
  if (__xpg_strerror_r(code, buf, sizeof buf) < 0) core::panicking::panic("strerror_r failure");
  usize n = ::strnlen(buf, sizeof buf);
  auto r = core::str::from_utf8(Bytes(reinterpret_cast<const u8*>(buf), n));
  Str s = static_cast<decltype(r)&&>(r).unwrap();
  return String::from(s);
}

}  // namespace tarn::std::sys::unix_::os

namespace tarn::std::sys::unix_ {

io::ErrorKind decode_error_kind(i32 errno_value) {
  using io::ErrorKind;
  switch (errno_value) {
    case EPERM:
    case EACCES: return ErrorKind::PermissionDenied;
    case ENOENT: return ErrorKind::NotFound;
    case EINTR: return ErrorKind::Interrupted;
    case EAGAIN: return ErrorKind::WouldBlock;
    case EEXIST: return ErrorKind::AlreadyExists;
    case EINVAL: return ErrorKind::InvalidInput;
    case EPIPE: return ErrorKind::BrokenPipe;
    case EADDRINUSE: return ErrorKind::AddrInUse;
    case EADDRNOTAVAIL: return ErrorKind::AddrNotAvailable;
    case ECONNABORTED: return ErrorKind::ConnectionAborted;
    case ECONNRESET: return ErrorKind::ConnectionReset;
    case ENOTCONN: return ErrorKind::NotConnected;
    case ETIMEDOUT: return ErrorKind::TimedOut;
    case ECONNREFUSED: return ErrorKind::ConnectionRefused;
    default: return ErrorKind::Other;
  }
}

}  // namespace tarn::std::sys::unix_
