// Networking: `tarn::net` (addresses, TCP and UDP sockets, name resolution)
// and the Unix-domain sockets.
#pragma once

#include "tarn/io.hpp"
#include "tarn/std/net/mod.hpp"
#include "tarn/std/sys/unix/ext/net.hpp"
#include "tarn/std/sys/unix/ext/ucred.hpp"

namespace tarn {
namespace net = std::net;
}  // namespace tarn
