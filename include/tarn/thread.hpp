// Threads: `tarn::thread` (spawning, scoped threads, thread-local values,
// sleeping, parking).
#pragma once

#include "tarn/fmt.hpp"
#include "tarn/std/thread/local.hpp"
#include "tarn/std/thread/mod.hpp"
#include "tarn/std/thread/scoped.hpp"

namespace tarn {
namespace thread = std::thread;
}  // namespace tarn
