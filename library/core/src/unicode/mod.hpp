// core::unicode: character properties, case tables and the printable test,
// all generated from the Unicode 13.0.0 character database.
#pragma once

#include "tarn/core/unicode/printable.hpp"
#include "tarn/core/unicode/unicode_data.hpp"

namespace tarn::core::unicode {

/// (major, minor, update) of the Unicode data the tables were generated
/// from: 13.0.0.
inline constexpr u8 UNICODE_VERSION[3] = {13, 0, 0};

using printable::is_printable;

}  // namespace tarn::core::unicode
