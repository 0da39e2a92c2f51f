// Child processes: `tarn::process` (commands, their stdio, waiting, exit).
#pragma once

#include "tarn/io.hpp"
#include "tarn/std/process.hpp"

namespace tarn {
namespace process = std::process;
}  // namespace tarn
