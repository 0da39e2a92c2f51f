/*
 * Gives `io::Error` its texts, its kind lookup and the ownership of its boxed value. Nearly every
 * method branches on `tag_`, which says which union member is live: an OS code is translated
 * through the `sys::unix_` helpers on each call, a bare kind is looked up in a static table, and a
 * boxed error is asked to answer for itself. `_new` puts the boxed record on the heap;
 * `into_inner` and `drop` take it back.
 */
#include "tarn/std/io/error.hpp"

#include <cerrno>

#include "tarn/alloc/fmt.hpp"
#include "tarn/core/char_/escape.hpp"
#include "tarn/core/fmt/builders.hpp"
#include "tarn/core/fmt/num.hpp"

#include "tarn/std/ffi/c_str.hpp"
#include "tarn/std/sys/unix/cvt.hpp"
#include "tarn/std/sys/unix/os.hpp"

namespace tarn::std::io::error {

namespace {

struct KindText {
  Str name;
  Str text;
};

// Indexed by the numeric value of `ErrorKind`, so the rows must follow the enum's order:
// `WriteZero` is 14 and finds "write zero" at index 14.
constexpr KindText KINDS[] = {
    {"NotFound", "entity not found"},
    {"PermissionDenied", "permission denied"},
    {"ConnectionRefused", "connection refused"},
    {"ConnectionReset", "connection reset"},
    {"ConnectionAborted", "connection aborted"},
    {"NotConnected", "not connected"},
    {"AddrInUse", "address in use"},
    {"AddrNotAvailable", "address not available"},
    {"BrokenPipe", "broken pipe"},
    {"AlreadyExists", "entity already exists"},
    {"WouldBlock", "operation would block"},
    {"InvalidInput", "invalid input parameter"},
    {"InvalidData", "invalid data"},
    {"TimedOut", "timed out"},
    {"WriteZero", "write zero"},
    {"Interrupted", "operation interrupted"},
    {"Other", "other os error"},
    {"UnexpectedEof", "unexpected end of file"},
};
// Catches a row added or removed, but not two rows swapped.
static_assert(sizeof KINDS / sizeof KINDS[0] == 18);

}  // namespace

Str kind_as_str(ErrorKind k) { return KINDS[static_cast<u8>(k)].text; }
Str kind_name(ErrorKind k) { return KINDS[static_cast<u8>(k)].name; }

core::fmt::Result StringError::fmt_display(core::fmt::Formatter& f) const {
  return core::fmt::Display<String>::fmt(text, f);
}

core::fmt::Result StringError::fmt_debug(core::fmt::Formatter& f) const {
  return core::fmt::Debug<Str>::fmt(text.as_str(), f);
}

namespace {
// Lends a boxed error to the builders as a Debug value.
struct DebugInner {
  // Borrowed: the `Custom` record keeps the error alive while the builder prints it.
  const ::tarn::std::error::Error* e;
  core::fmt::Result fmt_debug(core::fmt::Formatter& f) const { return e->fmt_debug(f); }
};
}  // namespace

core::fmt::Result Error::fmt_debug(core::fmt::Formatter& f) const {
  switch (tag_) {
    case Tag::Os: {
      // A local that owns the text, since the `message` field below is only a view of it and must
      // stay valid until `finish` returns.
      String message = sys::unix_::os::error_string(code_);
      ErrorKind k = sys::unix_::decode_error_kind(code_);
      return f.debug_struct("Os")
          .field("code", code_)
          .field("kind", k)
          .field("message", message.as_str())
          .finish();
    }
    case Tag::Simple: return f.debug_tuple("Kind").field(kind_).finish();
    case Tag::Custom:
      return f.debug_struct("Custom")
          .field("kind", custom_->kind)
          .field("error", DebugInner{custom_->error.get()})
          .finish();
  }
  // Reaching this is undefined behaviour, so a new `Tag` needs its own case above.
  __builtin_unreachable();
}

core::fmt::Result Error::fmt_display(core::fmt::Formatter& f) const {
  switch (tag_) {
    case Tag::Os: {
      String detail = sys::unix_::os::error_string(code_);
      return tarn::write(f, "{} (os error {})", detail, code_);
    }
    case Tag::Simple: return f.write_str(kind_as_str(kind_));
    case Tag::Custom: return custom_->error->fmt_display(f);
  }
  __builtin_unreachable();
}

Error Error::_new(ErrorKind kind, BoxError error) {
  Error e(Tag::Custom);
  // The union holds a raw pointer that nothing frees by itself; ownership returns to a `Box` in
  // `into_inner` or `drop`.
  e.custom_ = Box<Custom>::new_(Custom{static_cast<BoxError&&>(error), kind}).into_raw();
  return e;
}

Error Error::last_os_error() { return from_raw_os_error(sys::unix_::os::errno_()); }

Error Error::from(ffi::c_str::NulError&& e) {
  // Moved into a local so that the caller's value is consumed here; the new error carries only the
  // fixed text.
  ffi::c_str::NulError dropped = static_cast<ffi::c_str::NulError&&>(e);
  (void)dropped;
  return new_(ErrorKind::InvalidInput, "data provided contains a nul byte");
}

ErrorKind Error::kind() const {
  switch (tag_) {
    case Tag::Os: return sys::unix_::decode_error_kind(code_);
    case Tag::Simple: return kind_;
    case Tag::Custom: return custom_->kind;
  }
  __builtin_unreachable();
}

Option<BoxError> Error::into_inner() && {
  if (tag_ != Tag::Custom) return None;
  Box<Custom> c = Box<Custom>::from_raw(custom_);
  // The record now belongs to `c`, which frees it on return; without the new tag the destructor
  // would free it a second time.
  tag_ = Tag::Simple;
  kind_ = ErrorKind::Other;
  return Some(static_cast<BoxError&&>(c->error));
}

Str Error::description() const {
  if (tag_ == Tag::Custom) return custom_->error->description();
  // For an OS error this is the text of the mapped kind, not the system's message: `ENOENT` gives
  // "entity not found".
  return kind_as_str(kind());
}

Option<const ::tarn::std::error::Error&> Error::source() const {
  if (tag_ == Tag::Custom) return custom_->error->source();
  return None;
}

Option<const ::tarn::std::error::Error&> Error::cause() const {
  if (tag_ == Tag::Custom) return custom_->error->cause();
  return None;
}

// Leaves a plain `Other` behind, so a repeated call finds nothing to free. `c` releases the record
// and its boxed value at the end of the block.
void Error::drop() {
  if (tag_ == Tag::Custom) {
    Box<Custom> c = Box<Custom>::from_raw(custom_);
    tag_ = Tag::Simple;
    kind_ = ErrorKind::Other;
  }
}

}  // namespace tarn::std::io::error
