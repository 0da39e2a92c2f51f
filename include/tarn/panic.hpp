// Panics: `tarn::catch_unwind`, `tarn::resume_unwind`, the panic hook
// (`tarn::set_hook`, `tarn::take_hook`, `tarn::PanicInfo`).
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
