// `Mutex<T>`: a value reachable only through the lock's guard, poisoned when
// a holder panics.
#pragma once

#include "tarn/std/sys_common/mutex.hpp"
#include "tarn/std/sys_common/poison.hpp"

namespace tarn::std::sync {

using sys_common::poison::LockResult;
using sys_common::poison::PoisonError;
using sys_common::poison::TryLockError;
using sys_common::poison::TryLockResult;

template <class T>
class Mutex;

template <class T>
class [[nodiscard]] MutexGuard {
 public:
  MutexGuard(MutexGuard&& o) noexcept : lock_(o.lock_), poison_(o.poison_) { o.lock_ = nullptr; }
  MutexGuard(const MutexGuard&) = delete;
  MutexGuard& operator=(const MutexGuard&) = delete;
  MutexGuard& operator=(MutexGuard&& o) noexcept {
    if (this != &o) {
      release();
      lock_ = o.lock_;
      poison_ = o.poison_;
      o.lock_ = nullptr;
    }
    return *this;
  }
  [[gnu::always_inline]] ~MutexGuard() { release(); }
  T& operator*() const { return lock_->data_; }
  T* operator->() const { return &lock_->data_; }

  // For `Condvar`: the guard's lock and poison flag.
  const sys_common::MovableMutex& guard_lock() const { return lock_->inner_; }
  const sys_common::poison::Flag& guard_poison() const { return lock_->poison_; }

 private:
  friend class Mutex<T>;
  MutexGuard(const Mutex<T>* l, sys_common::poison::Guard p) : lock_(l), poison_(p) {}
  // Always inline, also where a panic unwinds past a guard: an out-of-line
  // call there takes the guard's address, and every `LockResult` holding one
  // would then have to live in memory on the fast path too.
  [[gnu::always_inline]] void release() {
    if (lock_) {
      lock_->poison_.done(poison_);
      lock_->inner_.raw_unlock();
      lock_ = nullptr;
    }
  }
  const Mutex<T>* lock_;
  sys_common::poison::Guard poison_;
};

template <class T>
class Mutex {
 public:
  template <class... A>
  explicit Mutex(A&&... a) : data_(static_cast<A&&>(a)...) {}
  Mutex(const Mutex&) = delete;
  Mutex& operator=(const Mutex&) = delete;

  // Shared access suffices (as for `std::mutex`), so a `Mutex` works through
  // `Arc` and other const references.
  // Blocks; the lock is held in both outcomes. `Err` when poisoned.
  LockResult<MutexGuard<T>> lock() const {
    inner_.raw_lock();
    return guard();
  }
  // `WouldBlock` when another holder has it; `Poisoned` as `lock`.
  TryLockResult<MutexGuard<T>> try_lock() const {
    if (!inner_.try_lock()) return Err(TryLockError<MutexGuard<T>>::would_block());
    LockResult<MutexGuard<T>> r = guard();
    if (r.is_ok()) return Ok(static_cast<LockResult<MutexGuard<T>>&&>(r).value());
    return Err(TryLockError<MutexGuard<T>>(static_cast<LockResult<MutexGuard<T>>&&>(r).error()));
  }
  bool is_poisoned() const { return poison_.get(); }
  void clear_poison() const { poison_.set(false); }
  // Exclusive access through `&mut`: no locking needed.
  LockResult<T*> get_mut() {
    if (poison_.get()) return Err(PoisonError<T*>(&data_));
    return Ok(&data_);
  }

 private:
  friend class MutexGuard<T>;
  // Flag::borrow's rule, without its intermediate result on the fast path.
  LockResult<MutexGuard<T>> guard() const {
    sys_common::poison::Guard g{sys_common::poison::thread_panicking()};
    if (poison_.get()) [[unlikely]]
      return Err(PoisonError<MutexGuard<T>>(MutexGuard<T>(this, g)));
    return Ok(MutexGuard<T>(this, g));
  }
  mutable sys_common::MovableMutex inner_;
  mutable sys_common::poison::Flag poison_;
  mutable T data_;
};

}  // namespace tarn::std::sync
