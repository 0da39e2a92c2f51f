// `Shutdown`: which halves of a connection `shutdown` closes. Its values are
// the system's SHUT_RD, SHUT_WR and SHUT_RDWR.
#pragma once

#include "tarn/core/fmt/engine.hpp"
#include "tarn/core/primitive.hpp"

namespace tarn::std::net {

/// Which halves of a connection `shutdown` closes: `Read`, `Write` (the peer
/// reads the end of the stream) or `Both`.
enum class Shutdown : u8 { Read = 0, Write = 1, Both = 2 };

}  // namespace tarn::std::net

namespace tarn::core::fmt {
/// `{:?}` of a `Shutdown`: its name.
template <>
struct Debug<::tarn::std::net::Shutdown> {
  /// Writes the name.
  static Result fmt(const ::tarn::std::net::Shutdown& s, Formatter& f) {
    using S = ::tarn::std::net::Shutdown;
    return f.write_str(s == S::Read ? Str("Read") : s == S::Write ? Str("Write") : Str("Both"));
  }
};
}  // namespace tarn::core::fmt
