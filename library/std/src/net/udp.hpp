// `UdpSocket`: datagrams to and from any peer, or to one connected peer.
// Entry points taking any `ToSocketAddrs` value try each resolved address in
// order and return the last error.
#pragma once

#include <utility>

#include "tarn/std/net/addr.hpp"
#include "tarn/std/sys_common/net.hpp"

namespace tarn::std::net::udp {

using addr::IsToSocketAddrs;
using addr::SocketAddr;
using core::time::Duration;
using ip::Ipv4Addr;
using ip::Ipv6Addr;

class UdpSocket {
 public:
  using Inner = sys_common::net::UdpSocket;
  explicit UdpSocket(Inner i) : inner_(static_cast<Inner&&>(i)) {}

  template <IsToSocketAddrs A>
  static io::Result<UdpSocket> bind(const A& addr) {
    return addr::detail::each_addr(addr, [](io::Result<SocketAddr> a) -> io::Result<UdpSocket> {
      Inner s = TARN_TRY(Inner::bind(static_cast<io::Result<SocketAddr>&&>(a)));
      return Ok(UdpSocket(static_cast<Inner&&>(s)));
    });
  }
  template <class H>
  static io::Result<UdpSocket> bind(const H& host, u16 port) {
    return bind(addr::detail::host_port(host, port));
  }

  // (bytes received, sender)
  io::Result<::std::pair<usize, SocketAddr>> recv_from(Slice<u8> buf) const { return inner_.recv_from(buf); }
  io::Result<::std::pair<usize, SocketAddr>> peek_from(Slice<u8> buf) const { return inner_.peek_from(buf); }
  template <IsToSocketAddrs A>
  io::Result<usize> send_to(Bytes data, const A& addr) const {
    return addr::detail::each_addr(addr, [&](io::Result<SocketAddr> a) -> io::Result<usize> {
      SocketAddr dst = TARN_TRY(static_cast<io::Result<SocketAddr>&&>(a));
      return inner_.send_to(data, dst);
    });
  }
  template <IsToSocketAddrs A>
  io::Result<Unit> connect(const A& addr) const {
    return addr::detail::each_addr(addr, [&](io::Result<SocketAddr> a) {
      return inner_.connect(static_cast<io::Result<SocketAddr>&&>(a));
    });
  }
  io::Result<usize> send(Bytes data) const { return inner_.send(data); }
  io::Result<usize> recv(Slice<u8> buf) const { return inner_.recv(buf); }
  io::Result<usize> peek(Slice<u8> buf) const { return inner_.peek(buf); }

  io::Result<SocketAddr> peer_addr() const { return inner_.peer_addr(); }
  io::Result<SocketAddr> local_addr() const { return inner_.socket_addr(); }
  io::Result<UdpSocket> try_clone() const {
    Inner s = TARN_TRY(inner_.duplicate());
    return Ok(UdpSocket(static_cast<Inner&&>(s)));
  }
  io::Result<Unit> set_read_timeout(Option<Duration> d) const { return inner_.set_read_timeout(d); }
  io::Result<Unit> set_write_timeout(Option<Duration> d) const { return inner_.set_write_timeout(d); }
  io::Result<Option<Duration>> read_timeout() const { return inner_.read_timeout(); }
  io::Result<Option<Duration>> write_timeout() const { return inner_.write_timeout(); }
  io::Result<Unit> set_broadcast(bool on) const { return inner_.set_broadcast(on); }
  io::Result<bool> broadcast() const { return inner_.broadcast(); }
  io::Result<Unit> set_multicast_loop_v4(bool on) const { return inner_.set_multicast_loop_v4(on); }
  io::Result<bool> multicast_loop_v4() const { return inner_.multicast_loop_v4(); }
  io::Result<Unit> set_multicast_ttl_v4(u32 ttl) const { return inner_.set_multicast_ttl_v4(ttl); }
  io::Result<u32> multicast_ttl_v4() const { return inner_.multicast_ttl_v4(); }
  io::Result<Unit> set_multicast_loop_v6(bool on) const { return inner_.set_multicast_loop_v6(on); }
  io::Result<bool> multicast_loop_v6() const { return inner_.multicast_loop_v6(); }
  io::Result<Unit> join_multicast_v4(const Ipv4Addr& group, const Ipv4Addr& iface) const {
    return inner_.join_multicast_v4(group, iface);
  }
  io::Result<Unit> leave_multicast_v4(const Ipv4Addr& group, const Ipv4Addr& iface) const {
    return inner_.leave_multicast_v4(group, iface);
  }
  io::Result<Unit> join_multicast_v6(const Ipv6Addr& group, u32 iface) const {
    return inner_.join_multicast_v6(group, iface);
  }
  io::Result<Unit> leave_multicast_v6(const Ipv6Addr& group, u32 iface) const {
    return inner_.leave_multicast_v6(group, iface);
  }
  io::Result<Unit> set_ttl(u32 ttl) const { return inner_.set_ttl(ttl); }
  io::Result<u32> ttl() const { return inner_.ttl(); }
  io::Result<Option<io::Error>> take_error() const { return inner_.take_error(); }
  io::Result<Unit> set_nonblocking(bool on) const { return inner_.set_nonblocking(on); }

  i32 as_raw_fd() const { return inner_.socket().as_raw_fd(); }
  i32 into_raw_fd() { return inner_.into_socket().into_raw_fd(); }
  static UdpSocket from_raw_fd(i32 fd) { return UdpSocket(Inner(sys::unix_::net::Socket::from_raw_fd(fd))); }
  const Inner& as_inner() const { return inner_; }

  core::fmt::Result fmt_debug(core::fmt::Formatter& f) const { return inner_.fmt_debug(f); }

 private:
  Inner inner_;
};

}  // namespace tarn::std::net::udp
