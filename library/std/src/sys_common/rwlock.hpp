// Internal (the code the platforms share): programs use the public modules, not this header.
// The common read-write lock, used only in statics (the panic hook's lock).
#pragma once

#include "tarn/std/sys/unix/rwlock.hpp"

namespace tarn::std::sys_common::rwlock {

class RWLock {
 public:
  constexpr RWLock() = default;
  RWLock(const RWLock&) = delete;
  void read() { inner_.read(); }
  bool try_read() { return inner_.try_read(); }
  void write() { inner_.write(); }
  bool try_write() { return inner_.try_write(); }
  void read_unlock() { inner_.read_unlock(); }
  void write_unlock() { inner_.write_unlock(); }

 private:
  sys::unix_::rwlock::RWLock inner_;
};

}  // namespace tarn::std::sys_common::rwlock

namespace tarn::std::sys_common {
using rwlock::RWLock;
}
