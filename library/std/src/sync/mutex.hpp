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
class Condvar;

/// Holds a `Mutex` locked and gives access to its value; dropping it unlocks.
/// If the thread panics while holding it, the mutex is poisoned. Move-only.
template <class T>
class [[nodiscard]] MutexGuard {
 public:
  /// Takes the lock over from `o`.
  MutexGuard(MutexGuard&& o) noexcept : lock_(o.lock_), poison_(o.poison_) { o.lock_ = nullptr; }
  /// Not copyable: one guard per lock.
  MutexGuard(const MutexGuard&) = delete;
  /// Not copyable.
  MutexGuard& operator=(const MutexGuard&) = delete;
  /// Unlocks what this guard holds, then takes `o`'s lock over.
  MutexGuard& operator=(MutexGuard&& o) noexcept {
    if (this != &o) {
      release();
      lock_ = o.lock_;
      poison_ = o.poison_;
      o.lock_ = nullptr;
    }
    return *this;
  }
  /// Unlocks (poisoning the mutex when the thread is panicking).
  [[gnu::always_inline]] ~MutexGuard() { release(); }
  /// The protected value.
  T& operator*() const { return lock_->data_; }
  /// The protected value's members.
  T* operator->() const { return &lock_->data_; }

 private:
  friend class Mutex<T>;
  friend class Condvar;
  // The guard's lock and its poison flag, for waiting.
  const sys_common::MovableMutex& guard_lock() const { return lock_->inner_; }
  const sys_common::poison::Flag& guard_poison() const { return lock_->poison_; }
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

/// A value reachable only through the lock's guard. When a holder panics the
/// mutex is poisoned: later `lock` calls return `Err(PoisonError)`, which
/// still holds the guard (`into_inner()`), so a program that can cope goes
/// on. Locking needs only a const reference, so a `Mutex` works through `Arc`.
/// Not recursive: locking twice on one thread deadlocks.
/// @snippet sync.cpp mutex
template <class T>
class Mutex {
 public:
  /// A mutex holding a `T` built from `a...`.
  template <class... A>
  explicit Mutex(A&&... a) : data_(static_cast<A&&>(a)...) {}
  /// Not copyable; share it through `Arc` or a reference.
  Mutex(const Mutex&) = delete;
  /// Not copyable.
  Mutex& operator=(const Mutex&) = delete;

  /// Blocks until the lock is free and takes it; the lock is held in both
  /// outcomes. `Err(PoisonError)` when poisoned; `.unwrap()` then panics with
  /// "called `Result::unwrap()` on an `Err` value: PoisonError { inner: .. }".
  LockResult<MutexGuard<T>> lock() const {
    inner_.raw_lock();
    return guard();
  }
  /// Takes the lock without blocking. `Err` with `is_would_block()` when another
  /// holder has it, with `is_poisoned()` when poisoned (the lock is then held).
  TryLockResult<MutexGuard<T>> try_lock() const {
    if (!inner_.try_lock()) return Err(TryLockError<MutexGuard<T>>::would_block());
    LockResult<MutexGuard<T>> r = guard();
    if (r.is_ok()) return Ok(static_cast<LockResult<MutexGuard<T>>&&>(r).value());
    return Err(TryLockError<MutexGuard<T>>(static_cast<LockResult<MutexGuard<T>>&&>(r).error()));
  }
  /// Whether a holder panicked (and `clear_poison` was not called since).
  bool is_poisoned() const { return poison_.get(); }
  /// Marks the mutex as healthy again.
  void clear_poison() const { poison_.set(false); }
  /// The value without locking, through a non-const reference (nobody else can
  /// hold it); `Err` when poisoned.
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
