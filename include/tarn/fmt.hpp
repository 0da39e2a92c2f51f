/// @file
/// @ingroup headers
/// Formatting and printing, as `tarn::fmt`.
/// - `tarn::format`, `tarn::write`, `tarn::format_args`: formatting into a
///   `String` or a sink.
/// - `tarn::print(ln)`, `tarn::eprint(ln)`: printing to the standard streams.
/// - `Display`, `Debug` and the other interfaces, `Formatter` and the debug
///   builders (`tarn::fmt`).
/// - `String` and `Vec`, which `format` returns and prints.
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
