/*
 * Formats the number errors for the two output styles. Display sends the fixed text of
 * description() through pad, while Debug builds a struct or tuple form whose kind field goes
 * through the Debug specialisations at the end.
 */
#include "tarn/core/num/error.hpp"

#include "tarn/core/fmt/mod.hpp"

namespace tarn::core::num {

fmt::Result ParseIntError::fmt_display(fmt::Formatter& f) const { return f.pad(description()); }
fmt::Result ParseIntError::fmt_debug(fmt::Formatter& f) const {
  return f.debug_struct("ParseIntError").field("kind", kind_).finish();
}

fmt::Result TryFromIntError::fmt_display(fmt::Formatter& f) const { return f.pad(description()); }
fmt::Result TryFromIntError::fmt_debug(fmt::Formatter& f) const {
  return f.debug_tuple("TryFromIntError").field(_0).finish();
}

fmt::Result ParseFloatError::fmt_display(fmt::Formatter& f) const { return f.pad(description()); }
fmt::Result ParseFloatError::fmt_debug(fmt::Formatter& f) const {
  return f.debug_struct("ParseFloatError").field("kind", kind).finish();
}

}  // namespace tarn::core::num

namespace tarn::core::fmt {

Result Debug<core::num::IntErrorKind>::fmt(const core::num::IntErrorKind& k, Formatter& f) {
  // A value outside the five variants would write an empty string, since int_error_kind_name falls
  // through to "".
  return f.write_str(core::num::int_error_kind_name(k));
}
Result Debug<core::num::FloatErrorKind>::fmt(const core::num::FloatErrorKind& k, Formatter& f) {
  return f.write_str(k == core::num::FloatErrorKind::Empty ? Str("Empty") : Str("Invalid"));
}

}  // namespace tarn::core::fmt
