/*
 * Formats the text-conversion errors: Display writes a readable message, Debug a struct with named
 * fields.
 */
#include "tarn/core/str/error.hpp"

#include "tarn/core/fmt/mod.hpp"
#include "tarn/core/fmt/compile.hpp"

namespace tarn::core::str {

fmt::Result Utf8Error::fmt_display(fmt::Formatter& f) const {
  // A stored length of 0 means the input ended mid-sequence, so there is no length to print.
  if (error_len_ != 0)
    return tarn::write(f, "invalid utf-8 sequence of {} bytes from index {}", error_len_, valid_up_to_);
  return tarn::write(f, "incomplete utf-8 byte sequence from index {}", valid_up_to_);
}

fmt::Result Utf8Error::fmt_debug(fmt::Formatter& f) const {
  // The accessor turns a stored 0 into None, so Debug never shows a zero length.
  Option<u8> len = error_len();
  return f.debug_struct("Utf8Error").field("valid_up_to", valid_up_to_).field("error_len", len).finish();
}

fmt::Result ParseBoolError::fmt_display(fmt::Formatter& f) const { return f.pad(message()); }
fmt::Result ParseBoolError::fmt_debug(fmt::Formatter& f) const {
  return f.debug_struct("ParseBoolError").field("_priv", _priv).finish();
}

}  // namespace tarn::core::str
