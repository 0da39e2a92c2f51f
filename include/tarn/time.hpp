// Clocks and durations: `tarn::time` (`Duration`, `Instant`, `SystemTime`) and `tarn::Duration`.
#pragma once

#include "tarn/core/time.hpp"
#include "tarn/std/time.hpp"

namespace tarn {
namespace time = std::time;
}  // namespace tarn
