/*
 * Reads the process environment and the C library's version. The snapshot is made of owned strings
 * copied while the lock is held, so it stays valid when `environ` changes later. Entries that are
 * empty or have no '=' after their first character are skipped.
 */
#include "std/src/sys/unix/process/env.hpp"

#include <cstring>
#include <gnu/libc-version.h>
#include <unistd.h>

extern "C" char** environ;

namespace tarn::std::sys::unix_::process::env {

namespace {
sys_common::mutex::StaticMutex ENV_LOCK;

// Leaves `p` at the first character after the digits, or unmoved when there is no digit.
Option<usize> parse_decimal(const char*& p) {
  if (*p < '0' || *p > '9') return None;
  usize v = 0;
  for (; *p >= '0' && *p <= '9'; ++p) v = v * 10 + static_cast<usize>(*p - '0');
  return Some(v);
}
}  // namespace

EnvLockGuard env_lock() { return ENV_LOCK.lock(); }

char** environ_() { return ::environ; }

Vec<Var> snapshot() {
  Vec<Var> out;
  EnvLockGuard g = env_lock();
  for (char** e = ::environ; e && *e; ++e) {
    const char* s = *e;
    usize n = ::strlen(s);
    // For an empty entry `n - 1` below would wrap around to a huge length.
    if (n == 0) continue;
    // A leading '=' belongs to the key.
    const void* eq = ::memchr(s + 1, '=', n - 1);
    if (!eq) continue;
    // For "=C:=x" the search from index 1 gives k = 3: key "=C:", value "x".
    usize k = static_cast<usize>(static_cast<const char*>(eq) - s);
    auto bytes = [](const char* p, usize len) {
      return ffi::OsString::from_vec(Vec<u8>::from_slice(Bytes(reinterpret_cast<const u8*>(p), len)));
    };
    out.push(Var{bytes(s, k), bytes(s + k + 1, n - k - 1)});
  }
  return out;
}

Option<Version> glibc_version() {
  const char* p = ::gnu_get_libc_version();
  Option<usize> major = parse_decimal(p);
  if (major.is_none() || *p != '.') return None;
  ++p;
  Option<usize> minor = parse_decimal(p);
  // "2.31" and "2.31.9000" both pass here; "2.31-x" gives None.
  if (minor.is_none() || (*p != '.' && *p != '\0')) return None;
  return Some(Version{*major, *minor});
}

}  // namespace tarn::std::sys::unix_::process::env
