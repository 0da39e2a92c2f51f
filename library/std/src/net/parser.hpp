// The error of every address parser. The parsers themselves are the
// `from_str` members of the address types (net/parser.cpp).
#pragma once

#include "tarn/core/fmt/engine.hpp"
#include "tarn/core/primitive.hpp"
#include "tarn/core/str/mod.hpp"

namespace tarn::std::net::parser {

/// The error of every address parser (`Ipv4Addr::from_str`,
/// `SocketAddr::from_str`, ...): the text is not an address of that form.
/// It carries no position or reason. Displays as "invalid IP address
/// syntax"; `{:?}` shows "AddrParseError(())".
struct AddrParseError {
  /// Nothing: the error has no detail.
  Unit _0{};
  /// "invalid IP address syntax".
  static constexpr Str description() { return "invalid IP address syntax"; }
  TARN_EXPORT core::fmt::Result fmt_display(core::fmt::Formatter& f) const;
  TARN_EXPORT core::fmt::Result fmt_debug(core::fmt::Formatter& f) const;
  /// All parse errors are equal.
  friend constexpr bool operator==(AddrParseError, AddrParseError) { return true; }
};

}  // namespace tarn::std::net::parser
