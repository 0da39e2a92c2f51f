/// @file
/// @ingroup headers
/// Input and output, as `tarn::io`.
/// - `tarn::io`: the `Read`, `Write`, `BufRead` and `Seek` interfaces,
///   buffering, `Cursor`, copying, the standard streams, `io::Error`.
/// - `tarn::std::error`: the error interface.
/// - Everything of tarn/fmt.hpp.
#pragma once

#include "tarn/fmt.hpp"
#include "tarn/std/error.hpp"
#include "tarn/std/io/buffered/mod.hpp"
#include "tarn/std/io/cursor.hpp"
#include "tarn/std/io/error.hpp"
#include "tarn/std/io/impls.hpp"
#include "tarn/std/io/mod.hpp"
#include "tarn/std/io/stdio.hpp"
#include "tarn/std/io/util.hpp"

namespace tarn {
namespace io = std::io;
}  // namespace tarn
