/*
 * Holds the out-of-line failure paths of thread-local values: the panic on access to a destroyed
 * value and the abort when a destructor panics.
 */
#include "tarn/std/thread/local.hpp"

#include "tarn/core/result.hpp"
#include "tarn/std/panic.hpp"
#include "tarn/std/sys_common/util.hpp"

namespace tarn::std::thread::local {

// The failed unwrap of `try_with`'s result.
void access_failed(const Location& loc) {
  core::result::unwrap_failed("cannot access a Thread Local Storage value during or after destruction",
                              AccessError{}, loc);
}

void drop_or_abort(void (*drop)(void*), void* value) {
  // Caught here because the caller, destroy_value, is noexcept and would otherwise terminate
  // without this message.
  if (panic::catch_unwind([&] { drop(value); }).is_err())
    sys_common::util::abort_str("thread local panicked on drop");
}

}  // namespace tarn::std::thread::local
