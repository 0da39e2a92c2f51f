// Internal (the platform layer): programs use the public modules, not this header.
// `Socket`: an owned socket descriptor with the calls that differ per
// platform (creation flags, timed connect, accept, the receive variants,
// timeouts), and `cvt_gai` for resolver results.
//
// Every descriptor is close-on-exec from creation (SOCK_CLOEXEC, accept4),
// and every write passes MSG_NOSIGNAL: a peer that has gone is an EPIPE error,
// never a signal that ends the process.
#pragma once

#include <utility>

#include "tarn/core/time.hpp"
#include "tarn/std/io/mod.hpp"
#include "tarn/std/net/addr.hpp"
#include "tarn/std/net/shutdown.hpp"
#include "tarn/std/sys/unix/fd.hpp"

namespace tarn::std::sys::unix_::net {

using ::tarn::core::time::Duration;
using ::tarn::std::net::addr::SocketAddr;

class Socket {
 public:
  explicit Socket(FileDesc fd) : fd_(static_cast<FileDesc&&>(fd)) {}
  // Takes ownership without a check.
  static Socket from_raw_fd(i32 fd) { return Socket(FileDesc(fd)); }

  // AF_INET or AF_INET6 by the address's family.
  TARN_EXPORT static io::Result<Socket> new_(const SocketAddr& addr, int type);
  TARN_EXPORT static io::Result<Socket> new_raw(int family, int type);
  TARN_EXPORT static io::Result<::std::pair<Socket, Socket>> new_pair(int family, int type);

  // Non-blocking connect, then poll for completion within `timeout`.
  TARN_EXPORT io::Result<Unit> connect_timeout(const SocketAddr& addr, Duration timeout) const;
  // accept4 with SOCK_CLOEXEC, repeated on EINTR; `storage`/`len` receive
  // the peer's address.
  TARN_EXPORT io::Result<Socket> accept(void* storage, u32* len) const;
  TARN_EXPORT io::Result<Socket> duplicate() const;

  TARN_EXPORT io::Result<usize> recv_with_flags(Slice<u8> buf, int flags) const;
  io::Result<usize> read(Slice<u8> buf) const { return recv_with_flags(buf, 0); }
  TARN_EXPORT io::Result<usize> peek(Slice<u8> buf) const;
  io::Result<usize> read_vectored(Slice<io::IoSliceMut> bufs) const { return fd_.read_vectored(bufs); }
  TARN_EXPORT io::Result<::std::pair<usize, SocketAddr>> recv_from(Slice<u8> buf) const;
  TARN_EXPORT io::Result<::std::pair<usize, SocketAddr>> peek_from(Slice<u8> buf) const;
  TARN_EXPORT io::Result<usize> write(Bytes data) const;
  // sendmsg rather than writev, for MSG_NOSIGNAL.
  TARN_EXPORT io::Result<usize> write_vectored(Slice<const io::IoSlice> bufs) const;
  TARN_EXPORT io::Result<usize> send_to(Bytes data, const void* addr, u32 len) const;

  // SO_RCVTIMEO / SO_SNDTIMEO. A zero duration is refused with
  // "cannot set a 0 duration timeout"; none disables the timeout.
  TARN_EXPORT io::Result<Unit> set_timeout(Option<Duration> dur, int option) const;
  TARN_EXPORT io::Result<Option<Duration>> timeout(int option) const;
  TARN_EXPORT io::Result<Unit> shutdown(::tarn::std::net::Shutdown how) const;
  TARN_EXPORT io::Result<Unit> set_nodelay(bool on) const;
  TARN_EXPORT io::Result<bool> nodelay() const;
  io::Result<Unit> set_nonblocking(bool on) const { return fd_.set_nonblocking(on); }
  // The pending SO_ERROR, if any (reading it clears it).
  TARN_EXPORT io::Result<Option<io::Error>> take_error() const;

  const FileDesc& as_inner() const { return fd_; }
  i32 as_raw_fd() const { return fd_.raw(); }
  i32 into_raw_fd() { return fd_.into_raw(); }

 private:
  io::Result<::std::pair<usize, SocketAddr>> recv_from_with_flags(Slice<u8> buf, int flags) const;
  FileDesc fd_;
};

// 0 is success; EAI_SYSTEM the last OS error; any other code an `Other`
// error "failed to lookup address information: <resolver's message>".
TARN_EXPORT io::Result<Unit> cvt_gai(int code);

}  // namespace tarn::std::sys::unix_::net
