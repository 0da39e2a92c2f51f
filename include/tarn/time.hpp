/// @file
/// @ingroup headers
/// Clocks and durations, as `tarn::time`.
/// - `tarn::Duration` (`tarn::core::time`).
/// - `tarn::time`: `Instant` and `SystemTime`, with their errors.
#pragma once

#include "tarn/core/time.hpp"
#include "tarn/std/time.hpp"

namespace tarn {
namespace time = std::time;
}  // namespace tarn
