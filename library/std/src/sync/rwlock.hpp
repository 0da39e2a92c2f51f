// `RwLock<T>`: many readers or one writer, poisoned when a writer panics.
// The pthread lock is boxed so the value may move.
#pragma once

#include "tarn/alloc/boxed.hpp"
#include "tarn/core/fmt/mod.hpp"
#include "tarn/std/sys/unix/rwlock.hpp"
#include "tarn/std/sys_common/poison.hpp"

namespace tarn::std::sync {

template <class T>
class RwLock;

template <class T>
class [[nodiscard]] RwLockReadGuard {
 public:
  RwLockReadGuard(RwLockReadGuard&& o) noexcept : lock_(o.lock_) { o.lock_ = nullptr; }
  RwLockReadGuard(const RwLockReadGuard&) = delete;
  ~RwLockReadGuard() {
    if (lock_) lock_->inner_->read_unlock();
  }
  const T& operator*() const { return lock_->data_; }
  const T* operator->() const { return &lock_->data_; }

 private:
  friend class RwLock<T>;
  explicit RwLockReadGuard(const RwLock<T>* l) : lock_(l) {}
  const RwLock<T>* lock_;
};

template <class T>
class [[nodiscard]] RwLockWriteGuard {
 public:
  RwLockWriteGuard(RwLockWriteGuard&& o) noexcept : lock_(o.lock_), poison_(o.poison_) {
    o.lock_ = nullptr;
  }
  RwLockWriteGuard(const RwLockWriteGuard&) = delete;
  ~RwLockWriteGuard() {
    if (lock_) {
      lock_->poison_.done(poison_);
      lock_->inner_->write_unlock();
    }
  }
  T& operator*() const { return lock_->data_; }
  T* operator->() const { return &lock_->data_; }

 private:
  friend class RwLock<T>;
  RwLockWriteGuard(const RwLock<T>* l, sys_common::poison::Guard p) : lock_(l), poison_(p) {}
  const RwLock<T>* lock_;
  sys_common::poison::Guard poison_;
};

template <class T>
class RwLock {
 public:
  template <class... A>
  explicit RwLock(A&&... a)
      : inner_(Box<sys::unix_::rwlock::RWLock>::new_()), data_(static_cast<A&&>(a)...) {}
  RwLock(const RwLock&) = delete;
  ~RwLock() { inner_->destroy(); }

  // Panics when this thread holds the write lock.
  sys_common::poison::LockResult<RwLockReadGuard<T>> read() const {
    inner_->read();
    return read_guard();
  }
  sys_common::poison::TryLockResult<RwLockReadGuard<T>> try_read() const {
    using E = sys_common::poison::TryLockError<RwLockReadGuard<T>>;
    if (!inner_->try_read()) return Err(E::would_block());
    auto r = read_guard();
    if (r.is_ok()) return Ok(static_cast<decltype(r)&&>(r).value());
    return Err(E(static_cast<decltype(r)&&>(r).error()));
  }
  // Panics when this thread already holds the lock in either mode.
  sys_common::poison::LockResult<RwLockWriteGuard<T>> write() const {
    inner_->write();
    return write_guard();
  }
  sys_common::poison::TryLockResult<RwLockWriteGuard<T>> try_write() const {
    using E = sys_common::poison::TryLockError<RwLockWriteGuard<T>>;
    if (!inner_->try_write()) return Err(E::would_block());
    auto r = write_guard();
    if (r.is_ok()) return Ok(static_cast<decltype(r)&&>(r).value());
    return Err(E(static_cast<decltype(r)&&>(r).error()));
  }
  bool is_poisoned() const { return poison_.get(); }

  // The value when a read lock can be had at once, else "<locked>".
  core::fmt::Result fmt_debug(core::fmt::Formatter& f) const {
    if (inner_->try_read()) {
      core::fmt::Result r = f.debug_struct("RwLock").field("data", data_).finish();
      inner_->read_unlock();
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
  mutable Box<sys::unix_::rwlock::RWLock> inner_;
  mutable sys_common::poison::Flag poison_;
  mutable T data_;
};

}  // namespace tarn::std::sync
