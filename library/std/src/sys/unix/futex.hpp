// Internal (the platform layer): programs use the public modules, not this header.
// Linux futex wait and wake on one 32-bit word, private to the process.
#pragma once

#include <atomic>
#include <climits>
#include <linux/futex.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include "tarn/core/option.hpp"
#include "tarn/core/time.hpp"

namespace tarn::std::sys::unix_::futex {

// Sleeps while `*word == expected`, at most `timeout` when given. Returns
// on wake-up, signal, time-out or a changed word alike.
inline void futex_wait(::std::atomic<i32>* word, i32 expected,
                       Option<core::time::Duration> timeout) {
  timespec ts{0, 0};
  const timespec* tp = nullptr;
  // Seconds beyond the signed range mean waiting without a time-out.
  if (timeout.is_some() && timeout->as_secs() <= static_cast<u64>(INT64_MAX)) {
    ts.tv_sec = static_cast<time_t>(timeout->as_secs());
    ts.tv_nsec = static_cast<long>(timeout->subsec_nanos());
    tp = &ts;
  }
  (void)::syscall(SYS_futex, reinterpret_cast<i32*>(word), FUTEX_WAIT | FUTEX_PRIVATE_FLAG,
                  expected, tp);
}

inline void futex_wake(::std::atomic<i32>* word) {
  (void)::syscall(SYS_futex, reinterpret_cast<i32*>(word), FUTEX_WAKE | FUTEX_PRIVATE_FLAG, 1);
}

// The same for an unsigned word, waiting without a time-out.
inline void futex_wait(::std::atomic<u32>* word, u32 expected) {
  (void)::syscall(SYS_futex, reinterpret_cast<u32*>(word), FUTEX_WAIT | FUTEX_PRIVATE_FLAG, expected,
                  nullptr);
}

// Wakes up to `n` threads sleeping on `word`.
inline void futex_wake(::std::atomic<u32>* word, i32 n) {
  (void)::syscall(SYS_futex, reinterpret_cast<u32*>(word), FUTEX_WAKE | FUTEX_PRIVATE_FLAG, n);
}

}  // namespace tarn::std::sys::unix_::futex
