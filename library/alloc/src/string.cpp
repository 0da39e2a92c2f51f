/*
 * Formats the two errors of `String`'s UTF-8 and UTF-16 conversions: display gives a short reason,
 * debug the stored fields.
 */
#include "tarn/alloc/string.hpp"

#include "tarn/core/fmt/mod.hpp"

namespace tarn::alloc::string {

core::fmt::Result FromUtf8Error::fmt_display(core::fmt::Formatter& f) const {
  return error_.fmt_display(f);
}
core::fmt::Result FromUtf8Error::fmt_debug(core::fmt::Formatter& f) const {
  // Views the vector without taking it, so `into_bytes` can still hand it back after printing.
  Bytes bytes = bytes_.as_slice();
  return f.debug_struct("FromUtf8Error").field("bytes", bytes).field("error", error_).finish();
}

// Uses the longer `message()`, which names the lone surrogate, not `description()`.
core::fmt::Result FromUtf16Error::fmt_display(core::fmt::Formatter& f) const { return f.pad(message()); }
core::fmt::Result FromUtf16Error::fmt_debug(core::fmt::Formatter& f) const {
  return f.debug_tuple("FromUtf16Error").field(_0).finish();
}

}  // namespace tarn::alloc::string
