// The `std` level: operating-system services and the process runtime.
#pragma once

#include "tarn/alloc.hpp"

#include "std/src/alloc.hpp"
#include "std/src/error.hpp"
#include "std/src/ffi/c_str.hpp"
#include "std/src/io/error.hpp"
#include "std/src/ffi/os_str.hpp"
#include "std/src/panic.hpp"
#include "std/src/panicking.hpp"
#include "std/src/process.hpp"
#include "std/src/rt.hpp"
#include "std/src/sync/once.hpp"
#include "std/src/sys/unix/args.hpp"
#include "std/src/sys_common/mod.hpp"
#include "std/src/time.hpp"
#include "std/src/sys_common/wtf8.hpp"
