// Error values of text conversion: `Utf8Error` from validation and
// `ParseBoolError` from parsing a `bool`.
#pragma once

#include "tarn/core/fmt/engine.hpp"
#include "tarn/core/option.hpp"
#include "tarn/core/primitive.hpp"
#include "tarn/core/str/mod.hpp"

namespace tarn::core::str {

class Utf8Error {
 public:
  Utf8Error(usize valid_up_to, Option<u8> error_len)
      : valid_up_to_(valid_up_to), error_len_(error_len.is_some() ? *error_len : 0) {}
  // `error_len` 0 stands for none.
  static constexpr Utf8Error from_raw(usize valid_up_to, u8 error_len) {
    Utf8Error e;
    e.valid_up_to_ = valid_up_to;
    e.error_len_ = error_len;
    return e;
  }

  // Leading bytes that are valid UTF-8; also where the bad sequence starts.
  usize valid_up_to() const { return valid_up_to_; }
  // Length of the invalid sequence, or none when the input ended inside a
  // sequence that was valid so far (more input might complete it).
  Option<u8> error_len() const {
    if (error_len_ == 0) return None;
    return Some(error_len_);
  }

  static Str description() { return "invalid utf-8: corrupt contents"; }
  TARN_EXPORT fmt::Result fmt_display(fmt::Formatter& f) const;
  TARN_EXPORT fmt::Result fmt_debug(fmt::Formatter& f) const;

  friend bool operator==(const Utf8Error& a, const Utf8Error& b) {
    return a.valid_up_to_ == b.valid_up_to_ && a.error_len_ == b.error_len_;
  }

 private:
  constexpr Utf8Error() = default;
  usize valid_up_to_ = 0;
  u8 error_len_ = 0;
};

// Parsing a `bool` accepts exactly "true" and "false".
struct ParseBoolError {
  Unit _priv{};
  static Str description() { return "failed to parse bool"; }
  static Str message() { return "provided string was not `true` or `false`"; }
  TARN_EXPORT fmt::Result fmt_display(fmt::Formatter& f) const;
  TARN_EXPORT fmt::Result fmt_debug(fmt::Formatter& f) const;
  friend bool operator==(ParseBoolError, ParseBoolError) { return true; }
};

}  // namespace tarn::core::str
