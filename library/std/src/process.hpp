// Ending the process.
#pragma once

#include "core/src/primitive.hpp"

namespace tarn::std::process {

// Runs the runtime cleanup (at-exit actions, flushing standard output), then
// the C library's exit. Destructors of values on the callers' stacks do not
// run.
[[noreturn]] TARN_EXPORT void exit(i32 code);
// Ends the process at once: no cleanup, no flushing.
[[noreturn]] TARN_EXPORT void abort();

}  // namespace tarn::std::process
