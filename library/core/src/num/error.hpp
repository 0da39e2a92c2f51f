// Errors of number parsing and checked integer conversion.
#pragma once

#include "tarn/core/fmt/engine.hpp"
#include "tarn/core/primitive.hpp"
#include "tarn/core/str/mod.hpp"

namespace tarn::core::num {

/// Why an integer did not parse. Debug shows the variant name.
enum class IntErrorKind : u8 { Empty = 0, InvalidDigit = 1, PosOverflow = 2, NegOverflow = 3, Zero = 4 };

/// The variant name, for Debug.
constexpr Str int_error_kind_name(IntErrorKind k) {
  switch (k) {
    case IntErrorKind::Empty: return "Empty";
    case IntErrorKind::InvalidDigit: return "InvalidDigit";
    case IntErrorKind::PosOverflow: return "PosOverflow";
    case IntErrorKind::NegOverflow: return "NegOverflow";
    case IntErrorKind::Zero: return "Zero";
  }
  // Reached only by a value outside the five enumerators. Without a default case, compilers can
  // warn when a new kind is not handled above.
  return "";
}

/// The error of integer parsing (`from_str_radix`, `parse<int>`). Displays as
/// the text of its kind: "cannot parse integer from empty string" (`Empty`),
/// "invalid digit found in string" (`InvalidDigit`), "number too large to fit
/// in target type" (`PosOverflow`), "number too small to fit in target type"
/// (`NegOverflow`), "number would be zero for non-zero type" (`Zero`); Debug
/// "ParseIntError { kind: InvalidDigit }".
struct ParseIntError {
  /// The kind; read it with `kind()`.
  IntErrorKind kind_;
  /// Why parsing failed.
  constexpr IntErrorKind kind() const { return kind_; }
  /// The Display text.
  constexpr Str description() const {
    switch (kind_) {
      case IntErrorKind::Empty: return "cannot parse integer from empty string";
      case IntErrorKind::InvalidDigit: return "invalid digit found in string";
      case IntErrorKind::PosOverflow: return "number too large to fit in target type";
      case IntErrorKind::NegOverflow: return "number too small to fit in target type";
      case IntErrorKind::Zero: return "number would be zero for non-zero type";
    }
    // Same fallback as int_error_kind_name: an unknown kind yields an empty message, not a
    // failure.
    return "";
  }
  TARN_EXPORT fmt::Result fmt_display(fmt::Formatter& f) const;
  TARN_EXPORT fmt::Result fmt_debug(fmt::Formatter& f) const;
  /// Same kind.
  friend constexpr bool operator==(ParseIntError a, ParseIntError b) { return a.kind_ == b.kind_; }
};

/// The error of `try_from`: the value does not fit the target type. Displays
/// as "out of range integral type conversion attempted"; Debug
/// "TryFromIntError(())".
struct TryFromIntError {
  /// No data.
  Unit _0{};
  /// The Display text.
  static constexpr Str description() { return "out of range integral type conversion attempted"; }
  TARN_EXPORT fmt::Result fmt_display(fmt::Formatter& f) const;
  TARN_EXPORT fmt::Result fmt_debug(fmt::Formatter& f) const;
  /// Always equal.
  friend constexpr bool operator==(TryFromIntError, TryFromIntError) { return true; }
};

/// Why a float did not parse: `Empty` or `Invalid`. Debug shows the variant
/// name.
enum class FloatErrorKind : u8 { Empty = 0, Invalid = 1 };

/// The error of float parsing (`parse<double>`). Displays as "cannot parse
/// float from empty string" (`Empty`) or "invalid float literal" (`Invalid`);
/// Debug "ParseFloatError { kind: Invalid }".
struct ParseFloatError {
  /// Why parsing failed.
  FloatErrorKind kind;
  /// The Display text.
  constexpr Str description() const {
    // Kinds other than Empty share the second text, so a new kind needs a change here as well as
    // in its Debug output.
    return kind == FloatErrorKind::Empty ? Str("cannot parse float from empty string")
                                         : Str("invalid float literal");
  }
  TARN_EXPORT fmt::Result fmt_display(fmt::Formatter& f) const;
  TARN_EXPORT fmt::Result fmt_debug(fmt::Formatter& f) const;
  /// Same kind.
  friend constexpr bool operator==(ParseFloatError a, ParseFloatError b) { return a.kind == b.kind; }
};

/// The `Empty` error.
constexpr ParseFloatError pfe_empty() { return ParseFloatError{FloatErrorKind::Empty}; }
/// The `Invalid` error.
constexpr ParseFloatError pfe_invalid() { return ParseFloatError{FloatErrorKind::Invalid}; }

}  // namespace tarn::core::num

/// @cond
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
/// @endcond
}  // namespace tarn::core::fmt
