// The debug-information libraries (libelf and libdw for DWARF, zlib for
// compressed sections) are opened with dlopen when a backtrace is first
// symbolized, not at start-up: most programs never print one. libs.cpp
// defines the functions the reader calls under their own names, hidden, each
// forwarding to the opened library; when a library cannot be opened every
// call fails as that library fails, so frames come out without lines.
#pragma once

#include "tarn/core/primitive.hpp"

namespace tarn::std::backtrace_tn::symbolize::libs {

// Whether the DWARF libraries have been opened in this process (for tests).
TARN_EXPORT bool dwarf_loaded();

namespace testing {
// Makes every later first attempt to open the libraries fail, as when they
// are not installed. Only effective before the first symbolization.
TARN_EXPORT void refuse_loading();
}  // namespace testing

}  // namespace tarn::std::backtrace_tn::symbolize::libs
