// The `std` level: operating-system services and the process runtime.
#pragma once

#include "tarn/alloc.hpp"

#include "std/src/alloc.hpp"
#include "std/src/ffi/os_str.hpp"
#include "std/src/process.hpp"
#include "std/src/rt.hpp"
#include "std/src/sync/barrier.hpp"
#include "std/src/sync/condvar.hpp"
#include "std/src/sync/mutex.hpp"
#include "std/src/sync/once.hpp"
#include "std/src/sync/rwlock.hpp"
#include "std/src/sys/unix/args.hpp"
#include "std/src/sys_common/mod.hpp"
#include "std/src/thread/local.hpp"
#include "std/src/thread/mod.hpp"
#include "std/src/sys_common/remutex.hpp"
#include "std/src/sys_common/rwlock.hpp"
#include "std/src/time.hpp"
