// The library's everyday names for test files. Tests do not write
// `using namespace tarn`: its `std` would shadow the one GoogleTest's macros use.
#pragma once

#include "tarn/std.hpp"
// Internals the tests reach into, which no public header includes.
#include "tarn/std/sync/mpsc/blocking.hpp"
#include "tarn/std/sync/mpsc/sync.hpp"
#include "tarn/std/sys/unix/memchr.hpp"
#include "tarn/std/sys/unix/rand.hpp"
#include "tarn/std/sys_common/at_exit_imp.hpp"
#include "tarn/std/sys_common/mod.hpp"
#include "tarn/std/sys_common/rwlock.hpp"
#include "tarn/std/sys_common/wtf8.hpp"

using tarn::Arc;
using tarn::Box;
using tarn::BoxFnOnce;
using tarn::Bytes;
using tarn::Char;
using tarn::Err;
using tarn::i32;
using tarn::i64;
using tarn::isize;
using tarn::Layout;
using tarn::None;
using tarn::Ok;
using tarn::Option;
using tarn::RefCell;
using tarn::Result;
using tarn::Slice;
using tarn::Some;
using tarn::Str;
using tarn::String;
using tarn::TryReserveError;
using tarn::u16;
using tarn::u32;
using tarn::u64;
using tarn::u8;
using tarn::usize;
using tarn::Vec;
