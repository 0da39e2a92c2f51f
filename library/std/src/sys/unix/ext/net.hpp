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

/// @private
// Offset of `sun_path` in the record.
inline constexpr u32 SUN_PATH_OFFSET = 2;

/// @private
struct RawUnixAddr {
  sockaddr_un addr;
  u32 len;
};

/// @private
// The kernel form of a path: family, the bytes, a NUL. An empty path is the
// family alone (length 2). A 0 byte anywhere is "paths may not contain
// interior null bytes"; 108 bytes or more "path must be shorter than SUN_LEN".
TARN_EXPORT io::Result<RawUnixAddr> sockaddr_un_from(Path path);

/// @private
// Printed as the quoted bytes with ASCII escapes.
struct AsciiEscaped {
  Bytes bytes;
  TARN_EXPORT core::fmt::Result fmt_display(core::fmt::Formatter& f) const;
};

/// The address of a Unix-domain socket: a file-system path, an abstract
/// name (only as the kernel reports one: a path cannot make one), or none
/// (an unnamed socket, such as either end of `UnixStream::pair` or the
/// client end of a connection). `{:?}` shows "(unnamed)", "\"name\"
/// (abstract)" or the quoted path followed by " (pathname)".
/// Written `tarn::os::unix::SocketAddr`.
/// @snippet unix.cpp addr
class SocketAddr {
 public:
  /// Which of the three forms an address has: `Unnamed`, `Pathname` or
  /// `Abstract` (a name whose first byte is 0).
  enum class AddressKind : u8 { Unnamed, Pathname, Abstract };

  /// An address from a kernel record and its length (as `getsockname`
  /// gives them); length 0 is an unnamed address. A shorter length than the
  /// family field, or a family other than `AF_UNIX`, is the `InvalidInput`
  /// error "file descriptor did not correspond to a Unix socket".
  TARN_EXPORT static io::Result<SocketAddr> from_parts(const sockaddr_un& addr, u32 len);

  /// The form of the address.
  AddressKind kind() const {
    if (len_ == SUN_PATH_OFFSET) return AddressKind::Unnamed;
    if (addr_.sun_path[0] == 0) return AddressKind::Abstract;
    return AddressKind::Pathname;
  }
  /// The address has no name.
  bool is_unnamed() const { return kind() == AddressKind::Unnamed; }
  /// The path of a path address, without the terminating NUL; none for the
  /// other forms.
  Option<Path> as_pathname() const {
    if (kind() != AddressKind::Pathname) return None;
    return Some(Path::from_bytes(Bytes(reinterpret_cast<const u8*>(addr_.sun_path), len_ - SUN_PATH_OFFSET - 1)));
  }
  /// The length the kernel gave, counting the two family bytes and the
  /// terminator of a path: 111 for a path of the full 108 bytes, one more
  /// than the record.
  u32 len() const { return len_; }
  /// The C record.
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

/// A connected Unix-domain byte stream; dropping it closes the
/// connection. Every operation works through a const reference and is one
/// system call; writes pass `MSG_NOSIGNAL`, so a peer that has gone is a
/// `BrokenPipe` error rather than a signal. The descriptor is
/// close-on-exec.
/// Written `tarn::os::unix::UnixStream`.
/// @snippet unix.cpp stream
class UnixStream : public io::Read<UnixStream>, public io::Write<UnixStream> {
 public:
  /// Connects to the socket bound at `path`: one attempt, an `EINTR` is
  /// reported, not retried. Errors: `NotFound` when nothing is bound there,
  /// `ConnectionRefused` when nobody listens, `PermissionDenied`; a path
  /// holding a NUL is the `InvalidInput` error "paths may not contain
  /// interior null bytes", one of 108 bytes or more "path must be shorter
  /// than SUN_LEN".
  TARN_EXPORT static io::Result<UnixStream> connect(Path path);
  /// Two streams connected to each other (`socketpair`), both unnamed.
  TARN_EXPORT static io::Result<::std::pair<UnixStream, UnixStream>> pair();

  /// A second handle of the same connection (a new close-on-exec descriptor).
  TARN_EXPORT io::Result<UnixStream> try_clone() const;
  /// The address of this end; unnamed unless it was bound.
  TARN_EXPORT io::Result<SocketAddr> local_addr() const;
  /// The address of the other end.
  TARN_EXPORT io::Result<SocketAddr> peer_addr() const;
  /// The user, group and process of the other end as the kernel recorded
  /// them when the connection was made (`SO_PEERCRED`).
  io::Result<UCred> peer_cred() const { return ucred::impl_linux::peer_cred(*this); }
  /// How long a read may block; `None` for ever. A read that times out fails
  /// with `WouldBlock`. A zero duration is the `InvalidInput` error "cannot
  /// set a 0 duration timeout".
  TARN_EXPORT io::Result<Unit> set_read_timeout(Option<Duration> d) const;
  /// How long a write may block; `None` for ever. A zero duration is the
  /// `InvalidInput` error "cannot set a 0 duration timeout".
  TARN_EXPORT io::Result<Unit> set_write_timeout(Option<Duration> d) const;
  /// The read timeout, `None` when there is none.
  TARN_EXPORT io::Result<Option<Duration>> read_timeout() const;
  /// The write timeout, `None` when there is none.
  TARN_EXPORT io::Result<Option<Duration>> write_timeout() const;
  /// In non-blocking mode a read or write that would wait fails with
  /// `WouldBlock`.
  io::Result<Unit> set_nonblocking(bool on) const { return inner_.set_nonblocking(on); }
  /// The pending socket error (`SO_ERROR`), clearing it.
  io::Result<Option<io::Error>> take_error() const { return inner_.take_error(); }
  /// Closes the reading half, the writing half (the peer then reads the end
  /// of the stream) or both.
  io::Result<Unit> shutdown(Shutdown how) const { return inner_.shutdown(how); }
  /// Reads without taking the bytes from the stream.
  io::Result<usize> peek(Slice<u8> buf) const { return inner_.peek(buf); }

  /// Reads what has arrived, waiting for at least one byte; 0 when the peer
  /// has closed its writing half.
  io::Result<usize> read(Slice<u8> buf) const { return inner_.read(buf); }
  /// Reads into several buffers with one call.
  io::Result<usize> read_vectored(Slice<io::IoSliceMut> bufs) const { return inner_.read_vectored(bufs); }
  /// Buffers need no zeroing.
  io::Initializer initializer() const { return io::Initializer::nop(); }
  /// Writes some of `data`; `write_all` writes everything. `BrokenPipe` once
  /// the peer is gone.
  io::Result<usize> write(Bytes data) const { return inner_.write(data); }
  /// Writes several buffers with one call.
  io::Result<usize> write_vectored(Slice<const io::IoSlice> bufs) const {
    return inner_.write_vectored(bufs);
  }
  /// True.
  bool is_write_vectored() const { return true; }
  /// Nothing is buffered here: `Ok`.
  io::Result<Unit> flush() const { return Ok(); }

  /// The descriptor, still owned here.
  i32 as_raw_fd() const { return inner_.as_raw_fd(); }
  /// Gives up the descriptor; the caller closes it.
  i32 into_raw_fd() { return inner_.into_raw_fd(); }
  /// Takes ownership of a connected Unix stream socket descriptor.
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

/// The endless sequence of accepted streams of `UnixListener::incoming`.
using Incoming = ::tarn::std::net::incoming::Incoming<UnixListener, UnixStream>;

/// A Unix-domain socket listening for connections at a path. Every
/// operation works through a const reference. Dropping it closes the
/// socket but leaves the socket file: remove it with `fs::remove_file`
/// before binding the path again.
/// Written `tarn::os::unix::UnixListener`.
/// @snippet unix.cpp stream
class UnixListener {
 public:
  /// Creates the socket file at `path` and listens (backlog 128). Errors:
  /// `AddrInUse` when the path exists (a file of a listener gone too),
  /// `NotFound` or `PermissionDenied` for its directory; the path errors of
  /// `UnixStream::connect`.
  TARN_EXPORT static io::Result<UnixListener> bind(Path path);

  /// Waits for a connection; the stream and the peer's address (usually
  /// unnamed).
  TARN_EXPORT io::Result<::std::pair<UnixStream, SocketAddr>> accept() const;
  /// A second handle of the same listening socket.
  TARN_EXPORT io::Result<UnixListener> try_clone() const;
  /// The path it listens on.
  TARN_EXPORT io::Result<SocketAddr> local_addr() const;
  /// In non-blocking mode `accept` fails with `WouldBlock` when no connection
  /// waits.
  io::Result<Unit> set_nonblocking(bool on) const { return inner_.set_nonblocking(on); }
  /// The pending socket error, clearing it.
  io::Result<Option<io::Error>> take_error() const { return inner_.take_error(); }
  /// `for (auto s : listener.incoming())` accepts until the caller breaks
  /// out; each item is an `io::Result<UnixStream>`.
  Incoming incoming() const { return Incoming(*this); }
  /// `for (auto s : listener)` is `incoming()`: it ends only by `break`.
  inline core::iter::Cursor<Incoming> begin() const;
  /// The end marker of the range-for form.
  core::iter::End end() const { return {}; }

  /// The descriptor, still owned here.
  i32 as_raw_fd() const { return inner_.as_raw_fd(); }
  /// Gives up the descriptor; the caller closes it.
  i32 into_raw_fd() { return inner_.into_raw_fd(); }
  /// Takes ownership of a listening Unix socket descriptor.
  static UnixListener from_raw_fd(i32 fd) { return UnixListener(Socket::from_raw_fd(fd)); }

  TARN_EXPORT core::fmt::Result fmt_debug(core::fmt::Formatter& f) const;

 private:
  friend struct sys_common::Inner;
  explicit UnixListener(Socket s) : inner_(static_cast<Socket&&>(s)) {}
  const Socket& as_inner() const { return inner_; }
  Socket inner_;
};

core::iter::Cursor<Incoming> UnixListener::begin() const { return incoming().begin(); }

/// A Unix-domain datagram socket: each send is one message, kept whole.
/// Every operation works through a const reference and is one system
/// call. A bound socket leaves its file behind when dropped.
/// Written `tarn::os::unix::UnixDatagram`.
/// @snippet unix.cpp datagram
class UnixDatagram {
 public:
  /// A socket bound to a new socket file at `path`; the errors of
  /// `UnixListener::bind`.
  TARN_EXPORT static io::Result<UnixDatagram> bind(Path path);
  /// A socket without an address, for sending (`send_to`, or `send` after
  /// `connect`): receivers see an unnamed sender and cannot reply.
  TARN_EXPORT static io::Result<UnixDatagram> unbound();
  /// Two unnamed sockets connected to each other.
  TARN_EXPORT static io::Result<::std::pair<UnixDatagram, UnixDatagram>> pair();

  /// Sets the default peer for `send` and `recv` to the socket bound at
  /// `path`: one attempt, an `EINTR` is reported, not retried. The path
  /// errors of `UnixStream::connect`.
  TARN_EXPORT io::Result<Unit> connect(Path path) const;
  /// Waits for one message; (its length, its sender). A sender without a
  /// name gives an unnamed address; a message longer than `buf` is cut.
  io::Result<::std::pair<usize, SocketAddr>> recv_from(Slice<u8> buf) const {
    return recv_from_flags(buf, 0);
  }
  /// `recv_from` that leaves the message queued.
  TARN_EXPORT io::Result<::std::pair<usize, SocketAddr>> peek_from(Slice<u8> buf) const;
  /// `recv_from` with `recvfrom` flags (`MSG_PEEK`, `MSG_DONTWAIT`, ...).
  TARN_EXPORT io::Result<::std::pair<usize, SocketAddr>> recv_from_flags(Slice<u8> buf, int flags) const;
  /// Waits for one message from anyone (after `connect`: from the peer).
  io::Result<usize> recv(Slice<u8> buf) const { return inner_.read(buf); }
  /// Sends `data` as one message to the socket bound at `path`; the path
  /// errors of `UnixStream::connect`, `NotFound`, `ConnectionRefused`.
  TARN_EXPORT io::Result<usize> send_to(Bytes data, Path path) const;
  /// Sends `data` as one message to the connected peer.
  io::Result<usize> send(Bytes data) const { return inner_.write(data); }

  /// A second handle of the same socket.
  TARN_EXPORT io::Result<UnixDatagram> try_clone() const;
  /// The address it is bound to; unnamed when it is not.
  TARN_EXPORT io::Result<SocketAddr> local_addr() const;
  /// The connected peer's address; `NotConnected` without one.
  TARN_EXPORT io::Result<SocketAddr> peer_addr() const;
  /// How long a receive may block; `None` for ever. A zero duration is the
  /// `InvalidInput` error "cannot set a 0 duration timeout".
  TARN_EXPORT io::Result<Unit> set_read_timeout(Option<Duration> d) const;
  /// How long a send may block; `None` for ever. A zero duration is the
  /// `InvalidInput` error "cannot set a 0 duration timeout".
  TARN_EXPORT io::Result<Unit> set_write_timeout(Option<Duration> d) const;
  /// The receive timeout, `None` when there is none.
  TARN_EXPORT io::Result<Option<Duration>> read_timeout() const;
  /// The send timeout, `None` when there is none.
  TARN_EXPORT io::Result<Option<Duration>> write_timeout() const;
  /// In non-blocking mode a receive or send that would wait fails with
  /// `WouldBlock`.
  io::Result<Unit> set_nonblocking(bool on) const { return inner_.set_nonblocking(on); }
  /// The pending socket error, clearing it.
  io::Result<Option<io::Error>> take_error() const { return inner_.take_error(); }
  /// Stops receiving, sending or both.
  io::Result<Unit> shutdown(Shutdown how) const { return inner_.shutdown(how); }
  /// `recv` that leaves the message queued.
  io::Result<usize> peek(Slice<u8> buf) const { return inner_.peek(buf); }

  /// The descriptor, still owned here.
  i32 as_raw_fd() const { return inner_.as_raw_fd(); }
  /// Gives up the descriptor; the caller closes it.
  i32 into_raw_fd() { return inner_.into_raw_fd(); }
  /// Takes ownership of a Unix datagram socket descriptor.
  static UnixDatagram from_raw_fd(i32 fd) { return UnixDatagram(Socket::from_raw_fd(fd)); }

  TARN_EXPORT core::fmt::Result fmt_debug(core::fmt::Formatter& f) const;

 private:
  friend struct sys_common::Inner;
  explicit UnixDatagram(Socket s) : inner_(static_cast<Socket&&>(s)) {}
  const Socket& as_inner() const { return inner_; }
  Socket inner_;
};

}  // namespace tarn::std::sys::unix_::ext::net
