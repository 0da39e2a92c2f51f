// The file system on Linux: files by descriptor, metadata through statx
// (probed once) or the classic stat calls, directory streams, links, and
// the descriptor-based walk that removes a tree.
#pragma once

#include "std/src/ffi/c_str.hpp"
#include "std/src/io/error.hpp"
#include "std/src/path.hpp"

namespace tarn::std::sys::unix_::fs {

// The path as a C string; an interior NUL is the InvalidInput error
// "data provided contains a nul byte" and no call is made.
TARN_EXPORT io::Result<ffi::CString> cstr(path::Path p);

// The text of a symbolic link, read into a buffer that grows until it fits.
TARN_EXPORT io::Result<path::PathBuf> readlink(path::Path p);

}  // namespace tarn::std::sys::unix_::fs
