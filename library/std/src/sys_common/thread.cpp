#include "std/src/sys_common/thread.hpp"

#include <atomic>

#include "std/src/env.hpp"
#include "std/src/sys/unix/thread.hpp"

namespace tarn::std::sys_common::thread {

namespace {

// 0 until computed, then the amount plus one.
::std::atomic<usize> MIN{0};

// A decimal number that fits in usize, with nothing else around it.
Option<usize> parse_usize(Bytes s) {
  if (s.is_empty()) return None;
  usize v = 0;
  for (u8 c : s) {
    if (c < '0' || c > '9') return None;
    if (__builtin_mul_overflow(v, usize(10), &v) ||
        __builtin_add_overflow(v, static_cast<usize>(c - '0'), &v))
      return None;
  }
  return Some(v);
}

}  // namespace

usize min_stack() {
  usize m = MIN.load(::std::memory_order_relaxed);
  if (m != 0) return m - 1;
  usize amount = sys::unix_::thread::DEFAULT_MIN_STACK_SIZE;
  // Racing first callers read the same variable and store the same value.
  if (Option<ffi::OsString> v = env::var_os("TARN_MIN_STACK")) {
    Option<usize> n = parse_usize(v->as_bytes());
    if (n.is_some()) amount = *n;
  }
  MIN.store(amount + 1, ::std::memory_order_seq_cst);
  return amount;
}

}  // namespace tarn::std::sys_common::thread
