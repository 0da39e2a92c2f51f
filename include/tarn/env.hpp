/// @file
/// @ingroup headers
/// The process environment, as `tarn::env`.
/// - `tarn::env`: variables, arguments, the current and well-known directories.
/// - Everything of tarn/fs.hpp, which paths need.
#pragma once

#include "tarn/fs.hpp"
#include "tarn/std/env.hpp"

namespace tarn {
namespace env = std::env;
}  // namespace tarn
