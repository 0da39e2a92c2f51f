// The calling thread's errno and the C library's message for an error number.
#pragma once

#include "alloc/src/string.hpp"

namespace tarn::std::sys::unix_::os {

// `errno` is a C macro, hence the trailing underscore.
TARN_EXPORT i32 errno_();
// Panics "strerror_r failure" if the C library refuses, and through the
// UTF-8 check if its message is not UTF-8.
TARN_EXPORT String error_string(i32 code);

}  // namespace tarn::std::sys::unix_::os
