// Input and output: `tarn::io` (readers, writers, buffering, the standard
// streams, errors).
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
