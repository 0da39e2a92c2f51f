// Formatting and printing: `tarn::format`, `tarn::print(ln)`, `tarn::eprint(ln)`,
// `tarn::write`, the `Display`/`Debug` interfaces and the debug builders, as
// `tarn::fmt`. Brings `String` and `Vec`, which `format` returns and prints.
#pragma once

#include "tarn/alloc/fmt.hpp"
#include "tarn/core/fmt/builders.hpp"
#include "tarn/core/fmt/compile.hpp"
#include "tarn/core/fmt/float.hpp"
#include "tarn/core/fmt/mod.hpp"
#include "tarn/std/io/print.hpp"

namespace tarn {
namespace fmt = core::fmt;
}  // namespace tarn
