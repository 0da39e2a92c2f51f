// `RwLock<T>`: many readers or one writer, poisoned when a writer panics.
#pragma once

#include "tarn/core/fmt/mod.hpp"
#include "tarn/std/sys/unix/rwlock.hpp"
#include "tarn/std/sys_common/poison.hpp"

namespace tarn::std::sync {

using sys_common::poison::LockResult;
using sys_common::poison::TryLockResult;

// Declared ahead because both guards keep a pointer to the lock. Their member bodies reach into it
// only once instantiated, when the full class is known.
template <class T>
class RwLock;

/// Shared access to an `RwLock`'s value; dropping it releases the read lock.
template <class T>
class [[nodiscard]] RwLockReadGuard {
 public:
  /// Takes the read lock over from `o`.
  RwLockReadGuard(RwLockReadGuard&& o) noexcept : lock_(o.lock_) { o.lock_ = nullptr; }
  /// Not copyable.
  RwLockReadGuard(const RwLockReadGuard&) = delete;
  /// Releases the read lock.
  ~RwLockReadGuard() {
    if (lock_) lock_->inner_.read_unlock();
  }
  /// The value, read-only.
  const T& operator*() const { return lock_->data_; }
  /// The value's members, read-only.
  const T* operator->() const { return &lock_->data_; }

 private:
  friend class RwLock<T>;
  // Acquires nothing: the lock must already be held for reading, as the destructor will release
  // it.
  explicit RwLockReadGuard(const RwLock<T>* l) : lock_(l) {}
  const RwLock<T>* lock_;
};

/// Exclusive access to an `RwLock`'s value; dropping it releases the write
/// lock, poisoning it when the thread is panicking.
template <class T>
class [[nodiscard]] RwLockWriteGuard {
 public:
  /// Takes the write lock over from `o`.
  RwLockWriteGuard(RwLockWriteGuard&& o) noexcept : lock_(o.lock_), poison_(o.poison_) {
    o.lock_ = nullptr;
  }
  /// Not copyable.
  RwLockWriteGuard(const RwLockWriteGuard&) = delete;
  /// Releases the write lock.
  ~RwLockWriteGuard() {
    if (lock_) {
      lock_->poison_.done(poison_);
      lock_->inner_.write_unlock();
    }
  }
  /// The value.
  T& operator*() const { return lock_->data_; }
  /// The value's members.
  T* operator->() const { return &lock_->data_; }

 private:
  friend class RwLock<T>;
  RwLockWriteGuard(const RwLock<T>* l, sys_common::poison::Guard p) : lock_(l), poison_(p) {}
  const RwLock<T>* lock_;
  sys_common::poison::Guard poison_;
};

/// Many readers or one writer. A writer that panics poisons it (a reader does
/// not); a poisoned lock's `read` and `write` return `Err(PoisonError)` that
/// still holds the guard. Locking needs only a const reference. Readers are
/// preferred: a read lock is granted whenever no writer holds it, so a
/// thread may read-lock it again while it reads, and a steady stream of
/// readers can keep a writer waiting.
/// @snippet sync.cpp rwlock
template <class T>
class RwLock {
 public:
  /// A lock holding a `T` built from `a...`.
  template <class... A>
  explicit RwLock(A&&... a) : data_(static_cast<A&&>(a)...) {}
  /// Not copyable.
  RwLock(const RwLock&) = delete;

  /// Blocks until no writer holds it, then takes a read lock. Panics "rwlock read
  /// lock would result in deadlock" when this thread holds the write lock, and
  /// "rwlock maximum reader count exceeded" when 2^29 - 1 read locks are
  /// already held or waited for.
  LockResult<RwLockReadGuard<T>> read() const {
    inner_.read();
    return read_guard();
  }
  /// A read lock without blocking; `Err` with `is_would_block()` while a writer
  /// holds it.
  TryLockResult<RwLockReadGuard<T>> try_read() const {
    using E = sys_common::poison::TryLockError<RwLockReadGuard<T>>;
    if (!inner_.try_read()) return Err(E::would_block());
    auto r = read_guard();
    if (r.is_ok()) return Ok(static_cast<decltype(r)&&>(r).value());
    return Err(E(static_cast<decltype(r)&&>(r).error()));
  }
  /// Blocks until nobody holds it, then takes the write lock. Panics "rwlock
  /// write lock would result in deadlock" when this thread already holds the
  /// write lock. A thread that holds a read lock and asks for the write lock
  /// waits forever: read locks are counted, not owned, so that case is not
  /// detected.
  LockResult<RwLockWriteGuard<T>> write() const {
    inner_.write();
    return write_guard();
  }
  /// The write lock without blocking; `Err` with `is_would_block()` while anyone
  /// holds it.
  TryLockResult<RwLockWriteGuard<T>> try_write() const {
    using E = sys_common::poison::TryLockError<RwLockWriteGuard<T>>;
    if (!inner_.try_write()) return Err(E::would_block());
    auto r = write_guard();
    if (r.is_ok()) return Ok(static_cast<decltype(r)&&>(r).value());
    return Err(E(static_cast<decltype(r)&&>(r).error()));
  }
  /// Whether a writer panicked.
  bool is_poisoned() const { return poison_.get(); }

  // The value when a read lock can be had at once, else "<locked>".
  core::fmt::Result fmt_debug(core::fmt::Formatter& f) const {
    if (inner_.try_read()) {
      core::fmt::Result r = f.debug_struct("RwLock").field("data", data_).finish();
      inner_.read_unlock();
      return r;
    }
    struct Locked {
      core::fmt::Result fmt_debug(core::fmt::Formatter& g) const { return g.write_str("<locked>"); }
    };
    return f.debug_struct("RwLock").field("data", Locked{}).finish();
  }

 private:
  friend class RwLockReadGuard<T>;
  friend class RwLockWriteGuard<T>;
  sys_common::poison::LockResult<RwLockReadGuard<T>> read_guard() const {
    using P = sys_common::poison::PoisonError<RwLockReadGuard<T>>;
    if (poison_.get()) return Err(P(RwLockReadGuard<T>(this)));
    return Ok(RwLockReadGuard<T>(this));
  }
  sys_common::poison::LockResult<RwLockWriteGuard<T>> write_guard() const {
    using P = sys_common::poison::PoisonError<RwLockWriteGuard<T>>;
    auto b = poison_.borrow();
    if (b.is_ok()) return Ok(RwLockWriteGuard<T>(this, b.value()));
    return Err(P(RwLockWriteGuard<T>(this, b.error().get_ref())));
  }
  // Locked through a shared reference: the lock itself is the shared state.
  // Inline: the lock cannot move, and readers then touch one line less.
  mutable sys::unix_::rwlock::RWLock inner_;
  mutable sys_common::poison::Flag poison_;
  mutable T data_;
};

}  // namespace tarn::std::sync
