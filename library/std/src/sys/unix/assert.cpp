#include "std/src/sys/unix/assert.hpp"

#include "core/src/panicking.hpp"
#include "std/src/sys_common/util.hpp"

namespace tarn::std::sys::unix_ {

namespace {
u64 magnitude(i64 v) { return v < 0 ? u64(0) - static_cast<u64>(v) : static_cast<u64>(v); }
}  // namespace

void assert_eq_failed(i64 left, i64 right, const Location& loc) {
  char lb[24], rb[24];
  char* le = lb + sizeof lb;
  char* re = rb + sizeof rb;
  char* ls = sys_common::util::write_decimal(magnitude(left), le);
  if (left < 0) *--ls = '-';
  char* rs = sys_common::util::write_decimal(magnitude(right), re);
  if (right < 0) *--rs = '-';
  // Built here rather than through the formatter so it works at any time.
  char msg[128];
  usize n = 0;
  auto put = [&](const char* p, usize len) {
    for (usize i = 0; i < len && n < sizeof msg; ++i) msg[n++] = p[i];
  };
  Str head("assertion failed: `(left == right)`\n  left: `");
  Str mid("`,\n right: `");
  put(head.data(), head.len());
  put(ls, static_cast<usize>(le - ls));
  put(mid.data(), mid.len());
  put(rs, static_cast<usize>(re - rs));
  put("`", 1);
  core::panicking::panic(Str(msg, n), loc);
}

}  // namespace tarn::std::sys::unix_
