/// @file
/// @ingroup headers
/// Threads, as `tarn::thread`.
/// - `tarn::thread`: spawning, scoped threads, names, sleeping, parking.
/// - `TARN_THREAD_LOCAL` and `LocalKey`: thread-local values.
/// - Everything of tarn/fmt.hpp.
#pragma once

#include "tarn/fmt.hpp"
#include "tarn/std/thread/local.hpp"
#include "tarn/std/thread/mod.hpp"
#include "tarn/std/thread/scoped.hpp"

namespace tarn {
namespace thread = std::thread;
}  // namespace tarn
