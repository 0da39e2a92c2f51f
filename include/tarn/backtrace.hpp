/// @file
/// @ingroup headers
/// Backtraces, as `tarn::backtrace`.
/// - `tarn::backtrace`: capture, print, and resolve frames to names, files
///   and lines.
/// - Symbol demangling for the printed names.
#pragma once

#include "tarn/backtrace/symbolize/mod.hpp"
#include "tarn/demangle/lib.hpp"
#include "tarn/fmt.hpp"
#include "tarn/std/backtrace.hpp"
#include "tarn/std/sys_common/backtrace.hpp"

namespace tarn {
namespace backtrace = std::backtrace;
}  // namespace tarn
