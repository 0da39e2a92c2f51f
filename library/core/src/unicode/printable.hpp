// `is_printable`: which characters the Debug form of text shows as
// themselves, over generated tables (Unicode 13.0.0).
#pragma once

#include "tarn/core/primitive.hpp"

namespace tarn::core::unicode::printable {

/// Whether `c` prints as itself in Debug output of text: every character
/// except controls, formats, surrogates, private use, unassigned code points
/// and separators other than the space (Unicode 13.0.0). Also
/// `tarn::core::unicode::is_printable`.
TARN_EXPORT bool is_printable(Char c);

}  // namespace tarn::core::unicode::printable
