// Pre-rendered number output: a sign text and a few `Part`s (runs of zeros,
// small numbers, borrowed digit text), so that long zero runs are never
// materialised. Float formatting builds them; the formatter pads and writes them.
#pragma once

#include "tarn/core/option.hpp"
#include "tarn/core/primitive.hpp"
#include "tarn/core/slice/mod.hpp"
#include "tarn/core/str/mod.hpp"

namespace tarn::core::fmt::parts {

struct TARN_EXPORT Part {
  enum class Kind : u8 { Zero, Num, Copy };

  Kind kind;
  union {
    usize zeros;  // Zero: that many "0"
    u16 num;      // Num: a value written in decimal
    Bytes copy;   // Copy: bytes written as they are
  };

  // An unset slot of a parts buffer: callers fill slots before reading them,
  // and leaving them unset keeps per-call buffers free of any clearing.
  Part() noexcept {}

  static constexpr Part Zero(usize n) {
    Part p{Kind::Zero};
    p.zeros = n;
    return p;
  }
  static constexpr Part Num(u16 v) {
    Part p{Kind::Num};
    p.num = v;
    return p;
  }
  static constexpr Part Copy(Bytes b) {
    Part p{Kind::Copy};
    p.copy = b;
    return p;
  }
  static Part Copy(Str s) { return Copy(s.as_bytes()); }

  // Output length in bytes.
  usize len() const;
  // Renders into `out`; None when `out` is too short (it may then hold a prefix).
  Option<usize> write(Slice<u8> out) const;

 private:
  constexpr explicit Part(Kind k) : kind(k), zeros(0) {}
};

struct TARN_EXPORT Formatted {
  Str sign;  // "", "-" or "+"
  Slice<const Part> parts;

  usize len() const;
  Option<usize> write(Slice<u8> out) const;
};

}  // namespace tarn::core::fmt::parts

namespace tarn::core::fmt {
using parts::Formatted;
using parts::Part;
}  // namespace tarn::core::fmt
