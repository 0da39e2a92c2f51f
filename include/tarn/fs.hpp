/// @file
/// @ingroup headers
/// Files, directories and paths.
/// - `tarn::fs`: files, metadata, directories, links, copying.
/// - `tarn::path`, `tarn::Path`, `tarn::PathBuf`: paths.
/// - OS strings and C strings (`tarn::std::ffi`).
/// - Everything of tarn/io.hpp, which files read and write through.
#pragma once

#include "tarn/io.hpp"
#include "tarn/std/ffi/as_os_str.hpp"
#include "tarn/std/ffi/c_str.hpp"
#include "tarn/std/ffi/os_str.hpp"
#include "tarn/std/fs.hpp"
#include "tarn/std/path.hpp"

namespace tarn {
namespace fs = std::fs;
namespace path = std::path;
using std::path::Path;
using std::path::PathBuf;
}  // namespace tarn
