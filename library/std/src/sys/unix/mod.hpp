// Internal (the platform layer): programs use the public modules, not this header.
// Process preparation and the ways out of the process. This folder is the
// only code that talks to the operating system.
#pragma once

#include "tarn/core/primitive.hpp"

namespace tarn::std::sys::unix_ {

// Reopens closed standard descriptors on /dev/null and ignores SIGPIPE.
void init();
[[noreturn]] TARN_EXPORT void abort_internal();

namespace os {
[[noreturn]] void exit(i32 code);
}

}  // namespace tarn::std::sys::unix_
