/*
 * Formats the unpaired-surrogate error: the same unit appears in hexadecimal for Display and as a
 * plain number field for Debug.
 */
#include "tarn/core/char_/decode.hpp"

#include "tarn/core/fmt/compile.hpp"
#include "tarn/core/fmt/mod.hpp"

namespace tarn::core::char_ {

fmt::Result DecodeUtf16Error::fmt_display(fmt::Formatter& f) const {
  return tarn::write(f, "unpaired surrogate found: {:x}", code);
}
fmt::Result DecodeUtf16Error::fmt_debug(fmt::Formatter& f) const {
  return f.debug_struct("DecodeUtf16Error").field("code", code).finish();
}

}  // namespace tarn::core::char_
