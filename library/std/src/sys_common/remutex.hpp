// Internal (the code the platforms share): programs use the public modules, not this header.
// `ReentrantMutex<T>`: a recursive lock around a value, handing out shared
// access only (the holder may lock again, so exclusive access would alias).
// Used by the standard output streams.
#pragma once

#include "tarn/core/option.hpp"
#include "tarn/std/sys/unix/mutex.hpp"

namespace tarn::std::sys_common::remutex {

template <class T>
class ReentrantMutex;

template <class T>
class [[nodiscard]] ReentrantMutexGuard {
 public:
  ReentrantMutexGuard(ReentrantMutexGuard&& o) noexcept : lock_(o.lock_) { o.lock_ = nullptr; }
  ReentrantMutexGuard(const ReentrantMutexGuard&) = delete;
  ~ReentrantMutexGuard() {
    if (lock_) lock_->inner_.unlock();
  }
  const T& operator*() const { return lock_->data_; }
  const T* operator->() const { return &lock_->data_; }

 private:
  friend class ReentrantMutex<T>;
  explicit ReentrantMutexGuard(const ReentrantMutex<T>* l) : lock_(l) {}
  const ReentrantMutex<T>* lock_;
};

template <class T>
class ReentrantMutex {
 public:
  // Uninitialised: `init` must run once the value is at its final address.
  template <class... A>
  explicit constexpr ReentrantMutex(A&&... a) : data_(static_cast<A&&>(a)...) {}
  ReentrantMutex(const ReentrantMutex&) = delete;
  ReentrantMutex& operator=(const ReentrantMutex&) = delete;
  ~ReentrantMutex() { inner_.destroy(); }

  void init() { inner_.init(); }
  ReentrantMutexGuard<T> lock() const {
    inner_.lock();
    return ReentrantMutexGuard<T>(this);
  }
  Option<ReentrantMutexGuard<T>> try_lock() const {
    if (!inner_.try_lock()) return None;
    return Some(ReentrantMutexGuard<T>(this));
  }

 private:
  friend class ReentrantMutexGuard<T>;
  mutable sys::unix_::mutex::ReentrantMutex inner_;
  T data_;
};

}  // namespace tarn::std::sys_common::remutex

namespace tarn::std::sys_common {
using remutex::ReentrantMutex;
using remutex::ReentrantMutexGuard;
}  // namespace tarn::std::sys_common
