/*
 * Asks the C library about the process and its surroundings and copies the answers into owned
 * values. getenv, setenv and unsetenv keep one order: convert the arguments, take ENV_LOCK, then
 * touch the environment, with any result copied out before the guard goes. home_dir and temp_dir
 * call getenv, so they must not run while the caller holds that lock. decode_error_kind maps errno
 * values to portable kinds, and the parsers for entries, path lists and versions work on plain
 * bytes without system calls.
 */
#include "tarn/std/sys/unix/os.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "tarn/core/panicking.hpp"
#include "tarn/std/sys/unix/cvt.hpp"
#include "tarn/core/str/converts.hpp"
#include "tarn/core/num/mod.hpp"
#include "tarn/std/ffi/c_str.hpp"
#include "tarn/std/sys/unix/fs.hpp"
#include "tarn/std/sys/unix/weak.hpp"

// The POSIX form of strerror_r, which returns an int and fills the buffer. The GNU function of the
// plain name returns a pointer and may leave the buffer untouched.
extern "C" int __xpg_strerror_r(int errnum, char* buf, ::std::size_t buflen);

namespace tarn::std::sys::unix_::os {

i32 errno_() { return *__errno_location(); }

String error_string(i32 code) {
  char buf[128] = {};
  // A positive result (unknown number, message cut short) still leaves usable
  // text in the buffer.
  if (__xpg_strerror_r(code, buf, sizeof buf) < 0) core::panicking::panic("strerror_r failure");
  // Bounded by the buffer, so a missing terminator cannot carry the scan past its end.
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
    // EWOULDBLOCK has the same value on Linux, so this case covers both; a second label would not
    // compile.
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

namespace tarn::std::sys::unix_::os {

using ffi::CString;
using ffi::OsStr;
using ffi::OsString;

// constinit makes the lock ready before any dynamic initialiser runs, so a static constructor in
// another file can already use the environment.
constinit sys_common::StaticMutex ENV_LOCK;

sys_common::StaticMutexGuard env_lock() { return ENV_LOCK.lock(); }

char** environ() { return ::environ; }

namespace {

io::Result<CString> c_string(Bytes b) { return fs::cstr(path::Path::from_bytes(b)); }

OsString copy_os(Bytes b) { return OsString::from_vec(Vec<u8>::from_slice(b)); }

}  // namespace

// The search for '=' starts at the second byte: "=A=b" gives "=A" and "b", "A=b=c" gives "A" and
// "b=c", "A=" gives an empty value, and "A" gives None. The slices point into the entry and must
// not outlive it.
Option<EnvEntry> parse_env_entry(Bytes e) {
  if (e.is_empty()) return None;
  const void* eq = e.len() > 1 ? ::memchr(e.ptr + 1, '=', e.len() - 1) : nullptr;
  if (!eq) return None;
  usize at = static_cast<usize>(static_cast<const u8*>(eq) - e.ptr);
  return Some(EnvEntry{e.to(at), e.from(at + 1)});
}

Env env() {
  Vec<Pair<OsString>> out;
  // Held for the whole walk, since a setenv meanwhile may move the array or replace a string being
  // copied.
  auto g = env_lock();
  char** p = environ();
  // environ can be null, for instance after clearenv; the snapshot is then empty.
  if (p != nullptr) {
    for (; *p != nullptr; ++p) {
      Option<EnvEntry> e = parse_env_entry(Bytes(reinterpret_cast<const u8*>(*p), ::strlen(*p)));
      if (e.is_some()) out.push(Pair<OsString>{copy_os(e->key), copy_os(e->value)});
    }
  }
  return Env(static_cast<Vec<Pair<OsString>>&&>(out));
}

io::Result<Option<OsString>> getenv(OsStr key) {
  CString k = TARN_TRY(c_string(key.as_bytes()));
  auto g = env_lock();
  const char* v = ::getenv(k.as_ptr());
  if (v == nullptr) return Ok(Option<OsString>());
  // `v` points into the environment itself, so the copy has to be made while the guard is alive.
  return Ok(Some(copy_os(Bytes(reinterpret_cast<const u8*>(v), ::strlen(v)))));
}

// Replaces a value that is already there (the final 1). An empty key or one with '=' is refused by
// the C library and comes back as an EINVAL error.
io::Result<Unit> setenv(OsStr key, OsStr value) {
  CString k = TARN_TRY(c_string(key.as_bytes()));
  CString v = TARN_TRY(c_string(value.as_bytes()));
  auto g = env_lock();
  TARN_TRY(cvt(::setenv(k.as_ptr(), v.as_ptr(), 1)));
  return Ok();
}

io::Result<Unit> unsetenv(OsStr key) {
  CString k = TARN_TRY(c_string(key.as_bytes()));
  auto g = env_lock();
  TARN_TRY(cvt(::unsetenv(k.as_ptr())));
  return Ok();
}

// Starts with 512 bytes; ERANGE means that the path and its NUL did not fit, and the next try has
// at least 1024. Any other error ends the loop.
io::Result<path::PathBuf> getcwd() {
  Vec<u8> buf = Vec<u8>::with_capacity(512);
  for (;;) {
    if (::getcwd(reinterpret_cast<char*>(buf.as_ptr()), buf.capacity()) != nullptr) {
      // The C library wrote behind the vector's back, so its length must be set by hand; the NUL
      // is left out.
      buf.set_len(::strlen(reinterpret_cast<const char*>(buf.as_ptr())));
      buf.shrink_to_fit();
      return Ok(path::PathBuf::from(OsString::from_vec(static_cast<Vec<u8>&&>(buf))));
    }
    io::Error e = io::Error::last_os_error();
    if (e.raw_os_error() != Some(ERANGE)) return Err(static_cast<io::Error&&>(e));
    // Room for one more byte past the whole capacity at least doubles it.
    buf.set_len(buf.capacity());
    buf.reserve(1);
  }
}

io::Result<Unit> chdir(path::Path p) {
  CString c = TARN_TRY(c_string(p.as_bytes()));
  if (::chdir(c.as_ptr()) != 0) return Err(io::Error::last_os_error());
  return Ok();
}

io::Result<path::PathBuf> current_exe() {
  auto r = fs::readlink("/proc/self/exe");
  if (r.is_err() && r.error().kind() == io::ErrorKind::NotFound)
    return Err(io::Error::new_(io::ErrorKind::Other, "no /proc/self/exe available. Is /proc mounted?"));
  return r;
}

// HOME wins whenever it is set, even to an empty string. Otherwise the password entry of the real
// user id is used, and None means that there was no usable entry.
Option<path::PathBuf> home_dir() {
  Option<OsString> home = [] {
    auto r = getenv(OsStr::from_str("HOME"));
    // The key is a constant without NUL; no error can come back.
    return r.is_ok() ? static_cast<decltype(r)&&>(r).value() : Option<OsString>();
  }();
  if (home.is_some()) return Some(path::PathBuf::from(static_cast<OsString&&>(*home)));
  long n = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf gives -1 when there is no fixed limit, and 512 is then the guess. There is no retry:
  // an entry that does not fit gives None.
  usize amt = n < 0 ? 512 : static_cast<usize>(n);
  Vec<u8> buf = Vec<u8>::with_capacity(amt);
  struct passwd pw;
  struct passwd* result = nullptr;
  int rc = ::getpwuid_r(::getuid(), &pw, reinterpret_cast<char*>(buf.as_ptr()), buf.capacity(), &result);
  // Both tests are needed: an unknown user gives a code of 0 with a null result.
  if (rc != 0 || result == nullptr) return None;
  // pw_dir points into `buf`, so the path must be an owned copy before the buffer is freed.
  return Some(path::PathBuf::from(path::Path::from_bytes(Bytes(reinterpret_cast<const u8*>(pw.pw_dir), ::strlen(pw.pw_dir)))));
}

path::PathBuf temp_dir() {
  auto r = getenv(OsStr::from_str("TMPDIR"));
  // An empty TMPDIR counts as set and is returned as it is.
  if (r.is_ok() && r.value().is_some()) return path::PathBuf::from(static_cast<OsString&&>(*r.value()));
  return path::PathBuf::from(path::Path("/tmp"));
}

// `pos_` is where the next piece starts. "a::b" gives "a", "" and "b"; "a:" gives "a" and ""; an
// empty list gives one empty piece. `finished_` is needed because `pos_` at the end of the text
// may still mean one last empty piece.
Option<path::PathBuf> SplitPaths::next() {
  if (finished_) return None;
  Bytes rest = text_.as_slice().from(pos_);
  const void* sep = rest.len() ? ::memchr(rest.ptr, PATH_SEPARATOR, rest.len()) : nullptr;
  Bytes piece = rest;
  if (sep) {
    usize at = static_cast<usize>(static_cast<const u8*>(sep) - rest.ptr);
    piece = rest.to(at);
    pos_ += at + 1;
  } else {
    finished_ = true;
  }
  return Some(path::PathBuf::from(path::Path::from_bytes(piece)));
}

// The check comes before any write, so a refused piece leaves `out` unchanged. `first` cannot be
// replaced by testing whether `out` is empty: joining "" and "b" must give ":b".
Result<Unit, JoinPathsError> join_paths_push(OsString& out, OsStr piece, bool first) {
  Bytes b = piece.as_bytes();
  if (b.len() && ::memchr(b.ptr, PATH_SEPARATOR, b.len())) return Err(JoinPathsError{});
  if (!first) out.as_mut_vec().push(PATH_SEPARATOR);
  out.push(piece);
  return Ok();
}

// For "2.31.9000" the first pass reads 2 and keeps "31.9000", the second reads 31, and the rest is
// never looked at. "2" alone gives None, because no dot is left to start a second pass.
Option<GlibcVersion> parse_glibc_version(Bytes v) {
  auto text = core::str::from_utf8(v);
  if (text.is_err()) return None;
  Bytes b = v;
  bool more = true;
  usize n[2];
  for (usize i = 0; i < 2; ++i) {
    if (!more) return None;
    const void* dot = b.len() ? ::memchr(b.ptr, '.', b.len()) : nullptr;
    usize at = dot ? static_cast<usize>(static_cast<const u8*>(dot) - b.ptr) : b.len();
    // The whole text was checked as UTF-8 above, and a cut at an ASCII dot cannot split a
    // character.
    auto r = core::num::from_str<usize>(Str::from_utf8_unchecked(b.to(at)));
    if (r.is_err()) return None;
    n[i] = r.value();
    more = dot != nullptr;
    if (more) b = b.from(at + 1);
  }
  return Some(GlibcVersion{n[0], n[1]});
}

Option<GlibcVersion> glibc_version() {
  // Looked up by name at run time, so a C library without this function gives None instead of a
  // link failure.
  static weak::Weak GNU_GET_LIBC_VERSION("gnu_get_libc_version");
  Option<void*> f = GNU_GET_LIBC_VERSION.get();
  if (f.is_none()) return None;
  const char* v = reinterpret_cast<const char* (*)()>(*f)();
  return parse_glibc_version(Bytes(reinterpret_cast<const u8*>(v), ::strlen(v)));
}

usize page_size() { return static_cast<usize>(::sysconf(_SC_PAGESIZE)); }
u32 getpid() { return static_cast<u32>(::getpid()); }
u32 getppid() { return static_cast<u32>(::getppid()); }

}  // namespace tarn::std::sys::unix_::os
