// Internal (the platform layer): programs use the public modules, not this header.
// `Weak`: an optional C-library symbol looked up once with dlsym and cached,
// for functions that older C libraries lack.
#pragma once

#include <atomic>

#include "tarn/core/option.hpp"
#include "tarn/core/primitive.hpp"

namespace tarn::std::sys::unix_::weak {

class TARN_EXPORT Weak {
 public:
  // `name` includes its terminating NUL.
  template <usize N>
  explicit constexpr Weak(const char (&name)[N]) : name_(name), len_(N) {}
  Weak(const Weak&) = delete;

  // The symbol's address, or nothing when the C library lacks it.
  Option<void*> get() {
    usize a = addr_.load(::std::memory_order_seq_cst);
    if (a == UNLOOKED) a = fetch();
    if (a == 0) return None;
    return Some(reinterpret_cast<void*>(a));
  }

 private:
  static constexpr usize UNLOOKED = 1;
  usize fetch();
  const char* name_;
  usize len_;
  ::std::atomic<usize> addr_{UNLOOKED};
};

}  // namespace tarn::std::sys::unix_::weak
