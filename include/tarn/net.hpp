/// @file
/// @ingroup headers
/// Networking, as `tarn::net`.
/// - `tarn::net`: addresses, TCP and UDP sockets, name resolution.
/// - `tarn::os::unix`: the Unix-domain sockets (`UnixStream`,
///   `UnixListener`, `UnixDatagram`), their addresses and peer credentials,
///   and the C library's version.
/// - Everything of tarn/io.hpp.
#pragma once

#include "tarn/io.hpp"
#include "tarn/std/net/mod.hpp"
#include "tarn/std/os/unix.hpp"

namespace tarn {
namespace net = std::net;
namespace os = std::os;
}  // namespace tarn
