#include "tarn/std/sys/unix/rwlock.hpp"

#include "tarn/core/panicking.hpp"

namespace tarn::std::sys::unix_::rwlock {

void rwlock_panic(Str msg) { core::panicking::panic(msg); }

}  // namespace tarn::std::sys::unix_::rwlock
