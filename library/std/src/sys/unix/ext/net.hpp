// Unix-domain sockets: `UnixStream`, `UnixListener`, `UnixDatagram` and their
// own `SocketAddr`, which names a socket by a file-system path, by an
// abstract name (kernel-reported only: a path cannot make one), or not at all.
//
// Each value owns one close-on-exec descriptor; each operation is one system
// call. Writes pass MSG_NOSIGNAL, so a peer that has gone is an EPIPE error.
#pragma once

#include <sys/un.h>

#include <utility>

#include "tarn/std/io/mod.hpp"
#include "tarn/std/net/incoming.hpp"
#include "tarn/std/net/shutdown.hpp"
#include "tarn/std/path.hpp"
#include "tarn/std/sys/unix/ext/ucred.hpp"
#include "tarn/std/sys/unix/net.hpp"
#include "tarn/std/sys_common/inner.hpp"

namespace tarn::std::sys::unix_::ext::net {

using ::tarn::core::time::Duration;
using ::tarn::std::net::Shutdown;
using ::tarn::std::path::Path;
using ::tarn::std::sys::unix_::net::Socket;
using ucred::UCred;

// Offset of `sun_path` in the record.
inline constexpr u32 SUN_PATH_OFFSET = 2;

struct RawUnixAddr {
  sockaddr_un addr;
  u32 len;
};

// The kernel form of a path: family, the bytes, a NUL. An empty path is the
// family alone (length 2). A 0 byte anywhere is "paths may not contain
// interior null bytes"; 108 bytes or more "path must be shorter than SUN_LEN".
TARN_EXPORT io::Result<RawUnixAddr> sockaddr_un_from(Path path);

// Printed as the quoted bytes with ASCII escapes.
struct AsciiEscaped {
  Bytes bytes;
  TARN_EXPORT core::fmt::Result fmt_display(core::fmt::Formatter& f) const;
};

class SocketAddr {
 public:
  enum class AddressKind : u8 { Unnamed, Pathname, Abstract };

  // A kernel-reported record and length; length 0 is an unnamed address. A
  // family other than AF_UNIX is "file descriptor did not correspond to a
  // Unix socket".
  TARN_EXPORT static io::Result<SocketAddr> from_parts(const sockaddr_un& addr, u32 len);

  AddressKind kind() const {
    if (len_ == SUN_PATH_OFFSET) return AddressKind::Unnamed;
    if (addr_.sun_path[0] == 0) return AddressKind::Abstract;
    return AddressKind::Pathname;
  }
  bool is_unnamed() const { return kind() == AddressKind::Unnamed; }
  // Without the terminating NUL.
  Option<Path> as_pathname() const {
    if (kind() != AddressKind::Pathname) return None;
    return Some(Path::from_bytes(Bytes(reinterpret_cast<const u8*>(addr_.sun_path), len_ - SUN_PATH_OFFSET - 1)));
  }
  // Counting the two family bytes and the terminator of a pathname: 111 for
  // a path of the full 108 bytes, one more than the record.
  u32 len() const { return len_; }
  const sockaddr_un& raw() const { return addr_; }

  // "(unnamed)", "\"name\" (abstract)" or the quoted path and " (pathname)".
  TARN_EXPORT core::fmt::Result fmt_debug(core::fmt::Formatter& f) const;

 private:
  SocketAddr(const sockaddr_un& a, u32 len) : addr_(a), len_(len) {}
  Bytes abstract_name() const {
    return Bytes(reinterpret_cast<const u8*>(addr_.sun_path) + 1, len_ - SUN_PATH_OFFSET - 1);
  }
  sockaddr_un addr_;
  // Where the terminator of a full-length path would be, so that `len()`
  // bytes from `raw()` stay inside this value.
  [[maybe_unused]] char terminator_ = 0;
  u32 len_;
};

class UnixStream : public io::Read<UnixStream>, public io::Write<UnixStream> {
 public:
  // One attempt; an EINTR is reported, not retried.
  TARN_EXPORT static io::Result<UnixStream> connect(Path path);
  TARN_EXPORT static io::Result<::std::pair<UnixStream, UnixStream>> pair();

  TARN_EXPORT io::Result<UnixStream> try_clone() const;
  TARN_EXPORT io::Result<SocketAddr> local_addr() const;
  TARN_EXPORT io::Result<SocketAddr> peer_addr() const;
  io::Result<UCred> peer_cred() const { return ucred::impl_linux::peer_cred(*this); }
  TARN_EXPORT io::Result<Unit> set_read_timeout(Option<Duration> d) const;
  TARN_EXPORT io::Result<Unit> set_write_timeout(Option<Duration> d) const;
  TARN_EXPORT io::Result<Option<Duration>> read_timeout() const;
  TARN_EXPORT io::Result<Option<Duration>> write_timeout() const;
  io::Result<Unit> set_nonblocking(bool on) const { return inner_.set_nonblocking(on); }
  io::Result<Option<io::Error>> take_error() const { return inner_.take_error(); }
  io::Result<Unit> shutdown(Shutdown how) const { return inner_.shutdown(how); }
  io::Result<usize> peek(Slice<u8> buf) const { return inner_.peek(buf); }

  io::Result<usize> read(Slice<u8> buf) const { return inner_.read(buf); }
  io::Result<usize> read_vectored(Slice<io::IoSliceMut> bufs) const { return inner_.read_vectored(bufs); }
  io::Initializer initializer() const { return io::Initializer::nop(); }
  io::Result<usize> write(Bytes data) const { return inner_.write(data); }
  io::Result<usize> write_vectored(Slice<const io::IoSlice> bufs) const {
    return inner_.write_vectored(bufs);
  }
  bool is_write_vectored() const { return true; }
  io::Result<Unit> flush() const { return Ok(); }

  i32 as_raw_fd() const { return inner_.as_raw_fd(); }
  i32 into_raw_fd() { return inner_.into_raw_fd(); }
  static UnixStream from_raw_fd(i32 fd) { return UnixStream(Socket::from_raw_fd(fd)); }

  // UnixStream { fd, local, peer }, the addresses only when they can be had.
  TARN_EXPORT core::fmt::Result fmt_debug(core::fmt::Formatter& f) const;

 private:
  friend struct sys_common::Inner;
  explicit UnixStream(Socket s) : inner_(static_cast<Socket&&>(s)) {}
  const Socket& as_inner() const { return inner_; }
  Socket inner_;
};

class UnixListener;

using Incoming = ::tarn::std::net::incoming::Incoming<UnixListener, UnixStream>;

class UnixListener {
 public:
  // Backlog 128.
  TARN_EXPORT static io::Result<UnixListener> bind(Path path);

  TARN_EXPORT io::Result<::std::pair<UnixStream, SocketAddr>> accept() const;
  TARN_EXPORT io::Result<UnixListener> try_clone() const;
  TARN_EXPORT io::Result<SocketAddr> local_addr() const;
  io::Result<Unit> set_nonblocking(bool on) const { return inner_.set_nonblocking(on); }
  io::Result<Option<io::Error>> take_error() const { return inner_.take_error(); }
  Incoming incoming() const { return Incoming(*this); }
  // `for (auto s : listener)` is `incoming()`: it ends only by `break`.
  inline core::iter::Cursor<Incoming> begin() const;
  core::iter::End end() const { return {}; }

  i32 as_raw_fd() const { return inner_.as_raw_fd(); }
  i32 into_raw_fd() { return inner_.into_raw_fd(); }
  static UnixListener from_raw_fd(i32 fd) { return UnixListener(Socket::from_raw_fd(fd)); }

  TARN_EXPORT core::fmt::Result fmt_debug(core::fmt::Formatter& f) const;

 private:
  friend struct sys_common::Inner;
  explicit UnixListener(Socket s) : inner_(static_cast<Socket&&>(s)) {}
  const Socket& as_inner() const { return inner_; }
  Socket inner_;
};

core::iter::Cursor<Incoming> UnixListener::begin() const { return incoming().begin(); }

class UnixDatagram {
 public:
  TARN_EXPORT static io::Result<UnixDatagram> bind(Path path);
  TARN_EXPORT static io::Result<UnixDatagram> unbound();
  TARN_EXPORT static io::Result<::std::pair<UnixDatagram, UnixDatagram>> pair();

  // One attempt; an EINTR is reported, not retried.
  TARN_EXPORT io::Result<Unit> connect(Path path) const;
  // (bytes, sender); a sender without a name is unnamed.
  io::Result<::std::pair<usize, SocketAddr>> recv_from(Slice<u8> buf) const {
    return recv_from_flags(buf, 0);
  }
  TARN_EXPORT io::Result<::std::pair<usize, SocketAddr>> peek_from(Slice<u8> buf) const;
  TARN_EXPORT io::Result<::std::pair<usize, SocketAddr>> recv_from_flags(Slice<u8> buf, int flags) const;
  io::Result<usize> recv(Slice<u8> buf) const { return inner_.read(buf); }
  TARN_EXPORT io::Result<usize> send_to(Bytes data, Path path) const;
  io::Result<usize> send(Bytes data) const { return inner_.write(data); }

  TARN_EXPORT io::Result<UnixDatagram> try_clone() const;
  TARN_EXPORT io::Result<SocketAddr> local_addr() const;
  TARN_EXPORT io::Result<SocketAddr> peer_addr() const;
  TARN_EXPORT io::Result<Unit> set_read_timeout(Option<Duration> d) const;
  TARN_EXPORT io::Result<Unit> set_write_timeout(Option<Duration> d) const;
  TARN_EXPORT io::Result<Option<Duration>> read_timeout() const;
  TARN_EXPORT io::Result<Option<Duration>> write_timeout() const;
  io::Result<Unit> set_nonblocking(bool on) const { return inner_.set_nonblocking(on); }
  io::Result<Option<io::Error>> take_error() const { return inner_.take_error(); }
  io::Result<Unit> shutdown(Shutdown how) const { return inner_.shutdown(how); }
  io::Result<usize> peek(Slice<u8> buf) const { return inner_.peek(buf); }

  i32 as_raw_fd() const { return inner_.as_raw_fd(); }
  i32 into_raw_fd() { return inner_.into_raw_fd(); }
  static UnixDatagram from_raw_fd(i32 fd) { return UnixDatagram(Socket::from_raw_fd(fd)); }

  TARN_EXPORT core::fmt::Result fmt_debug(core::fmt::Formatter& f) const;

 private:
  friend struct sys_common::Inner;
  explicit UnixDatagram(Socket s) : inner_(static_cast<Socket&&>(s)) {}
  const Socket& as_inner() const { return inner_; }
  Socket inner_;
};

}  // namespace tarn::std::sys::unix_::ext::net
