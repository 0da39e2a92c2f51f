// `StaticMutex`: a mutex for statics, usable before any initialisation runs
// and never destroyed.
#pragma once

#include "std/src/sys/unix/mutex.hpp"

namespace tarn::std::sys_common::mutex {

class StaticMutex {
 public:
  class Guard {
   public:
    explicit Guard(StaticMutex& m) : m_(&m) {}
    Guard(const Guard&) = delete;
    ~Guard() { m_->inner_.unlock(); }

   private:
    StaticMutex* m_;
  };

  constexpr StaticMutex() = default;
  // The guard unlocks when dropped.
  [[nodiscard]] Guard lock() {
    inner_.lock();
    return Guard(*this);
  }

 private:
  sys::unix_::mutex::Mutex inner_;
};

}  // namespace tarn::std::sys_common::mutex

namespace tarn::std::sys_common {
using mutex::StaticMutex;
}
