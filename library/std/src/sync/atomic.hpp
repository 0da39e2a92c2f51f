// The atomics of the core level, under the name programs look for them:
// `tarn::sync::atomic::AtomicUsize`.
#pragma once

#include "tarn/core/sync/atomic.hpp"

namespace tarn::std::sync {
namespace atomic = core::sync::atomic;
}  // namespace tarn::std::sync
