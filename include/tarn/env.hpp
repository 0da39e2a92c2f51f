// The process environment: `tarn::env` (variables, arguments, the current
// and well-known directories).
#pragma once

#include "tarn/fs.hpp"
#include "tarn/std/env.hpp"

namespace tarn {
namespace env = std::env;
}  // namespace tarn
