/*
 * Turns a rejected byte range into a panic message, testing bounds first, then order, then
 * character boundaries, so each test can rely on the earlier ones having passed.
 */
#include "tarn/core/str/traits.hpp"

#include "tarn/core/char_/escape.hpp"
#include "tarn/core/char_/methods.hpp"
#include "tarn/core/fmt/compile.hpp"
#include "tarn/core/panicking.hpp"
#include "tarn/core/str/validations.hpp"

namespace tarn::core::str {

namespace {

constexpr usize MAX_DISPLAY_LENGTH = 256;

}  // namespace

// Formatted lazily from the arguments, so a caught payload owns its text.
void slice_error_fail(Str s, usize begin, usize end, const Location& loc) {
  Str shown = truncate_to_char_boundary(s, MAX_DISPLAY_LENGTH);
  Str ellipsis = shown.len() < s.len() ? Str("[...]") : Str("");

  if (begin > s.len() || end > s.len()) {
    usize oob = begin > s.len() ? begin : end;
    panicking::panic_fmt(format_args("byte index {} is out of bounds of `{}`{}", oob, shown, ellipsis), loc);
  }
  if (begin > end)
    panicking::panic_fmt(
        format_args("begin <= end ({} <= {}) when slicing `{}`{}", begin, end, shown, ellipsis), loc);
  // Begin is blamed first when both bounds cut a character; otherwise end must be the bad one.
  usize index = !s.is_char_boundary(begin) ? begin : end;
  // For "aé" cut at 2, this steps back to 1 and decoding moves `p` to 3, giving bytes 1..3.
  usize char_start = index;
  while (!s.is_char_boundary(char_start)) --char_start;
  const u8* p = s.as_ptr() + char_start;
  Char c = next_code_point(p);
  usize char_end = static_cast<usize>(p - s.as_ptr());
  panicking::panic_fmt(format_args("byte index {} is not a char boundary; it is inside {:?} (bytes {}..{}) of `{}`{}",
                                   index, c, char_start, char_end, shown, ellipsis),
                       loc);
}

// `slice_inclusive` calls this before adding one to `last`, which would wrap to 0 and pass for an
// exclusive end.
void str_index_overflow_fail(const Location& loc) {
  panicking::panic("attempted to index str up to maximum usize", loc);
}

}  // namespace tarn::core::str
