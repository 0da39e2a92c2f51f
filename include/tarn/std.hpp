// The `std` level: operating-system services and the process runtime.
#pragma once

#include "tarn/alloc.hpp"

#include "std/src/alloc.hpp"
#include "std/src/env.hpp"
#include "std/src/collections/hash/map.hpp"
#include "std/src/collections/mod.hpp"
#include "std/src/collections/hash/set.hpp"
#include "std/src/collections/hash/table.hpp"
#include "std/src/error.hpp"
#include "std/src/ffi/as_os_str.hpp"
#include "std/src/ffi/c_str.hpp"
#include "std/src/fs.hpp"
#include "std/src/io/buffered/mod.hpp"
#include "std/src/io/cursor.hpp"
#include "std/src/io/error.hpp"
#include "std/src/io/impls.hpp"
#include "std/src/io/mod.hpp"
#include "std/src/io/stdio.hpp"
#include "std/src/io/util.hpp"
#include "std/src/ffi/os_str.hpp"
#include "std/src/panic.hpp"
#include "std/src/panicking.hpp"
#include "std/src/path.hpp"
#include "std/src/process.hpp"
#include "std/src/sys/unix/pipe.hpp"
#include "std/src/sys/unix/process/mod.hpp"
#include "std/src/sys_common/process.hpp"
#include "std/src/rt.hpp"
#include "std/src/sync/barrier.hpp"
#include "std/src/sync/condvar.hpp"
#include "std/src/sync/mutex.hpp"
#include "std/src/lazy.hpp"
#include "std/src/net/mod.hpp"
#include "std/src/sys/unix/ext/net.hpp"
#include "std/src/sys/unix/ext/ucred.hpp"
#include "std/src/sync/mpsc/blocking.hpp"
#include "std/src/sync/mpsc/channel.hpp"
#include "std/src/sync/mpsc/mod.hpp"
#include "std/src/sync/mpsc/sync.hpp"
#include "std/src/sync/once.hpp"
#include "std/src/sync/rwlock.hpp"
#include "std/src/sys/unix/args.hpp"
#include "std/src/sys/unix/rand.hpp"
#include "std/src/sys/unix/memchr.hpp"
#include "std/src/sys/unix/fd.hpp"
#include "std/src/sys_common/mod.hpp"
#include "std/src/thread/local.hpp"
#include "std/src/thread/mod.hpp"
#include "std/src/thread/scoped.hpp"
#include "std/src/sys_common/remutex.hpp"
#include "std/src/sys_common/rwlock.hpp"
#include "std/src/time.hpp"
#include "std/src/sys_common/wtf8.hpp"
#include "std_detect/src/detect.hpp"
#include "demangle/src/lib.hpp"
#include "std/src/backtrace.hpp"
#include "std/src/sys_common/backtrace.hpp"
#include "backtrace/src/symbolize/mod.hpp"

// The short names programs write: `tarn::io::stdin()`, `tarn::sync::Mutex`,
// `tarn::thread::spawn`, ... The layered names (`tarn::std::io`) stay; these
// are the same namespaces.
namespace tarn {
namespace backtrace = std::backtrace;
namespace collections = std::collections;
namespace env = std::env;
namespace char_ = core::char_;
namespace fmt = core::fmt;
namespace fs = std::fs;
namespace io = std::io;
namespace net = std::net;
namespace num = core::num;
namespace path = std::path;
namespace process = std::process;
namespace sync = std::sync;
namespace thread = std::thread;
namespace time = std::time;
// Text functions of both levels: `tarn::str::split(s, ",")`,
// `tarn::str::to_uppercase(s)`, `tarn::str::parse<int>(s)`.
namespace str {
using namespace core::str;
using namespace core::str::pattern;
using namespace alloc::str;
}  // namespace str
using std::lazy::SyncOnceCell;
using std::path::Path;
using std::path::PathBuf;
using std::panic::catch_unwind;
using std::panic::PanicInfo;
using std::panic::set_hook;
using std::panic::take_hook;
using std::panic::resume_unwind;
}  // namespace tarn
