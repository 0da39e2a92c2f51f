/// @file
/// @ingroup headers
/// Locks and shared state, as `tarn::sync`.
/// - `tarn::sync`: mutexes, read-write locks, condition variables, barriers,
///   one-time initialization.
/// - `tarn::sync::mpsc`: channels.
/// - `tarn::Arc`, and `tarn::SyncOnceCell` for lazily set statics.
/// - Everything of tarn/fmt.hpp.
#pragma once

#include "tarn/alloc/sync.hpp"
#include "tarn/fmt.hpp"
#include "tarn/std/lazy.hpp"
#include "tarn/std/sync/barrier.hpp"
#include "tarn/std/sync/condvar.hpp"
#include "tarn/std/sync/mpsc/channel.hpp"
#include "tarn/std/sync/mpsc/mod.hpp"
#include "tarn/std/sync/mutex.hpp"
#include "tarn/std/sync/once.hpp"
#include "tarn/std/sync/rwlock.hpp"

namespace tarn {
namespace sync = std::sync;
using std::lazy::SyncOnceCell;
}  // namespace tarn
