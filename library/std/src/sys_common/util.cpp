/*
 * Writes diagnostics to descriptor 2 and ends the process on fatal errors. Output goes through
 * dumb_write, either directly for fixed text or from the formatter by way of the Stderr adapter,
 * and both abort functions print their message before they call abort_internal.
 */
#include "tarn/std/sys_common/util.hpp"

#include <cerrno>
#include <unistd.h>

#include "tarn/core/fmt/compile.hpp"
#include "tarn/std/sys/unix/mod.hpp"
#include "tarn/std/thread/mod.hpp"

namespace tarn::std::sys_common::util {

void dumb_write(Bytes bytes) {
  const u8* p = bytes.ptr;
  usize n = bytes.len();
  while (n > 0) {
    ssize_t w = ::write(2, p, n > 0x7fffffffffffffff ? 0x7fffffffffffffff : n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (w == 0) return;
    // A write may accept only part of the bytes, so step past those and try the rest.
    p += w;
    n -= static_cast<usize>(w);
  }
}

namespace {
struct Stderr {
  core::fmt::Result write_str(Str s) {
    dumb_write(s);
    return core::fmt::OK;
  }
};
}  // namespace

void dumb_print(const core::fmt::Arguments& args) {
  Stderr err;
  (void)core::fmt::write(core::fmt::DynWrite(err), args);
}

void abort(const core::fmt::Arguments& args) {
  dumb_print(tarn::format_args("fatal runtime error: {}\n", args));
  sys::unix_::abort_internal();
}

void abort_str(Str msg) {
  dumb_write(Str("fatal runtime error: "));
  dumb_write(msg);
  dumb_write(Str("\n"));
  sys::unix_::abort_internal();
}

// Plain writes rather than the formatter: this runs in a signal handler.
void report_overflow() {
  std::thread::Thread t = std::thread::current();
  Option<Str> name = t.name();
  dumb_write(Str("\nthread '"));
  dumb_write(name.is_some() ? *name : Str("<unknown>"));
  dumb_write(Str("' has overflowed its stack\n"));
}

// For 407 this stores '7', '0', '4' at falling addresses and returns the address of the '4'; 0
// still gives one digit. The caller provides up to 20 bytes before end, and no terminator is
// added.
char* write_decimal(u64 v, char* end) {
  do {
    *--end = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v != 0);
  return end;
}

}  // namespace tarn::std::sys_common::util
