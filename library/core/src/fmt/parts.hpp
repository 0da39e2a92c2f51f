// Rendered number output for `Formatter::pad_formatted_parts`: a sign text
// and a few `Part`s (runs of zeros, small numbers, borrowed digit text), so
// that long zero runs are never materialised. Float formatting builds them;
// the formatter pads and writes them.
#pragma once

#include "tarn/core/option.hpp"
#include "tarn/core/primitive.hpp"
#include "tarn/core/slice/mod.hpp"
#include "tarn/core/str/mod.hpp"

namespace tarn::core::fmt::parts {

/// One piece of rendered number output: a run of "0"s, a small number in
/// decimal, or borrowed text.
/// @snippet parts.cpp parts
struct TARN_EXPORT Part {
  /// Which piece it is.
  enum class Kind : u8 {
    Zero,  ///< `zeros` times "0".
    Num,   ///< `num` in decimal.
    Copy   ///< The bytes of `copy` as they are.
  };

  /// Which piece it is, and so which field below holds it.
  Kind kind;
  union {
    /// For `Kind::Zero`: how many "0"s.
    usize zeros;  // Zero: that many "0"
    /// For `Kind::Num`: the value.
    u16 num;      // Num: a value written in decimal
    /// For `Kind::Copy`: the text, borrowed.
    Bytes copy;   // Copy: bytes written as they are
  };

  /// An unset slot of a parts buffer, to be assigned before it is read:
  /// leaving slots unset keeps per-call buffers free of any clearing.
  Part() noexcept {}

  /// `n` zeros.
  static constexpr Part Zero(usize n) {
    Part p{Kind::Zero};
    p.zeros = n;
    return p;
  }
  /// `v` in decimal, 1 to 5 digits.
  static constexpr Part Num(u16 v) {
    Part p{Kind::Num};
    p.num = v;
    return p;
  }
  /// The bytes `b`, borrowed.
  static constexpr Part Copy(Bytes b) {
    Part p{Kind::Copy};
    p.copy = b;
    return p;
  }
  /// The text `s`, borrowed.
  static Part Copy(Str s) { return Copy(s.as_bytes()); }

  /// Output length in bytes.
  usize len() const;
  /// Renders into `out` and returns the length; None, writing nothing, when
  /// `out` is too short.
  Option<usize> write(Slice<u8> out) const;

 private:
  constexpr explicit Part(Kind k) : kind(k), zeros(0) {}
};

/// Rendered number output: a sign and the parts after it, which
/// `Formatter::pad_formatted_parts` pads and writes. Borrows the parts.
/// @snippet parts.cpp parts
struct TARN_EXPORT Formatted {
  /// "", "-" or "+".
  Str sign;  // "", "-" or "+"
  /// The pieces after the sign, in order.
  Slice<const Part> parts;

  /// Output length in bytes, sign included.
  usize len() const;
  /// Renders into `out` and returns the length; None when `out` is too short
  /// (it may then hold a prefix).
  Option<usize> write(Slice<u8> out) const;
};

}  // namespace tarn::core::fmt::parts

namespace tarn::core::fmt {
using parts::Formatted;
using parts::Part;
}  // namespace tarn::core::fmt
