// Internal: the runtime side of the program entry, which `TARN_MAIN` calls.
// The runtime entry: prepares the process, runs the program's `main`, runs
// the cleanup and returns the exit code.
#pragma once

#include "tarn/alloc/boxed.hpp"
#include "tarn/core/primitive.hpp"

namespace tarn::std::rt {

// Called once, from the initial thread, by the program's C `main`. The
// arguments were captured at load time; `argc` and `argv` are not read.
TARN_EXPORT isize lang_start_internal(FnRef<i32()> main, isize argc, const u8* const* argv);

}  // namespace tarn::std::rt
