// `UdpSocket`: datagrams to and from any peer, or to one connected peer.
// Entry points taking any `ToSocketAddrs` value try each resolved address in
// order and return the last error.
#pragma once

#include <utility>

#include "tarn/std/net/addr.hpp"
#include "tarn/std/sys_common/inner.hpp"
#include "tarn/std/sys_common/net.hpp"

namespace tarn::std::net::udp {

using addr::IsToSocketAddrs;
using addr::SocketAddr;
using core::time::Duration;
using ip::Ipv4Addr;
using ip::Ipv6Addr;

/// A UDP socket: datagrams to and from any peer, or, after `connect`, to one
/// peer. All operations work through a const reference. A datagram larger
/// than the buffer is cut to fit.
/// @snippet net.cpp udp
class UdpSocket {
 public:

  /// Binds to `addr`, trying each resolved address in order; port 0 picks a
  /// free port. Errors as for `TcpListener::bind`.
  template <IsToSocketAddrs A>
  static io::Result<UdpSocket> bind(const A& addr) {
    // Each attempt builds its own Inner, and the first one that binds becomes the result.
    return addr::detail::each_addr(addr, [](io::Result<SocketAddr> a) -> io::Result<UdpSocket> {
      Inner s = TARN_TRY(Inner::bind(static_cast<io::Result<SocketAddr>&&>(a)));
      return Ok(UdpSocket(static_cast<Inner&&>(s)));
    });
  }
  /// Binds to `host` at `port`.
  template <class H>
  static io::Result<UdpSocket> bind(const H& host, u16 port) {
    return bind(addr::detail::host_port(host, port));
  }

  /// Waits for a datagram; (bytes received, sender).
  io::Result<::std::pair<usize, SocketAddr>> recv_from(Slice<u8> buf) const { return inner_.recv_from(buf); }
  /// `recv_from` without taking the datagram.
  io::Result<::std::pair<usize, SocketAddr>> peek_from(Slice<u8> buf) const { return inner_.peek_from(buf); }
  /// Sends `data` as one datagram to the first address `addr` resolves to;
  /// returns the bytes sent.
  template <IsToSocketAddrs A>
  io::Result<usize> send_to(Bytes data, const A& addr) const {
    // The lambda captures `data` by reference, so each attempt offers the whole datagram again to
    // the next address.
    return addr::detail::each_addr(addr, [&](io::Result<SocketAddr> a) -> io::Result<usize> {
      // The inner send_to() takes a plain address, unlike bind and connect, so a lookup error has
      // to be unwrapped here before anything is sent.
      SocketAddr dst = TARN_TRY(static_cast<io::Result<SocketAddr>&&>(a));
      return inner_.send_to(data, dst);
    });
  }
  /// Sets the one peer for `send` and `recv`; datagrams from others are
  /// dropped.
  template <IsToSocketAddrs A>
  io::Result<Unit> connect(const A& addr) const {
    // Works on the existing socket and creates none, which is why the inner result is returned as
    // it is, without rewrapping.
    return addr::detail::each_addr(addr, [&](io::Result<SocketAddr> a) {
      return inner_.connect(static_cast<io::Result<SocketAddr>&&>(a));
    });
  }
  /// Sends to the connected peer; `NotConnected` without `connect`.
  io::Result<usize> send(Bytes data) const { return inner_.send(data); }
  /// Receives from the connected peer.
  io::Result<usize> recv(Slice<u8> buf) const { return inner_.recv(buf); }
  /// `recv` without taking the datagram.
  io::Result<usize> peek(Slice<u8> buf) const { return inner_.peek(buf); }

  /// The connected peer; `NotConnected` without `connect`.
  io::Result<SocketAddr> peer_addr() const { return inner_.peer_addr(); }
  /// The bound address, with the port chosen for port 0.
  io::Result<SocketAddr> local_addr() const { return inner_.socket_addr(); }
  /// A second handle of the same socket.
  io::Result<UdpSocket> try_clone() const {
    Inner s = TARN_TRY(inner_.duplicate());
    return Ok(UdpSocket(static_cast<Inner&&>(s)));
  }
  /// How long a receive may block (`WouldBlock` after it); `None` for ever.
  io::Result<Unit> set_read_timeout(Option<Duration> d) const { return inner_.set_read_timeout(d); }
  /// How long a send may block; `None` for ever.
  io::Result<Unit> set_write_timeout(Option<Duration> d) const { return inner_.set_write_timeout(d); }
  /// The receive timeout.
  io::Result<Option<Duration>> read_timeout() const { return inner_.read_timeout(); }
  /// The send timeout.
  io::Result<Option<Duration>> write_timeout() const { return inner_.write_timeout(); }
  /// Allows sending to broadcast addresses.
  io::Result<Unit> set_broadcast(bool on) const { return inner_.set_broadcast(on); }
  /// Whether `SO_BROADCAST` is set.
  io::Result<bool> broadcast() const { return inner_.broadcast(); }
  /// Whether own IPv4 multicast datagrams come back.
  io::Result<Unit> set_multicast_loop_v4(bool on) const { return inner_.set_multicast_loop_v4(on); }
  /// The IPv4 multicast loop setting.
  io::Result<bool> multicast_loop_v4() const { return inner_.multicast_loop_v4(); }
  /// The time-to-live of IPv4 multicast datagrams.
  io::Result<Unit> set_multicast_ttl_v4(u32 ttl) const { return inner_.set_multicast_ttl_v4(ttl); }
  /// The IPv4 multicast time-to-live.
  io::Result<u32> multicast_ttl_v4() const { return inner_.multicast_ttl_v4(); }
  /// Whether own IPv6 multicast datagrams come back.
  io::Result<Unit> set_multicast_loop_v6(bool on) const { return inner_.set_multicast_loop_v6(on); }
  /// The IPv6 multicast loop setting.
  io::Result<bool> multicast_loop_v6() const { return inner_.multicast_loop_v6(); }
  /// Joins an IPv4 multicast group on the interface with address `iface`.
  io::Result<Unit> join_multicast_v4(const Ipv4Addr& group, const Ipv4Addr& iface) const {
    return inner_.join_multicast_v4(group, iface);
  }
  /// Leaves an IPv4 multicast group.
  io::Result<Unit> leave_multicast_v4(const Ipv4Addr& group, const Ipv4Addr& iface) const {
    return inner_.leave_multicast_v4(group, iface);
  }
  /// Joins an IPv6 multicast group on interface number `iface` (0: any).
  io::Result<Unit> join_multicast_v6(const Ipv6Addr& group, u32 iface) const {
    return inner_.join_multicast_v6(group, iface);
  }
  /// Leaves an IPv6 multicast group.
  io::Result<Unit> leave_multicast_v6(const Ipv6Addr& group, u32 iface) const {
    return inner_.leave_multicast_v6(group, iface);
  }
  /// The IP time-to-live of outgoing datagrams.
  io::Result<Unit> set_ttl(u32 ttl) const { return inner_.set_ttl(ttl); }
  /// The IP time-to-live.
  io::Result<u32> ttl() const { return inner_.ttl(); }
  /// The pending socket error, clearing it.
  io::Result<Option<io::Error>> take_error() const { return inner_.take_error(); }
  /// In non-blocking mode a receive or send that would wait fails with
  /// `WouldBlock`.
  io::Result<Unit> set_nonblocking(bool on) const { return inner_.set_nonblocking(on); }

  /// The descriptor, still owned here.
  i32 as_raw_fd() const { return inner_.socket().as_raw_fd(); }
  /// Gives up the descriptor; the caller closes it.
  i32 into_raw_fd() { return inner_.into_socket().into_raw_fd(); }
  /// Takes ownership of a UDP socket descriptor.
  static UdpSocket from_raw_fd(i32 fd) { return UdpSocket(Inner(sys::unix_::net::Socket::from_raw_fd(fd))); }
  core::fmt::Result fmt_debug(core::fmt::Formatter& f) const { return inner_.fmt_debug(f); }

 private:
  friend struct sys_common::Inner;
  using Inner = sys_common::net::UdpSocket;
  explicit UdpSocket(Inner i) : inner_(static_cast<Inner&&>(i)) {}
  const Inner& as_inner() const { return inner_; }
  Inner inner_;
};

}  // namespace tarn::std::net::udp
