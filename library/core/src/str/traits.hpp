// Slicing text by byte range, with the panics for ranges that leave the text
// or cut a character, and `bool` parsing.
#pragma once

#include "tarn/core/option.hpp"
#include "tarn/core/panic.hpp"
#include "tarn/core/result.hpp"
#include "tarn/core/str/error.hpp"

namespace tarn::core::str {

/// The panic of a bad byte range over `s`, naming `loc`: "byte index {} is
/// out of bounds of `{}`", "begin <= end ({} <= {}) when slicing `{}`" or
/// "byte index {} is not a char boundary; it is inside {:?} (bytes {:?}) of
/// `{}`". Quotes at most 256 bytes of `s`, cut to a boundary and followed by
/// "[...]" when cut.
[[noreturn]] TARN_EXPORT TARN_COLD void slice_error_fail(Str s, usize begin, usize end,
                                                         const Location& loc = Location::caller());
/// The panic "attempted to index str up to maximum usize": an inclusive range
/// ending at the largest word cannot be expressed.
[[noreturn]] TARN_EXPORT TARN_COLD void str_index_overflow_fail(
    const Location& loc = Location::caller());

/// The longest prefix of `s` of at most `max` bytes that ends on a boundary.
inline Str truncate_to_char_boundary(Str s, usize max) {
  if (max >= s.len()) return s;
  while (!s.is_char_boundary(max)) --max;
  return Str(s.data(), max);
}

/// The bytes `begin` to `end` of `s` as text, or None when a bound is out of
/// range, reversed or inside a character (`Str::get`).
inline Option<Str> get(Str s, usize begin, usize end) {
  if (begin <= end && s.is_char_boundary(begin) && s.is_char_boundary(end))
    return Some(Str(s.data() + begin, end - begin));
  return None;
}

/// The bytes `begin` to `end` of `s` as text; panics through
/// `slice_error_fail` naming the caller's line (`Str::slice`).
inline Str slice(Str s, usize begin, usize end, const Location& loc = Location::caller()) {
  if (begin <= end && s.is_char_boundary(begin) && s.is_char_boundary(end)) [[likely]]
    return Str(s.data() + begin, end - begin);
  slice_error_fail(s, begin, end, loc);
}
/// The text of `s` from byte `begin` on; panics as `slice` does.
inline Str slice_from(Str s, usize begin, const Location& loc = Location::caller()) {
  return slice(s, begin, s.len(), loc);
}
/// The text of `s` before byte `end`; panics as `slice` does.
inline Str slice_to(Str s, usize end, const Location& loc = Location::caller()) {
  return slice(s, 0, end, loc);
}
/// The bytes `begin` to `last` inclusive; panics as `slice` does, and
/// "attempted to index str up to maximum usize" when `last` is the largest
/// word.
inline Str slice_inclusive(Str s, usize begin, usize last, const Location& loc = Location::caller()) {
  if (last == static_cast<usize>(-1)) str_index_overflow_fail(loc);
  return slice(s, begin, last + 1, loc);
}

template <class L>
auto Str::slice(usize begin, usize end, const L& loc) const {
  return str::slice(*this, begin, end, loc);
}
template <class L>
auto Str::slice_from(usize begin, const L& loc) const {
  return str::slice_from(*this, begin, loc);
}
template <class L>
auto Str::slice_to(usize end, const L& loc) const {
  return str::slice_to(*this, end, loc);
}
inline auto Str::get(usize begin, usize end) const { return str::get(*this, begin, end); }

/// `true` for "true", `false` for "false", else `ParseBoolError`.
inline Result<bool, ParseBoolError> parse_bool(Str s) {
  if (s == Str("true")) return Ok(true);
  if (s == Str("false")) return Ok(false);
  return Err(ParseBoolError{});
}

}  // namespace tarn::core::str
