// Internal (the code the platforms share): programs use the public modules, not this header.
// The current-thread record: this thread's `Thread` handle and its stack
// guard range, kept in a thread-local slot.
#pragma once

#include "tarn/core/option.hpp"
#include "tarn/std/sys/unix/thread.hpp"
#include "tarn/std/thread/mod.hpp"

namespace tarn::std::sys_common::thread_info {

using sys::unix_::thread::guard::Guard;

// A clone of this thread's handle (made on first use for threads the
// library did not start), or nothing once the thread's data is destroyed.
TARN_EXPORT Option<std::thread::Thread> current_thread();
// Records this thread; panics "assertion failed: c.borrow().is_none()" if
// it already has a record.
TARN_EXPORT void set(Option<Guard> guard, std::thread::Thread thread);
TARN_EXPORT Option<Guard> stack_guard();

}  // namespace tarn::std::sys_common::thread_info
