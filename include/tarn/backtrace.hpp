// Backtraces: `tarn::backtrace` (capture, print, resolve frames to names,
// files and lines) and symbol demangling.
#pragma once

#include "tarn/backtrace/symbolize/mod.hpp"
#include "tarn/demangle/lib.hpp"
#include "tarn/fmt.hpp"
#include "tarn/std/backtrace.hpp"
#include "tarn/std/sys_common/backtrace.hpp"

namespace tarn {
namespace backtrace = std::backtrace;
}  // namespace tarn
