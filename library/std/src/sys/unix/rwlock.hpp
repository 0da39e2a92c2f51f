// The platform read-write lock: a pthread rwlock that also refuses the
// self-deadlocks POSIX leaves undefined (reading or writing while this thread
// already holds the write lock, writing while readers hold it).
#pragma once

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <pthread.h>

#include "tarn/core/primitive.hpp"
#include "tarn/core/str/mod.hpp"

namespace tarn::std::sys::unix_::rwlock {

[[noreturn]] TARN_EXPORT TARN_COLD void rwlock_panic(Str msg);

// Everything a reader writes (the counter and the C library's reader word,
// which opens its record) shares one cache line: a reader then takes one
// line from the other cores instead of two. What follows on the second line
// is only read.
class alignas(64) RWLock {
 public:
  constexpr RWLock() = default;
  RWLock(const RWLock&) = delete;

  void read() {
    int r = ::pthread_rwlock_rdlock(&inner_);
    if (r == EAGAIN) [[unlikely]]
      rwlock_panic("rwlock maximum reader count exceeded");
    // Some implementations grant the read lock to the write holder.
    if (r == EDEADLK || (r == 0 && write_locked_)) [[unlikely]] {
      if (r == 0) raw_unlock();
      rwlock_panic("rwlock read lock would result in deadlock");
    }
    num_readers_.fetch_add(1, ::std::memory_order_relaxed);
  }
  bool try_read() {
    int r = ::pthread_rwlock_tryrdlock(&inner_);
    if (r != 0) return false;
    if (write_locked_) {
      raw_unlock();
      return false;
    }
    num_readers_.fetch_add(1, ::std::memory_order_relaxed);
    return true;
  }
  void write() {
    int r = ::pthread_rwlock_wrlock(&inner_);
    if (r == EDEADLK || (r == 0 && write_locked_) ||
        num_readers_.load(::std::memory_order_relaxed) != 0) [[unlikely]] {
      if (r == 0) raw_unlock();
      rwlock_panic("rwlock write lock would result in deadlock");
    }
    write_locked_ = true;
  }
  bool try_write() {
    int r = ::pthread_rwlock_trywrlock(&inner_);
    if (r != 0) return false;
    if (write_locked_ || num_readers_.load(::std::memory_order_relaxed) != 0) {
      raw_unlock();
      return false;
    }
    write_locked_ = true;
    return true;
  }
  void read_unlock() {
    num_readers_.fetch_sub(1, ::std::memory_order_relaxed);
    raw_unlock();
  }
  void write_unlock() {
    write_locked_ = false;
    raw_unlock();
  }
  void destroy() { (void)::pthread_rwlock_destroy(&inner_); }

 private:
  void raw_unlock() { (void)::pthread_rwlock_unlock(&inner_); }
  ::std::atomic<usize> num_readers_{0};
  bool write_locked_ = false;  // touched only by a thread holding `inner_`
  pthread_rwlock_t inner_ = PTHREAD_RWLOCK_INITIALIZER;

  static void check_layout();
};

inline void RWLock::check_layout() {
  static_assert(sizeof(RWLock) == 128 && offsetof(RWLock, inner_) == 16, "the reader word is on the first line");
}

}  // namespace tarn::std::sys::unix_::rwlock
