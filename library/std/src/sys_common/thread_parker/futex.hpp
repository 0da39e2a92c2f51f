// Internal (the code the platforms share): programs use the public modules, not this header.
// The per-thread parker: one futex word. Only the owner parks; anyone
// unparks. An unpark before a park makes that park return at once.
#pragma once

#include <atomic>

#include "tarn/core/time.hpp"
#include "tarn/std/sys/unix/futex.hpp"

namespace tarn::std::sys_common::thread_parker::futex {

class Parker {
 public:
  static constexpr i32 EMPTY = 0, NOTIFIED = 1, PARKED = -1;

  constexpr Parker() = default;
  Parker(const Parker&) = delete;

  void park() {
    if (state_.fetch_sub(1, ::std::memory_order_acquire) == NOTIFIED) return;
    for (;;) {
      sys::unix_::futex::futex_wait(&state_, PARKED, None);
      i32 want = NOTIFIED;
      if (state_.compare_exchange_strong(want, EMPTY, ::std::memory_order_acquire,
                                         ::std::memory_order_relaxed))
        return;
      // Spurious wake-up: wait again.
    }
  }
  // Returns after a notification or the time-out, whichever comes first.
  void park_timeout(core::time::Duration dur) {
    if (state_.fetch_sub(1, ::std::memory_order_acquire) == NOTIFIED) return;
    sys::unix_::futex::futex_wait(&state_, PARKED, Some(dur));
    state_.exchange(EMPTY, ::std::memory_order_acquire);
  }
  void unpark() {
    // Always a write, so every unpark orders with the next park.
    if (state_.exchange(NOTIFIED, ::std::memory_order_release) == PARKED)
      sys::unix_::futex::futex_wake(&state_);
  }
  i32 state() const { return state_.load(::std::memory_order_relaxed); }

 private:
  ::std::atomic<i32> state_{EMPTY};
};

}  // namespace tarn::std::sys_common::thread_parker::futex

namespace tarn::std::sys_common::thread_parker {
using futex::Parker;
}
