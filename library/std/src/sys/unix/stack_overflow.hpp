// Internal (the platform layer): programs use the public modules, not this header.
// Stack overflow protection: a SIGSEGV/SIGBUS handler on a small alternate
// stack that reports a fault in the current thread's guard range as a stack
// overflow, and hands every other fault back to the default action.
#pragma once

#include "tarn/core/primitive.hpp"

namespace tarn::std::sys::unix_::stack_overflow {

inline constexpr usize SIGSTKSZ_BYTES = 0x2000;

// Owns one thread's alternate signal stack (or none).
class TARN_EXPORT Handler {
 public:
  // An alternate stack for this thread when the handler is installed and
  // the thread has none yet.
  static Handler new_();
  static Handler null() { return Handler(nullptr); }
  Handler(Handler&& o) noexcept : data_(o.data_) { o.data_ = nullptr; }
  Handler(const Handler&) = delete;
  ~Handler();
  void* data() const { return data_; }
  // Gives up ownership of the stack.
  void* into_raw() && {
    void* d = data_;
    data_ = nullptr;
    return d;
  }

 private:
  explicit Handler(void* d) : data_(d) {}
  void* data_;
};

namespace imp {
// Installs the handlers over default dispositions only, and the initial
// thread's alternate stack.
TARN_EXPORT void init();
// Releases the initial thread's alternate stack.
TARN_EXPORT void cleanup();
// Whether `init` installed the handler for at least one signal.
TARN_EXPORT bool need_altstack();
}  // namespace imp

}  // namespace tarn::std::sys::unix_::stack_overflow
