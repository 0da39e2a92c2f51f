// Error values of text conversion: `Utf8Error` from validation and
// `ParseBoolError` from parsing a `bool`.
#pragma once

#include "tarn/core/fmt/engine.hpp"
#include "tarn/core/option.hpp"
#include "tarn/core/primitive.hpp"
#include "tarn/core/str/mod.hpp"

namespace tarn::core::str {

/// Why bytes are not UTF-8: how many leading bytes are, and how long the bad
/// sequence after them is. Prints as "invalid utf-8 sequence of 1 bytes from
/// index 0", or "incomplete utf-8 byte sequence from index 2" when the input
/// ends inside a sequence.
/// @snippet str.cpp utf8_error
class Utf8Error {
 public:
  /// The error after `valid_up_to` good bytes, with the bad sequence's length
  /// (1 to 3) or None when the input ended inside a sequence.
  Utf8Error(usize valid_up_to, Option<u8> error_len)
      : valid_up_to_(valid_up_to), error_len_(error_len.is_some() ? *error_len : 0) {}
  /// The same with `error_len` 0 standing for none.
  static constexpr Utf8Error from_raw(usize valid_up_to, u8 error_len) {
    Utf8Error e;
    e.valid_up_to_ = valid_up_to;
    e.error_len_ = error_len;
    return e;
  }

  /// The leading bytes that are valid UTF-8; also where the bad sequence
  /// starts.
  usize valid_up_to() const { return valid_up_to_; }
  /// The length of the invalid sequence, or None when the input ended inside
  /// a sequence that was valid so far (more input might complete it).
  Option<u8> error_len() const {
    if (error_len_ == 0) return None;
    return Some(error_len_);
  }

  /// The short description, "invalid utf-8: corrupt contents".
  static Str description() { return "invalid utf-8: corrupt contents"; }
  TARN_EXPORT fmt::Result fmt_display(fmt::Formatter& f) const;
  TARN_EXPORT fmt::Result fmt_debug(fmt::Formatter& f) const;

  /// Equal offsets and lengths.
  friend bool operator==(const Utf8Error& a, const Utf8Error& b) {
    return a.valid_up_to_ == b.valid_up_to_ && a.error_len_ == b.error_len_;
  }

 private:
  constexpr Utf8Error() = default;
  usize valid_up_to_ = 0;
  u8 error_len_ = 0;
};

/// Parsing a `bool` accepts exactly "true" and "false"; anything else is this
/// error, which prints as "provided string was not `true` or `false`".
struct ParseBoolError {
  /// Nothing: the error carries no detail.
  Unit _priv{};
  /// The short description, "failed to parse bool".
  static Str description() { return "failed to parse bool"; }
  /// The displayed text.
  static Str message() { return "provided string was not `true` or `false`"; }
  TARN_EXPORT fmt::Result fmt_display(fmt::Formatter& f) const;
  TARN_EXPORT fmt::Result fmt_debug(fmt::Formatter& f) const;
  /// All are equal.
  friend bool operator==(ParseBoolError, ParseBoolError) { return true; }
};

}  // namespace tarn::core::str
