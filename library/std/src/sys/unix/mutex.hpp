// Internal (the platform layer): programs use the public modules, not this header.
// The platform mutexes: thin wrappers of pthread mutexes (normal and
// recursive). They must not move once used; owners that move box them.
#pragma once

#include <pthread.h>

#include "tarn/core/primitive.hpp"

namespace tarn::std::sys::unix_::mutex {

// Panics "called `Result::unwrap()` on an `Err` value" with the OS error
// for a non-zero pthread result during initialisation.
[[noreturn]] TARN_EXPORT TARN_COLD void init_failed(int code);

// Owns an attribute object while a mutex is initialised, so every path
// releases it.
class PthreadMutexAttr {
 public:
  explicit PthreadMutexAttr(int kind) {
    int r = ::pthread_mutexattr_init(&attr_);
    if (r != 0) init_failed(r);
    live_ = true;
    r = ::pthread_mutexattr_settype(&attr_, kind);
    if (r != 0) init_failed(r);
  }
  PthreadMutexAttr(const PthreadMutexAttr&) = delete;
  ~PthreadMutexAttr() {
    if (live_) ::pthread_mutexattr_destroy(&attr_);
  }
  pthread_mutexattr_t* get() { return &attr_; }

 private:
  pthread_mutexattr_t attr_;
  bool live_ = false;
};

inline void init_with_kind(pthread_mutex_t* m, int kind) {
  PthreadMutexAttr attr(kind);
  int r = ::pthread_mutex_init(m, attr.get());
  if (r != 0) init_failed(r);
}

class Mutex {
 public:
  // The all-zero static initializer: usable without `init`.
  constexpr Mutex() = default;
  Mutex(const Mutex&) = delete;
  Mutex& operator=(const Mutex&) = delete;
  // The normal (non-recursive) kind; relocking from the holder is undefined.
  void init() { init_with_kind(&inner_, PTHREAD_MUTEX_NORMAL); }
  void lock() { (void)::pthread_mutex_lock(&inner_); }
  void unlock() { (void)::pthread_mutex_unlock(&inner_); }
  bool try_lock() { return ::pthread_mutex_trylock(&inner_) == 0; }
  void destroy() { (void)::pthread_mutex_destroy(&inner_); }
  pthread_mutex_t* raw() { return &inner_; }

 private:
  pthread_mutex_t inner_ = PTHREAD_MUTEX_INITIALIZER;
};
static_assert(sizeof(Mutex) == 40);

class ReentrantMutex {
 public:
  constexpr ReentrantMutex() = default;
  static constexpr ReentrantMutex uninitialized() { return ReentrantMutex(); }
  ReentrantMutex(const ReentrantMutex&) = delete;
  // Only at the mutex's final address.
  void init() { init_with_kind(&inner_, PTHREAD_MUTEX_RECURSIVE); }
  void lock() { (void)::pthread_mutex_lock(&inner_); }
  bool try_lock() { return ::pthread_mutex_trylock(&inner_) == 0; }
  void unlock() { (void)::pthread_mutex_unlock(&inner_); }
  void destroy() { (void)::pthread_mutex_destroy(&inner_); }

 private:
  constexpr ReentrantMutex(ReentrantMutex&&) = default;
  pthread_mutex_t inner_ = PTHREAD_MUTEX_INITIALIZER;
};

}  // namespace tarn::std::sys::unix_::mutex
