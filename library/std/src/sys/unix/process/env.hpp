// What spawning needs from the process environment: its lock, a snapshot of
// the variables, `environ` itself and the C library version.
#pragma once

#include "alloc/src/vec.hpp"
#include "core/src/option.hpp"
#include "std/src/ffi/os_str.hpp"
#include "std/src/sys_common/mutex.hpp"

namespace tarn::std::sys::unix_::process::env {

struct Var {
  ffi::OsString key;
  ffi::OsString value;
};

using EnvLockGuard = sys_common::mutex::StaticMutexGuard;

// Held around fork, posix_spawnp and exec so that no other thread of ours
// changes `environ` meanwhile.
TARN_EXPORT EnvLockGuard env_lock();
// A copy of the variables, taken under the lock.
TARN_EXPORT Vec<Var> snapshot();
TARN_EXPORT char** environ_();

struct Version {
  usize major, minor;
};
TARN_EXPORT Option<Version> glibc_version();

}  // namespace tarn::std::sys::unix_::process::env
