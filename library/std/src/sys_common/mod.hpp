// Internal (the code the platforms share): programs use the public modules, not this header.
// Platform-independent runtime glue: at-exit registration and the one-time
// runtime cleanup.
#pragma once

#include "tarn/alloc/boxed.hpp"
#include "tarn/core/result.hpp"
#include "tarn/std/sys_common/at_exit_imp.hpp"

namespace tarn::std::sys_common {

// `Err` when the queue has shut down (then `f` has been dropped unrun).
template <class F>
Result<Unit, Unit> at_exit(F&& f) {
  if (at_exit_imp::push(BoxFnOnce<void()>(static_cast<F&&>(f)))) return Ok();
  return Err(Unit{});
}

// Clears the saved arguments, releases the main alternate signal stack and
// runs the at-exit queue; at most once per process.
TARN_EXPORT void cleanup();

}  // namespace tarn::std::sys_common
