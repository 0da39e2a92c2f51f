// Internal (the code the platforms share): programs use the public modules, not this header.
// The common condition variable: a boxed platform condition (so the owner
// may move) checked against being used with two mutexes.
#pragma once

#include "tarn/alloc/alloc.hpp"
#include "tarn/core/time.hpp"
#include "tarn/std/sys/unix/condvar.hpp"
#include "tarn/std/sys_common/condvar/check.hpp"
#include "tarn/std/sys_common/mutex.hpp"

namespace tarn::std::sys_common::condvar {

class Condvar {
 public:
  Condvar() {
    Layout l = Layout::new_<sys::unix_::condvar::Condvar>();
    void* p = Global::alloc_zeroed(l);
    if (!p) ::tarn::alloc::alloc::handle_alloc_error(l);
    c_ = ::new (p) sys::unix_::condvar::Condvar();
    c_->init();
  }
  Condvar(Condvar&& o) noexcept : c_(o.c_), check_(static_cast<check::SameMutexCheck&&>(o.check_)) {
    o.c_ = nullptr;
  }
  Condvar(const Condvar&) = delete;
  ~Condvar() {
    if (c_) {
      c_->destroy();
      Global::dealloc(reinterpret_cast<u8*>(c_), Layout::new_<sys::unix_::condvar::Condvar>());
    }
  }
  void notify_one() { c_->notify_one(); }
  void notify_all() { c_->notify_all(); }
  // The caller holds `m`.
  void wait(const MovableMutex& m) {
    check_.verify(m.raw());
    c_->wait(m.raw());
  }
  bool wait_timeout(const MovableMutex& m, core::time::Duration dur) {
    check_.verify(m.raw());
    return c_->wait_timeout(m.raw(), dur);
  }

 private:
  sys::unix_::condvar::Condvar* c_;
  check::SameMutexCheck check_;
};

}  // namespace tarn::std::sys_common::condvar
