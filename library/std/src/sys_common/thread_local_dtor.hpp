// Internal (the code the platforms share): programs use the public modules, not this header.
// Thread-exit destructors for C libraries without `__cxa_thread_atexit_impl`:
// a per-thread list kept under a thread-specific key.
#pragma once

#include "tarn/core/primitive.hpp"

namespace tarn::std::sys_common::thread_local_dtor {

// Runs `dtor(value)` at this thread's exit, after earlier registrations.
TARN_EXPORT void register_dtor_fallback(void* value, void (*dtor)(void*));

}  // namespace tarn::std::sys_common::thread_local_dtor
