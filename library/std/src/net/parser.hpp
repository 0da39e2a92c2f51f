// The error of every address parser. The parsers themselves are the
// `from_str` members of the address types (net/parser.cpp).
#pragma once

#include "tarn/core/fmt/engine.hpp"
#include "tarn/core/primitive.hpp"
#include "tarn/core/str/mod.hpp"

namespace tarn::std::net::parser {

// No position or reason: a text either is an address or is not.
struct AddrParseError {
  Unit _0{};
  static constexpr Str description() { return "invalid IP address syntax"; }
  TARN_EXPORT core::fmt::Result fmt_display(core::fmt::Formatter& f) const;
  // AddrParseError(())
  TARN_EXPORT core::fmt::Result fmt_debug(core::fmt::Formatter& f) const;
  friend constexpr bool operator==(AddrParseError, AddrParseError) { return true; }
};

}  // namespace tarn::std::net::parser
