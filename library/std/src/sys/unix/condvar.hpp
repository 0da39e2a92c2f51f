// Internal (the platform layer): programs use the public modules, not this header.
// The platform condition variable: a pthread condition bound to the
// monotonic clock, so wall-clock changes do not move timed waits.
#pragma once

#include <pthread.h>

#include "tarn/core/primitive.hpp"
#include "tarn/core/time.hpp"
#include "tarn/std/sys/unix/mutex.hpp"

namespace tarn::std::sys::unix_::condvar {

class TARN_EXPORT Condvar {
 public:
  constexpr Condvar() = default;
  Condvar(const Condvar&) = delete;
  // Binds the condition to CLOCK_MONOTONIC; required before first use.
  void init();
  void notify_one() { (void)::pthread_cond_signal(&inner_); }
  void notify_all() { (void)::pthread_cond_broadcast(&inner_); }
  void wait(mutex::Mutex& m) { (void)::pthread_cond_wait(&inner_, m.raw()); }
  // True when woken, false on time-out. Deadlines past the representable
  // range become the largest representable time.
  bool wait_timeout(mutex::Mutex& m, core::time::Duration dur);
  void destroy() { (void)::pthread_cond_destroy(&inner_); }

  // Now plus `dur` on the monotonic clock, saturated.
  static timespec deadline_after(const timespec& now, core::time::Duration dur);

 private:
  pthread_cond_t inner_ = PTHREAD_COND_INITIALIZER;
};
static_assert(sizeof(Condvar) == 48);

}  // namespace tarn::std::sys::unix_::condvar
