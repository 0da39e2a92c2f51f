/// @file
/// @ingroup headers
/// The `std` level: operating-system services and the process runtime, with
/// everything of tarn/alloc.hpp and every module's short name. A program that
/// needs only a few modules compiles faster with their own headers, which
/// give the same names:
/// - tarn/backtrace.hpp: `tarn::backtrace`.
/// - tarn/collections.hpp: `tarn::collections`, the maps and sets.
/// - tarn/env.hpp: `tarn::env`.
/// - tarn/fmt.hpp: `tarn::fmt`, formatting and printing.
/// - tarn/fs.hpp: `tarn::fs`, `tarn::path`, OS strings and C strings.
/// - tarn/io.hpp: `tarn::io`.
/// - tarn/net.hpp: `tarn::net` and the Unix-domain sockets.
/// - tarn/num.hpp: `tarn::num`.
/// - tarn/panic.hpp: `tarn::catch_unwind` and the panic hook.
/// - tarn/process.hpp: `tarn::process`.
/// - tarn/str.hpp: `tarn::str` and `tarn::char_`.
/// - tarn/sync.hpp: `tarn::sync`, `tarn::Arc`, `tarn::SyncOnceCell`.
/// - tarn/thread.hpp: `tarn::thread`.
/// - tarn/time.hpp: `tarn::time`.
///
/// Only here: `tarn::std::alloc` (the system allocator and the
/// allocation-error hook), `tarn::os::unix`, `tarn::task::block_on`, and
/// `tarn::ffi` with the OS and C strings beside `VaList`.
/// Beside it: tarn/main.hpp (`TARN_MAIN`) and tarn/cxx.hpp (C++ interop).
#pragma once

#include "tarn/alloc.hpp"

#include "tarn/backtrace.hpp"
#include "tarn/collections.hpp"
#include "tarn/env.hpp"
#include "tarn/fmt.hpp"
#include "tarn/fs.hpp"
#include "tarn/io.hpp"
#include "tarn/net.hpp"
#include "tarn/num.hpp"
#include "tarn/panic.hpp"
#include "tarn/process.hpp"
#include "tarn/str.hpp"
#include "tarn/sync.hpp"
#include "tarn/thread.hpp"
#include "tarn/time.hpp"

#include "tarn/std/alloc.hpp"
#include "tarn/std/rt.hpp"
#include "tarn/std_detect/detect.hpp"
#include "tarn/std/alloc.hpp"
#include "tarn/std/env.hpp"
#include "tarn/std/collections/hash/map.hpp"
#include "tarn/std/collections/mod.hpp"
#include "tarn/std/collections/hash/set.hpp"
#include "tarn/std/collections/hash/table.hpp"
#include "tarn/std/error.hpp"
#include "tarn/std/ffi/as_os_str.hpp"
#include "tarn/std/ffi/c_str.hpp"
#include "tarn/std/fs.hpp"
#include "tarn/std/io/buffered/mod.hpp"
#include "tarn/std/io/cursor.hpp"
#include "tarn/std/io/error.hpp"
#include "tarn/std/io/impls.hpp"
#include "tarn/std/io/mod.hpp"
#include "tarn/std/io/stdio.hpp"
#include "tarn/std/io/util.hpp"
#include "tarn/std/ffi/os_str.hpp"
#include "tarn/std/panic.hpp"
#include "tarn/std/panicking.hpp"
#include "tarn/std/path.hpp"
#include "tarn/std/process.hpp"
#include "tarn/std/sys/unix/pipe.hpp"
#include "tarn/std/sys/unix/process/mod.hpp"
#include "tarn/std/sys_common/process.hpp"
#include "tarn/std/rt.hpp"
#include "tarn/std/sync/atomic.hpp"
#include "tarn/std/sync/barrier.hpp"
#include "tarn/std/sync/condvar.hpp"
#include "tarn/std/sync/mutex.hpp"
#include "tarn/std/lazy.hpp"
#include "tarn/std/net/mod.hpp"
#include "tarn/std/os/unix.hpp"
#include "tarn/std/sys/unix/ext/net.hpp"
#include "tarn/std/sys/unix/ext/ucred.hpp"
#include "tarn/std/sync/mpsc/blocking.hpp"
#include "tarn/std/sync/mpsc/channel.hpp"
#include "tarn/std/sync/mpsc/mod.hpp"
#include "tarn/std/sync/mpsc/sync.hpp"
#include "tarn/std/sync/once.hpp"
#include "tarn/std/sync/rwlock.hpp"
#include "tarn/std/sys/unix/args.hpp"
#include "tarn/std/sys/unix/rand.hpp"
#include "tarn/std/sys/unix/memchr.hpp"
#include "tarn/std/sys/unix/fd.hpp"
#include "tarn/std/sys_common/mod.hpp"
#include "tarn/std/thread/local.hpp"
#include "tarn/std/thread/mod.hpp"
#include "tarn/std/thread/scoped.hpp"
#include "tarn/std/sys_common/remutex.hpp"
#include "tarn/std/sys_common/rwlock.hpp"
#include "tarn/std/task.hpp"
#include "tarn/std/time.hpp"
#include "tarn/std/sys_common/wtf8.hpp"
#include "tarn/std_detect/detect.hpp"
#include "tarn/demangle/lib.hpp"
#include "tarn/std/backtrace.hpp"
#include "tarn/std/sys_common/backtrace.hpp"
#include "tarn/backtrace/symbolize/mod.hpp"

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
// `tarn::os::unix::UnixStream`, `tarn::os::unix::glibc_version()`.
namespace os = std::os;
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
// Platform and C strings are everyday types too (file names, arguments).
using std::ffi::CStr;
using std::ffi::CString;
using std::ffi::OsStr;
using std::ffi::OsString;
using std::path::Path;
using std::path::PathBuf;
using std::panic::catch_unwind;
using std::panic::panic_message;
using std::panic::PanicInfo;
using std::panic::set_hook;
using std::panic::take_hook;
using std::panic::resume_unwind;
}  // namespace tarn
// `tarn::ffi` holds the C interop types of both levels: `VaList` and `CStr`.
namespace tarn::ffi {
using namespace ::tarn::std::ffi;
}  // namespace tarn::ffi
