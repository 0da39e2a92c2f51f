/*
 * Turns WTF-8 into text or formatted output. The three conversions share one loop: next_surrogate
 * finds the next surrogate, the valid run before it is emitted as a Str, then a substitute for the
 * surrogate, and scanning resumes three bytes later. The run after the last surrogate, possibly
 * empty, is emitted before the loop ends.
 */
#include "tarn/std/sys_common/wtf8.hpp"

#include "tarn/alloc/fmt.hpp"
#include "tarn/core/char_/escape.hpp"
#include "tarn/core/fmt/num.hpp"
#include "tarn/std/sys_common/os_str_bytes.hpp"
#include "tarn/std/panicking.hpp"

namespace tarn::std::sys_common::wtf8 {

String Wtf8::to_string_lossy() const {
  String out = String::with_capacity(len());
  usize pos = 0;
  for (;;) {
    Option<usize> s = next_surrogate(pos);
    usize end = s.is_some() ? *s : len();
    out.push_str(Str(bytes_.ptr + pos, end - pos));
    if (s.is_none()) return out;
    // U+FFFD takes three bytes, just like the surrogate it replaces, so the result is exactly
    // len() bytes long and fits the capacity reserved above.
    out.push_str("\xEF\xBF\xBD");
    pos = end + 3;
  }
}

core::fmt::Result Wtf8::fmt_display(core::fmt::Formatter& f) const {
  usize pos = 0;
  for (;;) {
    Option<usize> s = next_surrogate(pos);
    usize end = s.is_some() ? *s : len();
    if (f.write_str(Str(bytes_.ptr + pos, end - pos)).is_err()) return core::fmt::ERR;
    if (s.is_none()) return core::fmt::OK;
    if (f.write_char(U'\uFFFD').is_err()) return core::fmt::ERR;
    pos = end + 3;
  }
}

core::fmt::Result Wtf8::fmt_debug(core::fmt::Formatter& f) const {
  if (f.write_char(U'"').is_err()) return core::fmt::ERR;
  usize pos = 0;
  for (;;) {
    Option<usize> s = next_surrogate(pos);
    usize end = s.is_some() ? *s : len();
    Str text(bytes_.ptr + pos, end - pos);
    if (os_str_bytes::write_debug_chars(text, f).is_err()) return core::fmt::ERR;
    if (s.is_none()) break;
    if (tarn::write(f, "\\u{{{:x}}}", surrogate_at(end)).is_err()) return core::fmt::ERR;
    pos = end + 3;
  }
  return f.write_char(U'"');
}

void slice_error_fail(Wtf8 s, usize begin, usize end, const Location& loc) {
  if (!(begin <= end)) std::panicking::begin_panic(Str("assertion failed: begin <= end"), loc);
  std::panicking::begin_panic(
      tarn::format("index {} and/or {} in `{}` do not lie on character boundary", begin, end, s),
      loc);
}

}  // namespace tarn::std::sys_common::wtf8
