// Byte escapes: `escape_default(b)` gives the 1 to 4 bytes that show a byte
// in ASCII text ("\n", "\\", "A", "\x9d").
#pragma once

#include "tarn/core/fmt/mod.hpp"
#include "tarn/core/iter.hpp"
#include "tarn/core/option.hpp"
#include "tarn/core/primitive.hpp"

namespace tarn::core::ascii {

/// The 1 to 4 bytes that show a byte in ASCII text, from `escape_default`.
/// Display writes those left in one write; Debug "EscapeDefault { .. }".
class TARN_EXPORT EscapeDefault : public core::iter::Iterator<EscapeDefault> {
 public:
  /// The next byte, or None at the end.
  Option<u8> next() {
    if (start_ == end_) return None;
    return Some(data_[start_++]);
  }
  /// The last byte left, or None at the end.
  Option<u8> next_back() {
    if (start_ == end_) return None;
    return Some(data_[--end_]);
  }
  /// The bytes left.
  usize len() const { return end_ - start_; }
  // The remaining bytes in one write.
  fmt::Result fmt_display(fmt::Formatter& f) const;
  fmt::Result fmt_debug(fmt::Formatter& f) const;

 private:
  friend TARN_EXPORT EscapeDefault escape_default(u8 c);
  usize start_ = 0;
  usize end_ = 0;
  u8 data_[4] = {};
};

/// The escape of byte `c`: "\t", "\r", "\n"; a backslash before a backslash
/// or either quote; 0x20 to 0x7E themselves; every other byte "\x" and two
/// lower-case hexadecimal digits ("\x9d").
/// @snippet char.cpp ascii
TARN_EXPORT EscapeDefault escape_default(u8 c);

}  // namespace tarn::core::ascii
