/*
 * Text forms of the unpaired surrogate error; display gives the unit in lowercase hex without a
 * prefix, so 0xD800 shows as d800.
 */
#include "core/src/char_/decode.hpp"

#include "core/src/fmt/compile.hpp"
#include "core/src/fmt/mod.hpp"

namespace tarn::core::char_ {

fmt::Result DecodeUtf16Error::fmt_display(fmt::Formatter& f) const {
  return tarn::write(f, "unpaired surrogate found: {:x}", code);
}
fmt::Result DecodeUtf16Error::fmt_debug(fmt::Formatter& f) const {
  return f.debug_struct("DecodeUtf16Error").field("code", code).finish();
}

}  // namespace tarn::core::char_
