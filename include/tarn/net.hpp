/// @file
/// @ingroup headers
/// Networking, as `tarn::net`.
/// - `tarn::net`: addresses, TCP and UDP sockets, name resolution.
/// - The Unix-domain sockets and peer credentials; their public names
///   (`tarn::os::unix::UnixStream`, ...) come with tarn/std.hpp.
/// - Everything of tarn/io.hpp.
#pragma once

#include "tarn/io.hpp"
#include "tarn/std/net/mod.hpp"
#include "tarn/std/sys/unix/ext/net.hpp"
#include "tarn/std/sys/unix/ext/ucred.hpp"

namespace tarn {
namespace net = std::net;
}  // namespace tarn
