// Internal (the code the platforms share): programs use the public modules, not this header.
// The at-exit queue: actions run by the runtime cleanup, in registration
// order, in up to ten passes so that actions may register more actions.
#pragma once

#include "tarn/alloc/boxed.hpp"

namespace tarn::std::sys_common::at_exit_imp {

inline constexpr usize ITERS = 10;

// Queues `f`; false (and `f` dropped unrun) once the queue has shut down.
TARN_EXPORT bool push(BoxFnOnce<void()> f);
// Runs the passes. Must run once only.
void cleanup();

}  // namespace tarn::std::sys_common::at_exit_imp
