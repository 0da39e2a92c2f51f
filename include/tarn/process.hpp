/// @file
/// @ingroup headers
/// Child processes, as `tarn::process`.
/// - `tarn::process`: commands, their stdio, waiting, exit and abort.
/// - Everything of tarn/io.hpp.
#pragma once

#include "tarn/io.hpp"
#include "tarn/std/process.hpp"

namespace tarn {
namespace process = std::process;
}  // namespace tarn
