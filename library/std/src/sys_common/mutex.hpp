// Internal (the code the platforms share): programs use the public modules, not this header.
// The common mutexes: `StaticMutex` for process-wide statics (usable from
// load time, never destroyed) and `MovableMutex`, which boxes its pthread
// mutex so the owner may move.
#pragma once

#include "tarn/alloc/alloc.hpp"
#include "tarn/core/alloc/layout.hpp"
#include "tarn/std/sys/unix/mutex.hpp"

namespace tarn::std::sys_common::mutex {

class StaticMutex {
 public:
  class [[nodiscard]] Guard {
   public:
    explicit Guard(StaticMutex& m) : m_(&m) {}
    Guard(const Guard&) = delete;
    ~Guard() { m_->inner_.unlock(); }

   private:
    StaticMutex* m_;
  };

  constexpr StaticMutex() = default;
  StaticMutex(const StaticMutex&) = delete;
  // Not reentrant: the holder must not lock it again.
  [[nodiscard]] Guard lock() {
    inner_.lock();
    return Guard(*this);
  }

 private:
  sys::unix_::mutex::Mutex inner_;
};
using StaticMutexGuard = StaticMutex::Guard;

class MovableMutex {
 public:
  MovableMutex() {
    Layout l = Layout::new_<sys::unix_::mutex::Mutex>();
    void* p = Global::alloc(l);
    if (!p) ::tarn::alloc::alloc::handle_alloc_error(l);
    m_ = ::new (p) sys::unix_::mutex::Mutex();
    m_->init();
  }
  MovableMutex(MovableMutex&& o) noexcept : m_(o.m_) { o.m_ = nullptr; }
  MovableMutex(const MovableMutex&) = delete;
  MovableMutex& operator=(const MovableMutex&) = delete;
  ~MovableMutex() {
    if (m_) {
      m_->destroy();
      Global::dealloc(reinterpret_cast<u8*>(m_), Layout::new_<sys::unix_::mutex::Mutex>());
    }
  }
  sys::unix_::mutex::Mutex& raw() const { return *m_; }
  void raw_lock() const { m_->lock(); }
  bool try_lock() const { return m_->try_lock(); }
  // The caller must hold it.
  void raw_unlock() const { m_->unlock(); }

 private:
  sys::unix_::mutex::Mutex* m_;
};

}  // namespace tarn::std::sys_common::mutex

namespace tarn::std::sys_common {
using mutex::MovableMutex;
using mutex::StaticMutex;
using mutex::StaticMutexGuard;
}  // namespace tarn::std::sys_common
