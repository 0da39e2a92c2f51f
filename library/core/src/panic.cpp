/*
 * Renders panic records as text: Display builds a one-line report piece by piece, while Debug goes
 * through the formatter's builders, with local view types for the payload and message.
 */
#include "tarn/core/panic.hpp"

#include "tarn/core/fmt/builders.hpp"
#include "tarn/core/fmt/compile.hpp"
#include "tarn/core/fmt/mod.hpp"

namespace tarn::core::panic {

namespace {

// An erased value shows nothing of itself.
struct AnyView {
  fmt::Result fmt_debug(fmt::Formatter& f) const { return f.write_str("Any { .. }"); }
};

// Adapts the nullable message pointer to a builder field; it borrows the arguments, so they must
// outlive the view.
struct MessageView {
  const fmt::Arguments* message;
  fmt::Result fmt_debug(fmt::Formatter& f) const {
    if (message == nullptr) return f.write_str("None");
    return f.debug_tuple("Some").field(*message).finish();
  }
};

}  // namespace

fmt::Result Location::fmt_display(fmt::Formatter& f) const {
  return ::tarn::write(f, "{}:{}:{}", file_, line_, col_);
}

fmt::Result Location::fmt_debug(fmt::Formatter& f) const {
  return f.debug_struct("Location").field("file", file_).field("line", line_).field("col", col_).finish();
}

fmt::Result PanicInfo::fmt_debug(fmt::Formatter& f) const {
  return f.debug_struct("PanicInfo")
      .field("payload", AnyView{})
      .field("message", MessageView{message_})
      .field("location", *location_)
      .finish();
}

fmt::Result PanicInfo::fmt_display(fmt::Formatter& f) const {
  if (f.write_str("panicked at ").is_err()) return fmt::ERR;
  // The message wins over the payload, which is tried only when the message is null. If the
  // payload is not a `Str` either, the quoted part is dropped: "panicked at a.cpp:3:7".
  if (message_ != nullptr) {
    if (::tarn::write(f, "'{}', ", *message_).is_err()) return fmt::ERR;
  } else if (const Str* s = payload_.downcast_ref<Str>()) {
    if (::tarn::write(f, "'{}', ", *s).is_err()) return fmt::ERR;
  }
  return location_->fmt_display(f);
}

}  // namespace tarn::core::panic
