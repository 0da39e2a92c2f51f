// Whole-text operations on `Str` that allocate: case conversion to a new
// `String`.
#pragma once

#include "tarn/alloc/string.hpp"
#include "tarn/core/str/mod.hpp"

namespace tarn::alloc::str {

// Full Unicode lowercase, with capital sigma written as final sigma at the
// end of a word (a cased letter before it, none after it, case-ignorable
// characters skipped on both sides).
TARN_EXPORT String to_lowercase(Str s);
// Full Unicode uppercase; may be longer than the input ("ß" becomes "SS").
TARN_EXPORT String to_uppercase(Str s);

}  // namespace tarn::alloc::str
