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
#include "tarn/std/sys_common/net.hpp"

namespace tarn::std::net::tcp {

using addr::IsToSocketAddrs;
using addr::SocketAddr;
using core::time::Duration;

class TcpStream : public io::Read<TcpStream>, public io::Write<TcpStream> {
 public:
  using Inner = sys_common::net::TcpStream;
  explicit TcpStream(Inner i) : inner_(static_cast<Inner&&>(i)) {}

  template <IsToSocketAddrs A>
  static io::Result<TcpStream> connect(const A& addr) {
    return addr::detail::each_addr(addr, [](io::Result<SocketAddr> a) -> io::Result<TcpStream> {
      Inner s = TARN_TRY(Inner::connect(static_cast<io::Result<SocketAddr>&&>(a)));
      return Ok(TcpStream(static_cast<Inner&&>(s)));
    });
  }
  template <class H>
  static io::Result<TcpStream> connect(const H& host, u16 port) {
    return connect(addr::detail::host_port(host, port));
  }
  // One address, one attempt; a zero timeout is refused unless the connect
  // completes at once.
  static io::Result<TcpStream> connect_timeout(const SocketAddr& addr, Duration timeout) {
    Inner s = TARN_TRY(Inner::connect_timeout(addr, timeout));
    return Ok(TcpStream(static_cast<Inner&&>(s)));
  }

  io::Result<SocketAddr> peer_addr() const { return inner_.peer_addr(); }
  io::Result<SocketAddr> local_addr() const { return inner_.socket_addr(); }
  io::Result<Unit> shutdown(Shutdown how) const { return inner_.shutdown(how); }
  io::Result<TcpStream> try_clone() const {
    Inner s = TARN_TRY(inner_.duplicate());
    return Ok(TcpStream(static_cast<Inner&&>(s)));
  }
  io::Result<Unit> set_read_timeout(Option<Duration> d) const { return inner_.set_read_timeout(d); }
  io::Result<Unit> set_write_timeout(Option<Duration> d) const { return inner_.set_write_timeout(d); }
  io::Result<Option<Duration>> read_timeout() const { return inner_.read_timeout(); }
  io::Result<Option<Duration>> write_timeout() const { return inner_.write_timeout(); }
  io::Result<usize> peek(Slice<u8> buf) const { return inner_.peek(buf); }
  io::Result<Unit> set_nodelay(bool on) const { return inner_.set_nodelay(on); }
  io::Result<bool> nodelay() const { return inner_.nodelay(); }
  io::Result<Unit> set_ttl(u32 ttl) const { return inner_.set_ttl(ttl); }
  io::Result<u32> ttl() const { return inner_.ttl(); }
  io::Result<Option<io::Error>> take_error() const { return inner_.take_error(); }
  io::Result<Unit> set_nonblocking(bool on) const { return inner_.set_nonblocking(on); }

  io::Result<usize> read(Slice<u8> buf) const { return inner_.read(buf); }
  io::Result<usize> read_vectored(Slice<io::IoSliceMut> bufs) const { return inner_.read_vectored(bufs); }
  io::Initializer initializer() const { return io::Initializer::nop(); }
  io::Result<usize> write(Bytes data) const { return inner_.write(data); }
  io::Result<usize> write_vectored(Slice<const io::IoSlice> bufs) const {
    return inner_.write_vectored(bufs);
  }
  bool is_write_vectored() const { return true; }
  io::Result<Unit> flush() const { return Ok(); }

  i32 as_raw_fd() const { return inner_.socket().as_raw_fd(); }
  i32 into_raw_fd() { return inner_.into_socket().into_raw_fd(); }
  static TcpStream from_raw_fd(i32 fd) { return TcpStream(Inner(sys::unix_::net::Socket::from_raw_fd(fd))); }
  const Inner& as_inner() const { return inner_; }

  core::fmt::Result fmt_debug(core::fmt::Formatter& f) const { return inner_.fmt_debug(f); }

 private:
  Inner inner_;
};

class TcpListener;

using Incoming = incoming::Incoming<TcpListener, TcpStream>;

class TcpListener {
 public:
  using Inner = sys_common::net::TcpListener;
  explicit TcpListener(Inner i) : inner_(static_cast<Inner&&>(i)) {}

  template <IsToSocketAddrs A>
  static io::Result<TcpListener> bind(const A& addr) {
    return addr::detail::each_addr(addr, [](io::Result<SocketAddr> a) -> io::Result<TcpListener> {
      Inner s = TARN_TRY(Inner::bind(static_cast<io::Result<SocketAddr>&&>(a)));
      return Ok(TcpListener(static_cast<Inner&&>(s)));
    });
  }
  template <class H>
  static io::Result<TcpListener> bind(const H& host, u16 port) {
    return bind(addr::detail::host_port(host, port));
  }

  io::Result<SocketAddr> local_addr() const { return inner_.socket_addr(); }
  io::Result<TcpListener> try_clone() const {
    Inner s = TARN_TRY(inner_.duplicate());
    return Ok(TcpListener(static_cast<Inner&&>(s)));
  }
  io::Result<::std::pair<TcpStream, SocketAddr>> accept() const {
    auto r = TARN_TRY(inner_.accept());
    return Ok(::std::pair<TcpStream, SocketAddr>(TcpStream(static_cast<TcpStream::Inner&&>(r.first)), r.second));
  }
  Incoming incoming() const { return Incoming(*this); }
  io::Result<Unit> set_ttl(u32 ttl) const { return inner_.set_ttl(ttl); }
  io::Result<u32> ttl() const { return inner_.ttl(); }
  io::Result<Unit> set_only_v6(bool on) const { return inner_.set_only_v6(on); }
  io::Result<bool> only_v6() const { return inner_.only_v6(); }
  io::Result<Option<io::Error>> take_error() const { return inner_.take_error(); }
  io::Result<Unit> set_nonblocking(bool on) const { return inner_.set_nonblocking(on); }

  i32 as_raw_fd() const { return inner_.socket().as_raw_fd(); }
  i32 into_raw_fd() { return inner_.into_socket().into_raw_fd(); }
  static TcpListener from_raw_fd(i32 fd) {
    return TcpListener(Inner(sys::unix_::net::Socket::from_raw_fd(fd)));
  }
  const Inner& as_inner() const { return inner_; }

  core::fmt::Result fmt_debug(core::fmt::Formatter& f) const { return inner_.fmt_debug(f); }

 private:
  Inner inner_;
};

}  // namespace tarn::std::net::tcp
