// Internal (the code the platforms share): programs use the public modules, not this header.
// The default stack size of spawned threads.
#pragma once

#include "tarn/core/primitive.hpp"

namespace tarn::std::sys_common::thread {

// `TARN_MIN_STACK` when it parses as an unsigned number, else 2 MiB; read once.
TARN_EXPORT usize min_stack();

}  // namespace tarn::std::sys_common::thread
