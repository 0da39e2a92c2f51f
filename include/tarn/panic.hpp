/// @file
/// @ingroup headers
/// Panics.
/// - `tarn::catch_unwind` and `tarn::resume_unwind`: stopping and restarting
///   a panic.
/// - `tarn::set_hook`, `tarn::take_hook` and `tarn::PanicInfo`: the report.
/// - Everything of tarn/fmt.hpp.
#pragma once

#include "tarn/fmt.hpp"
#include "tarn/std/panic.hpp"
#include "tarn/std/panicking.hpp"

namespace tarn {
using std::panic::catch_unwind;
using std::panic::PanicInfo;
using std::panic::resume_unwind;
using std::panic::set_hook;
using std::panic::take_hook;
}  // namespace tarn
