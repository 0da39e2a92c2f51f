/*
 * Formats the slice-to-array length error out of line, because the header only forward-declares
 * the formatting types.
 */
#include "tarn/core/array.hpp"

#include "tarn/core/fmt/compile.hpp"
#include "tarn/core/fmt/mod.hpp"

namespace tarn::core::array {

fmt::Result TryFromSliceError::fmt_display(fmt::Formatter& f) const {
  // The slice's length comes first, the reverse of the field order.
  return tarn::write(f, "could not convert a slice of length {} to an array of length {}", found, expected);
}

fmt::Result TryFromSliceError::fmt_debug(fmt::Formatter& f) const {
  return f.debug_struct("TryFromSliceError").field("expected", expected).field("found", found).finish();
}

}  // namespace tarn::core::array
