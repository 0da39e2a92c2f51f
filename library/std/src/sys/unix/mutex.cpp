#include "std/src/sys/unix/mutex.hpp"

#include "core/src/panicking.hpp"

namespace tarn::std::sys::unix_::mutex {

void init_failed(int code) {
  (void)code;  // shown with the OS error's Debug view once errors format
  core::panicking::panic("called `Result::unwrap()` on an `Err` value");
}

}  // namespace tarn::std::sys::unix_::mutex
