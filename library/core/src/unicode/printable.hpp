// Whether a character prints as itself in debug output: everything except
// controls, formats, surrogates, private use, unassigned code points and
// separators other than the space (Unicode 13.0.0).
#pragma once

#include "tarn/core/primitive.hpp"

namespace tarn::core::unicode::printable {

TARN_EXPORT bool is_printable(Char c);

}  // namespace tarn::core::unicode::printable
