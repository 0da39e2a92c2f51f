// Internal (the code the platforms share): programs use the public modules, not this header.
// `StaticKey`: a POSIX thread-specific key usable in statics, created on
// first use. Key 0 is the "not yet created" marker, so a real key 0 is
// traded for another.
#pragma once

#include <atomic>

#include "tarn/std/sys/unix/thread_local_key.hpp"

namespace tarn::std::sys_common::thread_local_key {

class TARN_EXPORT StaticKey {
 public:
  using Dtor = sys::unix_::thread_local_key::Dtor;
  explicit constexpr StaticKey(Dtor dtor) : dtor_(dtor) {}
  StaticKey(const StaticKey&) = delete;

  sys::unix_::thread_local_key::Key key() {
    usize k = key_.load(::std::memory_order_seq_cst);
    if (k != 0) [[likely]]
      return static_cast<sys::unix_::thread_local_key::Key>(k);
    return static_cast<sys::unix_::thread_local_key::Key>(lazy_init());
  }
  void* get() { return sys::unix_::thread_local_key::get(key()); }
  void set(void* v) { sys::unix_::thread_local_key::set(key(), v); }

 private:
  usize lazy_init();
  ::std::atomic<usize> key_{0};
  Dtor dtor_;
};

}  // namespace tarn::std::sys_common::thread_local_key
