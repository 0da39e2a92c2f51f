// Internal: the generated Unicode lookups behind the `char_` properties and case mapping.
// Unicode 13.0.0 character properties and case tables: pure lookups over
// constant generated data (tools/unicode/generate.mjs), safe from any thread.
#pragma once

#include "tarn/core/primitive.hpp"

namespace tarn::core::unicode::unicode_data {

// Any code point is accepted; those outside a table's coverage are not members.
namespace alphabetic {
TARN_EXPORT bool lookup(Char c);
}
namespace case_ignorable {
TARN_EXPORT bool lookup(Char c);
}
namespace cased {
TARN_EXPORT bool lookup(Char c);
}
namespace cc {
TARN_EXPORT bool lookup(Char c);
}
namespace grapheme_extend {
TARN_EXPORT bool lookup(Char c);
}
namespace lowercase {
TARN_EXPORT bool lookup(Char c);
}
namespace n {
TARN_EXPORT bool lookup(Char c);
}
namespace uppercase {
TARN_EXPORT bool lookup(Char c);
}
namespace white_space {
TARN_EXPORT bool lookup(Char c);
}

// A full case mapping: one to three characters, unused slots U+0000.
struct ThreeChars {
  Char chars[3];
};

namespace conversions {
// Unconditional, language-independent mappings; a character without one maps
// to itself. Final sigma is left to str::to_lowercase.
TARN_EXPORT ThreeChars to_lower(Char c);
TARN_EXPORT ThreeChars to_upper(Char c);
}  // namespace conversions

}  // namespace tarn::core::unicode::unicode_data
