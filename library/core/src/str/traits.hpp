// Slicing text by byte range, with the panics for ranges that leave the text
// or cut a character, and `bool` parsing.
#pragma once

#include "tarn/core/option.hpp"
#include "tarn/core/panic.hpp"
#include "tarn/core/result.hpp"
#include "tarn/core/str/error.hpp"

namespace tarn::core::str {

// The panic of a bad byte range over `s`: out of bounds, reversed, or not on
// character boundaries. Quotes at most 256 bytes of `s`.
[[noreturn]] TARN_EXPORT TARN_COLD void slice_error_fail(Str s, usize begin, usize end,
                                                         const Location& loc = Location::caller());
// An inclusive range ending at the largest word cannot be expressed.
[[noreturn]] TARN_EXPORT TARN_COLD void str_index_overflow_fail(
    const Location& loc = Location::caller());

// The longest prefix of `s` of at most `max` bytes that ends on a boundary.
inline Str truncate_to_char_boundary(Str s, usize max) {
  if (max >= s.len()) return s;
  while (!s.is_char_boundary(max)) --max;
  return Str(s.data(), max);
}

inline Option<Str> get(Str s, usize begin, usize end) {
  if (begin <= end && s.is_char_boundary(begin) && s.is_char_boundary(end))
    return Some(Str(s.data() + begin, end - begin));
  return None;
}

// s[begin..end]
inline Str slice(Str s, usize begin, usize end, const Location& loc = Location::caller()) {
  if (begin <= end && s.is_char_boundary(begin) && s.is_char_boundary(end)) [[likely]]
    return Str(s.data() + begin, end - begin);
  slice_error_fail(s, begin, end, loc);
}
// s[begin..]
inline Str slice_from(Str s, usize begin, const Location& loc = Location::caller()) {
  return slice(s, begin, s.len(), loc);
}
// s[..end]
inline Str slice_to(Str s, usize end, const Location& loc = Location::caller()) {
  return slice(s, 0, end, loc);
}
// s[begin..=last]
inline Str slice_inclusive(Str s, usize begin, usize last, const Location& loc = Location::caller()) {
  if (last == static_cast<usize>(-1)) str_index_overflow_fail(loc);
  return slice(s, begin, last + 1, loc);
}

inline Result<bool, ParseBoolError> parse_bool(Str s) {
  if (s == Str("true")) return Ok(true);
  if (s == Str("false")) return Ok(false);
  return Err(ParseBoolError{});
}

}  // namespace tarn::core::str
