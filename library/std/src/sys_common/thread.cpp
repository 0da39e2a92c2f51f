#include "tarn/std/sys_common/thread.hpp"

#include <atomic>

#include "tarn/core/num/mod.hpp"
#include "tarn/core/str/converts.hpp"
#include "tarn/std/env.hpp"
#include "tarn/std/sys/unix/thread.hpp"

namespace tarn::std::sys_common::thread {

namespace {

// 0 until computed, then the amount plus one.
::std::atomic<usize> MIN{0};

}  // namespace

usize min_stack() {
  usize m = MIN.load(::std::memory_order_relaxed);
  if (m != 0) return m - 1;
  usize amount = sys::unix_::thread::DEFAULT_MIN_STACK_SIZE;
  // Racing first callers read the same variable and store the same value.
  if (Option<ffi::OsString> v = env::var_os("TARN_MIN_STACK")) {
    // The unsigned number parser: an optional "+", then decimal digits.
    auto text = core::str::from_utf8(v->as_bytes());
    if (text.is_ok()) {
      auto n = core::num::from_str<usize>(text.value());
      if (n.is_ok()) amount = n.value();
    }
  }
  MIN.store(amount + 1, ::std::memory_order_seq_cst);
  return amount;
}

}  // namespace tarn::std::sys_common::thread
