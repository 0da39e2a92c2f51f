/*
 * Sets up a pthread condition on the monotonic clock and turns relative time-outs into the
 * absolute deadlines pthreads expects. init must run before a timed wait, since both have to use
 * the same clock.
 */
#include "tarn/std/sys/unix/condvar.hpp"

#include <cerrno>
#include <time.h>

#include "tarn/core/panicking.hpp"
#include "tarn/std/sys/unix/assert.hpp"

namespace tarn::std::sys::unix_::condvar {

void Condvar::init() {
  pthread_condattr_t attr;
  assert_eq_i64(::pthread_condattr_init(&attr), 0);
  assert_eq_i64(::pthread_condattr_setclock(&attr, CLOCK_MONOTONIC), 0);
  assert_eq_i64(::pthread_cond_init(&inner_, &attr), 0);
  assert_eq_i64(::pthread_condattr_destroy(&attr), 0);
}

timespec Condvar::deadline_after(const timespec& now, core::time::Duration dur) {
  constexpr i64 NSEC_PER_SEC = 1'000'000'000;
  // Both parts are below 10^9, so the sum fits easily.
  i64 nsec = static_cast<i64>(dur.subsec_nanos()) + now.tv_nsec;
  u64 s = dur.as_secs();
  // Clamped first, because a u64 above INT64_MAX has no i64 value.
  i64 sec = s > static_cast<u64>(INT64_MAX) ? INT64_MAX : static_cast<i64>(s);
  // The carry is 0 or 1: at 5.7 s, a wait of 1.6 s gives 1.3e9 ns, so 1 + 1 + 5 = 7 s and 3e8 ns.
  bool overflow = __builtin_add_overflow(sec, nsec / NSEC_PER_SEC, &sec);
  overflow = overflow || __builtin_add_overflow(sec, static_cast<i64>(now.tv_sec), &sec);
  if (overflow) return timespec{INT64_MAX, 999'999'999};
  return timespec{sec, nsec % NSEC_PER_SEC};
}

bool Condvar::wait_timeout(mutex::Mutex& m, core::time::Duration dur) {
  timespec now{0, 0};
  assert_eq_i64(::clock_gettime(CLOCK_MONOTONIC, &now), 0);
  timespec deadline = deadline_after(now, dur);
  int r = ::pthread_cond_timedwait(&inner_, m.raw(), &deadline);
  if (r != 0 && r != ETIMEDOUT)
    core::panicking::panic("assertion failed: r == libc::ETIMEDOUT || r == 0");
  // A spurious wake-up also returns 0, so callers must recheck their condition.
  return r == 0;
}

}  // namespace tarn::std::sys::unix_::condvar
