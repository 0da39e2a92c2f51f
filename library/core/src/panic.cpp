/*
 * Renders a panic record as text, a quoted message followed by the location, and stops at the
 * first write that fails.
 */
#include "core/src/panic.hpp"

#include "core/src/fmt/compile.hpp"
#include "core/src/fmt/mod.hpp"

namespace tarn::core::panic {

fmt::Result Location::fmt_display(fmt::Formatter& f) const {
  return ::tarn::write(f, "{}:{}:{}", file_, line_, col_);
}

fmt::Result PanicInfo::fmt_display(fmt::Formatter& f) const {
  if (f.write_str("panicked at ").is_err()) return fmt::ERR;
  // The message wins over the payload; a payload that is not a Str adds nothing.
  if (message_ != nullptr) {
    if (::tarn::write(f, "'{}', ", *message_).is_err()) return fmt::ERR;
  } else if (const Str* s = payload_.downcast_ref<Str>()) {
    if (::tarn::write(f, "'{}', ", *s).is_err()) return fmt::ERR;
  }
  return location_->fmt_display(f);
}

}  // namespace tarn::core::panic
