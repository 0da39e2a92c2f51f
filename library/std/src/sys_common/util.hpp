// Internal (the code the platforms share): programs use the public modules, not this header.
// Unbuffered, unlocked diagnostics on descriptor 2 and the fatal runtime
// error path. Usable at any time, including inside a failing allocator.
#pragma once

#include "tarn/core/fmt/mod.hpp"
#include "tarn/core/primitive.hpp"
#include "tarn/core/str/mod.hpp"

namespace tarn::std::sys_common::util {

// Writes all of `bytes` to descriptor 2, retrying on EINTR; errors are dropped.
TARN_EXPORT void dumb_write(Bytes bytes);
inline void dumb_write(Str s) { dumb_write(s.as_bytes()); }

// Formats `args` straight to descriptor 2: no buffer, no lock, no capture;
// errors are dropped.
TARN_EXPORT void dumb_print(const core::fmt::Arguments& args);

// "fatal runtime error: {args}\n" on descriptor 2, then abort.
[[noreturn]] TARN_EXPORT void abort(const core::fmt::Arguments& args);
// The same for a fixed text.
[[noreturn]] TARN_EXPORT void abort_str(Str msg);

// "\nthread '{name}' has overflowed its stack\n" for the current thread.
TARN_EXPORT void report_overflow();

// Decimal digits of `v` written backwards from `end`; returns the start.
char* write_decimal(u64 v, char* end);

}  // namespace tarn::std::sys_common::util
