#include "tarn/std/sys/unix/ext/ucred.hpp"

#include <sys/socket.h>

#include "tarn/std/sys/unix/ext/net.hpp"

namespace tarn::std::sys::unix_::ext::ucred::impl_linux {

static_assert(sizeof(::ucred) == 12);

io::Result<UCred> peer_cred(const net::UnixStream& socket) {
  // Preset, so that a short answer cannot pass for root's.
  ::ucred c{1, 1, 1};
  socklen_t len = sizeof c;
  int r = ::getsockopt(socket.as_raw_fd(), SOL_SOCKET, SO_PEERCRED, &c, &len);
  if (r == 0 && len == sizeof c) return Ok(UCred{c.uid, c.gid, Some(static_cast<i32>(c.pid))});
  return Err(io::Error::last_os_error());
}

}  // namespace tarn::std::sys::unix_::ext::ucred::impl_linux
