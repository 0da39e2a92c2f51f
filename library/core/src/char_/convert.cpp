/*
 * Formats the conversion errors; both Display forms take their text from message(), so the wording
 * is defined in one place.
 */
#include "tarn/core/char_/convert.hpp"

#include "tarn/core/fmt/mod.hpp"

namespace tarn::core::char_ {

fmt::Result CharTryFromError::fmt_display(fmt::Formatter& f) const { return f.pad(message()); }
fmt::Result CharTryFromError::fmt_debug(fmt::Formatter& f) const {
  return f.debug_tuple("CharTryFromError").field(_0).finish();
}

fmt::Result ParseCharError::fmt_display(fmt::Formatter& f) const { return f.pad(message()); }
fmt::Result ParseCharError::fmt_debug(fmt::Formatter& f) const {
  return f.debug_struct("ParseCharError").field("kind", kind).finish();
}

}  // namespace tarn::core::char_

namespace tarn::core::fmt {

// Every value other than EmptyString prints as TooManyChars, so a new kind needs its own branch
// here.
Result Debug<char_::CharErrorKind>::fmt(const char_::CharErrorKind& k, Formatter& f) {
  return f.write_str(k == char_::CharErrorKind::EmptyString ? Str("EmptyString") : Str("TooManyChars"));
}

}  // namespace tarn::core::fmt
