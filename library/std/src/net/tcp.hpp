// TCP: `TcpStream` (a connected byte stream), `TcpListener` (accepts
// streams) and `Incoming`, the endless sequence of accepted streams.
//
// The entry points taking any `ToSocketAddrs` value try each resolved address
// in order and return the last error; "could not resolve to any addresses"
// when there was none. All operations are const: the kernel serializes
// concurrent calls on one socket.
#pragma once

#include <utility>

#include "tarn/std/io/mod.hpp"
#include "tarn/std/net/addr.hpp"
#include "tarn/std/net/incoming.hpp"
#include "tarn/std/net/shutdown.hpp"
#include "tarn/std/sys_common/inner.hpp"
#include "tarn/std/sys_common/net.hpp"

namespace tarn::std::net::tcp {

using addr::IsToSocketAddrs;
using addr::SocketAddr;
using core::time::Duration;

/// A connected TCP byte stream; dropping it closes the connection. All
/// operations work through a const reference (the kernel serializes calls on
/// one socket), the provided ones of `io::Read` and `io::Write` too
/// (`read_to_end`, `read_to_string`, `read_exact`, `write_all`, `write_fmt`,
/// `tarn::write(stream, ...)`), so one stream can be read and written from two
/// places without `try_clone`: `BufReader<const TcpStream&>` and
/// `BufWriter<const TcpStream&>` share it. The descriptor is close-on-exec.
/// @snippet net.cpp tcp
class TcpStream : public io::Read<TcpStream>, public io::Write<TcpStream> {
 public:

  /// Connects to `addr` (a `SocketAddr`, "host:port" text, an (ip, port) pair,
  /// ...), trying each resolved address in order. Errors: the last address's
  /// error (`ConnectionRefused`, `TimedOut`, ...), or `InvalidInput` "could not
  /// resolve to any addresses" when the name gave none.
  template <IsToSocketAddrs A>
  static io::Result<TcpStream> connect(const A& addr) {
    // The callback takes a Result rather than a plain address, so a failed lookup travels the same
    // path as a failed connection attempt.
    return addr::detail::each_addr(addr, [](io::Result<SocketAddr> a) -> io::Result<TcpStream> {
      // TARN_TRY leaves only the lambda on an error, which hands that error back to each_addr
      // instead of ending connect() directly.
      Inner s = TARN_TRY(Inner::connect(static_cast<io::Result<SocketAddr>&&>(a)));
      return Ok(TcpStream(static_cast<Inner&&>(s)));
    });
  }
  /// Connects to `host` (a name or an address text) at `port`.
  template <class H>
  static io::Result<TcpStream> connect(const H& host, u16 port) {
    return connect(addr::detail::host_port(host, port));
  }
  /// Connects to one address, giving up after `timeout` (`TimedOut`
  /// "connection timed out"); a zero timeout is the `InvalidInput` error
  /// "cannot set a 0 duration timeout" unless the connect completes at once.
  static io::Result<TcpStream> connect_timeout(const SocketAddr& addr, Duration timeout) {
    // No each_addr here, so an error leaves connect_timeout itself at once.
    Inner s = TARN_TRY(Inner::connect_timeout(addr, timeout));
    return Ok(TcpStream(static_cast<Inner&&>(s)));
  }

  /// The address of the other end.
  io::Result<SocketAddr> peer_addr() const { return inner_.peer_addr(); }
  /// The address of this end.
  io::Result<SocketAddr> local_addr() const { return inner_.socket_addr(); }
  /// Closes the reading half, the writing half (the peer then reads the end of
  /// the stream) or both.
  io::Result<Unit> shutdown(Shutdown how) const { return inner_.shutdown(how); }
  /// A second handle of the same connection (a new close-on-exec descriptor).
  io::Result<TcpStream> try_clone() const {
    // A failed duplicate() is returned as the error, and this stream keeps its own Inner either
    // way.
    Inner s = TARN_TRY(inner_.duplicate());
    return Ok(TcpStream(static_cast<Inner&&>(s)));
  }
  /// How long a read may block; `None` for ever. A read that times out fails
  /// with `WouldBlock`. A zero duration is the `InvalidInput` error "cannot
  /// set a 0 duration timeout".
  io::Result<Unit> set_read_timeout(Option<Duration> d) const { return inner_.set_read_timeout(d); }
  /// How long a write may block; `None` for ever.
  io::Result<Unit> set_write_timeout(Option<Duration> d) const { return inner_.set_write_timeout(d); }
  /// The read timeout, `None` when there is none.
  io::Result<Option<Duration>> read_timeout() const { return inner_.read_timeout(); }
  /// The write timeout, `None` when there is none.
  io::Result<Option<Duration>> write_timeout() const { return inner_.write_timeout(); }
  /// Reads without taking the bytes from the stream.
  io::Result<usize> peek(Slice<u8> buf) const { return inner_.peek(buf); }
  /// Turns Nagle's algorithm off (`TCP_NODELAY`) when `on`.
  io::Result<Unit> set_nodelay(bool on) const { return inner_.set_nodelay(on); }
  /// Whether `TCP_NODELAY` is set.
  io::Result<bool> nodelay() const { return inner_.nodelay(); }
  /// The IP time-to-live of outgoing packets.
  io::Result<Unit> set_ttl(u32 ttl) const { return inner_.set_ttl(ttl); }
  /// The IP time-to-live.
  io::Result<u32> ttl() const { return inner_.ttl(); }
  /// The pending socket error (`SO_ERROR`), clearing it.
  io::Result<Option<io::Error>> take_error() const { return inner_.take_error(); }
  /// In non-blocking mode a read or write that would wait fails with
  /// `WouldBlock`.
  io::Result<Unit> set_nonblocking(bool on) const { return inner_.set_nonblocking(on); }

  /// Reads what has arrived, waiting for at least one byte; 0 when the peer has
  /// closed its writing half.
  io::Result<usize> read(Slice<u8> buf) const { return inner_.read(buf); }
  /// Reads into several buffers.
  io::Result<usize> read_vectored(Slice<io::IoSliceMut> bufs) const { return inner_.read_vectored(bufs); }
  /// Buffers need no zeroing.
  io::Initializer initializer() const { return io::Initializer::nop(); }
  /// Writes some of `data`; `write_all` writes everything. `BrokenPipe` or
  /// `ConnectionReset` once the peer is gone.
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
  i32 as_raw_fd() const { return inner_.socket().as_raw_fd(); }
  /// Gives up the descriptor; the caller closes it.
  i32 into_raw_fd() { return inner_.into_socket().into_raw_fd(); }
  /// Takes ownership of a connected socket descriptor.
  static TcpStream from_raw_fd(i32 fd) { return TcpStream(Inner(sys::unix_::net::Socket::from_raw_fd(fd))); }
  core::fmt::Result fmt_debug(core::fmt::Formatter& f) const { return inner_.fmt_debug(f); }

 private:
  friend struct sys_common::Inner;
  using Inner = sys_common::net::TcpStream;
  explicit TcpStream(Inner i) : inner_(static_cast<Inner&&>(i)) {}
  const Inner& as_inner() const { return inner_; }
  Inner inner_;
};

// Declared early because the Incoming alias below names the listener before its definition, while
// the listener's incoming() returns that alias.
class TcpListener;

/// The endless sequence of accepted streams of `TcpListener::incoming`.
using Incoming = incoming::Incoming<TcpListener, TcpStream>;

/// A TCP socket listening for connections. All operations work through a const
/// reference.
class TcpListener {
 public:

  /// Binds to `addr` and listens (backlog 128), trying each resolved address in
  /// order; port 0 picks a free port (see `local_addr`). Errors: `AddrInUse`,
  /// `PermissionDenied` for a privileged port, `AddrNotAvailable`, or
  /// "could not resolve to any addresses".
  template <IsToSocketAddrs A>
  static io::Result<TcpListener> bind(const A& addr) {
    return addr::detail::each_addr(addr, [](io::Result<SocketAddr> a) -> io::Result<TcpListener> {
      Inner s = TARN_TRY(Inner::bind(static_cast<io::Result<SocketAddr>&&>(a)));
      return Ok(TcpListener(static_cast<Inner&&>(s)));
    });
  }
  /// Binds to `host` (a name or an address text) at `port`.
  template <class H>
  static io::Result<TcpListener> bind(const H& host, u16 port) {
    return bind(addr::detail::host_port(host, port));
  }

  /// The address it listens on, with the port chosen for port 0.
  io::Result<SocketAddr> local_addr() const { return inner_.socket_addr(); }
  /// A second handle of the same listening socket.
  io::Result<TcpListener> try_clone() const {
    Inner s = TARN_TRY(inner_.duplicate());
    return Ok(TcpListener(static_cast<Inner&&>(s)));
  }
  /// Waits for a connection; the stream and the peer's address.
  io::Result<::std::pair<TcpStream, SocketAddr>> accept() const {
    auto r = TARN_TRY(inner_.accept());
    return Ok(::std::pair<TcpStream, SocketAddr>(sys_common::Inner::from_inner<TcpStream>(static_cast<sys_common::net::TcpStream&&>(r.first)), r.second));
  }
  /// `for (auto s : listener.incoming())` accepts until the caller breaks out;
  /// each item is an `io::Result<TcpStream>`.
  Incoming incoming() const { return Incoming(*this); }
  /// The IP time-to-live of accepted connections' packets.
  io::Result<Unit> set_ttl(u32 ttl) const { return inner_.set_ttl(ttl); }
  /// The IP time-to-live.
  io::Result<u32> ttl() const { return inner_.ttl(); }
  /// For an IPv6 socket: refuse IPv4 connections when `on`.
  io::Result<Unit> set_only_v6(bool on) const { return inner_.set_only_v6(on); }
  /// Whether `IPV6_V6ONLY` is set.
  io::Result<bool> only_v6() const { return inner_.only_v6(); }
  /// The pending socket error, clearing it.
  io::Result<Option<io::Error>> take_error() const { return inner_.take_error(); }
  /// In non-blocking mode `accept` fails with `WouldBlock` instead of waiting.
  io::Result<Unit> set_nonblocking(bool on) const { return inner_.set_nonblocking(on); }

  /// The descriptor, still owned here.
  i32 as_raw_fd() const { return inner_.socket().as_raw_fd(); }
  /// Gives up the descriptor; the caller closes it.
  i32 into_raw_fd() { return inner_.into_socket().into_raw_fd(); }
  /// Takes ownership of a listening socket descriptor.
  static TcpListener from_raw_fd(i32 fd) {
    return TcpListener(Inner(sys::unix_::net::Socket::from_raw_fd(fd)));
  }
  core::fmt::Result fmt_debug(core::fmt::Formatter& f) const { return inner_.fmt_debug(f); }

 private:
  friend struct sys_common::Inner;
  using Inner = sys_common::net::TcpListener;
  explicit TcpListener(Inner i) : inner_(static_cast<Inner&&>(i)) {}
  const Inner& as_inner() const { return inner_; }
  Inner inner_;
};

}  // namespace tarn::std::net::tcp
