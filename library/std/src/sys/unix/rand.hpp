// Internal (the platform layer): programs use the public modules, not this header.
// The operating system's random bytes: the `getrandom` system call, and
// "/dev/urandom" where the kernel lacks it or its pool is not ready yet.
// Failures are panics; there is no error result.
#pragma once

#include <atomic>
#include <utility>

#include "tarn/core/primitive.hpp"
#include "tarn/core/slice/mod.hpp"

namespace tarn::std::sys::unix_::rand {

// Set once `getrandom` has proved unusable (EPERM, ENOSYS); only ever goes
// from false to true, relaxed.
extern ::std::atomic<bool> GETRANDOM_UNAVAILABLE;

// The system call as `fill_bytes` makes it: -1 with errno set on failure.
using GetrandomFn = isize (*)(void* buf, usize len, unsigned flags);
// For tests: replaces the call (null restores the real one); gives the
// previous one.
TARN_EXPORT GetrandomFn replace_getrandom(GetrandomFn f);
namespace testing {
// Reads and forces the flag above.
TARN_EXPORT bool getrandom_unavailable();
TARN_EXPORT void set_getrandom_unavailable(bool v);
}  // namespace testing

namespace imp {
// Fills `buf` with unpredictable bytes.
TARN_EXPORT void fill_bytes(Slice<u8> buf);
}  // namespace imp

// Sixteen random bytes as two keys, the first eight as `k0`.
TARN_EXPORT ::std::pair<u64, u64> hashmap_random_keys();

}  // namespace tarn::std::sys::unix_::rand
