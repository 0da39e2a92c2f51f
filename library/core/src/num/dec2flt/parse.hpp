// The decimal float literal grammar: sign, digits, point, exponent. Digit
// runs stay views into the input.
#pragma once

#include "tarn/core/fmt/engine.hpp"
#include "tarn/core/panic.hpp"
#include "tarn/core/primitive.hpp"
#include "tarn/core/slice/mod.hpp"
#include "tarn/core/str/mod.hpp"

namespace tarn::core::num::dec2flt::parse {

enum class Sign : u8 { Positive = 0, Negative = 1 };

struct Decimal {
  Bytes integral;
  Bytes fractional;
  i64 exp;
  static constexpr Decimal new_(Bytes integral, Bytes fractional, i64 exp) {
    return Decimal{integral, fractional, exp};
  }
  TARN_EXPORT fmt::Result fmt_debug(fmt::Formatter& f) const;
  friend bool operator==(const Decimal&, const Decimal&) = default;
};

struct ParseResult {
  enum class Kind : u64 { Valid = 0, ShortcutToInf = 1, ShortcutToZero = 2, Invalid = 3 };
  Kind kind;
  // Always the digits seen; the exponent only for `Valid`. The shortcuts
  // keep the digits so a caller can tell that an all-zero mantissa is zero.
  Decimal decimal;
  TARN_EXPORT fmt::Result fmt_debug(fmt::Formatter& f) const;
};

struct SignAndRest {
  Sign sign;
  Str rest;
};

// `s` must not be empty.
TARN_EXPORT SignAndRest extract_sign(Str s, const Location& loc = Location::caller());
TARN_EXPORT ParseResult parse_decimal(Str s);

}  // namespace tarn::core::num::dec2flt::parse

namespace tarn::core::fmt {
template <>
struct Debug<core::num::dec2flt::parse::Sign> {
  TARN_EXPORT static Result fmt(const core::num::dec2flt::parse::Sign& s, Formatter& f);
};
}  // namespace tarn::core::fmt
