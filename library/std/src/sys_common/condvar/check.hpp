// Internal (the code the platforms share): programs use the public modules, not this header.
// Binds a condition variable to the first mutex it waits with: waiting
// with two mutexes is undefined for pthreads, so it is refused instead.
#pragma once

#include <atomic>

#include "tarn/core/primitive.hpp"
#include "tarn/std/sys/unix/mutex.hpp"

namespace tarn::std::sys_common::condvar::check {

[[noreturn]] TARN_EXPORT TARN_COLD void two_mutexes_panic();

class SameMutexCheck {
 public:
  constexpr SameMutexCheck() = default;
  // A moved condition variable stays bound to its mutex.
  SameMutexCheck(SameMutexCheck&& o) noexcept : addr_(o.addr_.load(::std::memory_order_relaxed)) {}
  // Panics "attempted to use a condition variable with two mutexes".
  void verify(const sys::unix_::mutex::Mutex& m) {
    usize want = reinterpret_cast<usize>(&m);
    usize seen = 0;
    if (addr_.compare_exchange_strong(seen, want, ::std::memory_order_seq_cst) || seen == want)
      return;
    two_mutexes_panic();
  }

 private:
  ::std::atomic<usize> addr_{0};
};

}  // namespace tarn::std::sys_common::condvar::check
