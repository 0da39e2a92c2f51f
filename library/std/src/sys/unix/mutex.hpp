// The platform mutex: a pthread mutex that must not move once used.
#pragma once

#include <pthread.h>

namespace tarn::std::sys::unix_::mutex {

class Mutex {
 public:
  constexpr Mutex() = default;
  Mutex(const Mutex&) = delete;
  Mutex& operator=(const Mutex&) = delete;
  void lock() { ::pthread_mutex_lock(&inner_); }
  void unlock() { ::pthread_mutex_unlock(&inner_); }
  bool try_lock() { return ::pthread_mutex_trylock(&inner_) == 0; }
  pthread_mutex_t* raw() { return &inner_; }

 private:
  pthread_mutex_t inner_ = PTHREAD_MUTEX_INITIALIZER;
};

}  // namespace tarn::std::sys::unix_::mutex
