// Errors of number parsing and checked integer conversion.
#pragma once

#include "tarn/core/fmt/engine.hpp"
#include "tarn/core/primitive.hpp"
#include "tarn/core/str/mod.hpp"

namespace tarn::core::num {

enum class IntErrorKind : u8 { Empty = 0, InvalidDigit = 1, PosOverflow = 2, NegOverflow = 3, Zero = 4 };

// The variant name, for debug output.
constexpr Str int_error_kind_name(IntErrorKind k) {
  switch (k) {
    case IntErrorKind::Empty: return "Empty";
    case IntErrorKind::InvalidDigit: return "InvalidDigit";
    case IntErrorKind::PosOverflow: return "PosOverflow";
    case IntErrorKind::NegOverflow: return "NegOverflow";
    case IntErrorKind::Zero: return "Zero";
  }
  return "";
}

struct ParseIntError {
  IntErrorKind kind_;
  constexpr IntErrorKind kind() const { return kind_; }
  constexpr Str description() const {
    switch (kind_) {
      case IntErrorKind::Empty: return "cannot parse integer from empty string";
      case IntErrorKind::InvalidDigit: return "invalid digit found in string";
      case IntErrorKind::PosOverflow: return "number too large to fit in target type";
      case IntErrorKind::NegOverflow: return "number too small to fit in target type";
      case IntErrorKind::Zero: return "number would be zero for non-zero type";
    }
    return "";
  }
  TARN_EXPORT fmt::Result fmt_display(fmt::Formatter& f) const;
  TARN_EXPORT fmt::Result fmt_debug(fmt::Formatter& f) const;
  friend constexpr bool operator==(ParseIntError a, ParseIntError b) { return a.kind_ == b.kind_; }
};

struct TryFromIntError {
  Unit _0{};
  static constexpr Str description() { return "out of range integral type conversion attempted"; }
  TARN_EXPORT fmt::Result fmt_display(fmt::Formatter& f) const;
  TARN_EXPORT fmt::Result fmt_debug(fmt::Formatter& f) const;
  friend constexpr bool operator==(TryFromIntError, TryFromIntError) { return true; }
};

enum class FloatErrorKind : u8 { Empty = 0, Invalid = 1 };

struct ParseFloatError {
  FloatErrorKind kind;
  constexpr Str description() const {
    return kind == FloatErrorKind::Empty ? Str("cannot parse float from empty string")
                                         : Str("invalid float literal");
  }
  TARN_EXPORT fmt::Result fmt_display(fmt::Formatter& f) const;
  TARN_EXPORT fmt::Result fmt_debug(fmt::Formatter& f) const;
  friend constexpr bool operator==(ParseFloatError a, ParseFloatError b) { return a.kind == b.kind; }
};

constexpr ParseFloatError pfe_empty() { return ParseFloatError{FloatErrorKind::Empty}; }
constexpr ParseFloatError pfe_invalid() { return ParseFloatError{FloatErrorKind::Invalid}; }

}  // namespace tarn::core::num

namespace tarn::core::fmt {
// The variant names.
template <>
struct Debug<core::num::IntErrorKind> {
  TARN_EXPORT static Result fmt(const core::num::IntErrorKind& k, Formatter& f);
};
template <>
struct Debug<core::num::FloatErrorKind> {
  TARN_EXPORT static Result fmt(const core::num::FloatErrorKind& k, Formatter& f);
};
}  // namespace tarn::core::fmt
