#include "std/src/sys_common/thread.hpp"

#include <atomic>
#include <cstdlib>

#include "std/src/sys/unix/thread.hpp"

namespace tarn::std::sys_common::thread {

namespace {

// 0 until computed, then the amount plus one.
::std::atomic<usize> MIN{0};

// A decimal number that fits in usize, with nothing else around it.
Option<usize> parse_usize(const char* s) {
  if (*s == '\0') return None;
  usize v = 0;
  for (; *s; ++s) {
    if (*s < '0' || *s > '9') return None;
    if (__builtin_mul_overflow(v, usize(10), &v) ||
        __builtin_add_overflow(v, static_cast<usize>(*s - '0'), &v))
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
  if (const char* v = ::getenv("TARN_MIN_STACK")) {
    Option<usize> n = parse_usize(v);
    if (n.is_some()) amount = *n;
  }
  MIN.store(amount + 1, ::std::memory_order_seq_cst);
  return amount;
}

}  // namespace tarn::std::sys_common::thread
