// Internal (the code the platforms share): programs use the public modules, not this header.
// The socket logic shared by all platforms: creating, binding, listening and
// accepting, socket options, kernel addresses to `SocketAddr`, and
// `LookupHost`, the resolver over getaddrinfo. The public types of
// std/src/net hold these.
//
// The entry points that create a socket take the result of a resolution step:
// an error there is returned unchanged and nothing is created.
#pragma once

#include <utility>

#include "tarn/core/iter.hpp"
#include "tarn/std/net/addr.hpp"
#include "tarn/std/sys/unix/net.hpp"

struct addrinfo;

namespace tarn::std::sys_common::net {

using ::tarn::core::time::Duration;
using ::tarn::std::net::addr::SocketAddr;
using ::tarn::std::net::Shutdown;
using ::tarn::std::sys::unix_::net::Socket;

// Integer-valued options go through `int`; the size the kernel reports back
// must be that of the value, anything else is a broken invariant.
TARN_EXPORT io::Result<Unit> setsockopt_raw(const Socket& s, int level, int name, const void* v,
                                            u32 len);
TARN_EXPORT io::Result<Unit> getsockopt_raw(const Socket& s, int level, int name, void* v, u32 len,
                                            const Location& loc = Location::caller());
template <class T>
io::Result<Unit> setsockopt(const Socket& s, int level, int name, T value) {
  return setsockopt_raw(s, level, name, &value, sizeof(T));
}
template <class T>
io::Result<T> getsockopt(const Socket& s, int level, int name,
                         const Location& loc = Location::caller()) {
  T value{};
  TARN_TRY(getsockopt_raw(s, level, name, &value, sizeof(T), loc));
  return Ok(value);
}

// AF_INET needs 16 bytes, AF_INET6 28 (shorter is a panic); any other family
// is the `InvalidInput` error "invalid argument".
TARN_EXPORT io::Result<SocketAddr> sockaddr_to_addr(const void* storage, usize len,
                                                    const Location& loc = Location::caller());

// The addresses getaddrinfo gave for a host; freed when dropped. Entries of
// families other than IPv4 and IPv6 are skipped.
class LookupHost : public core::iter::Iterator<LookupHost> {
 public:
  // An interior NUL in `host` is an `InvalidInput` error before any lookup.
  TARN_EXPORT static io::Result<LookupHost> from_host_port(Str host, u16 port);
  // "host:port", split at the last ':'.
  TARN_EXPORT static io::Result<LookupHost> from_str(Str text);
  LookupHost(LookupHost&& o) noexcept : head_(o.head_), next_(o.next_), port_(o.port_) {
    o.head_ = o.next_ = nullptr;
  }
  LookupHost(const LookupHost&) = delete;
  TARN_EXPORT ~LookupHost();

  u16 port() const { return port_; }
  // The port of each address is what getaddrinfo gave (0: no service).
  TARN_EXPORT Option<SocketAddr> next();

 private:
  LookupHost(addrinfo* head, u16 port) : head_(head), next_(head), port_(port) {}
  addrinfo* head_;
  addrinfo* next_;
  u16 port_;
};

class TcpStream {
 public:
  explicit TcpStream(Socket s) : inner_(static_cast<Socket&&>(s)) {}
  TARN_EXPORT static io::Result<TcpStream> connect(io::Result<SocketAddr> addr);
  TARN_EXPORT static io::Result<TcpStream> connect_timeout(const SocketAddr& addr, Duration timeout);

  const Socket& socket() const { return inner_; }
  Socket into_socket() { return static_cast<Socket&&>(inner_); }

  TARN_EXPORT io::Result<Unit> set_read_timeout(Option<Duration> d) const;
  TARN_EXPORT io::Result<Unit> set_write_timeout(Option<Duration> d) const;
  TARN_EXPORT io::Result<Option<Duration>> read_timeout() const;
  TARN_EXPORT io::Result<Option<Duration>> write_timeout() const;
  io::Result<usize> peek(Slice<u8> buf) const { return inner_.peek(buf); }
  io::Result<usize> read(Slice<u8> buf) const { return inner_.read(buf); }
  io::Result<usize> read_vectored(Slice<io::IoSliceMut> b) const { return inner_.read_vectored(b); }
  io::Result<usize> write(Bytes data) const { return inner_.write(data); }
  io::Result<usize> write_vectored(Slice<const io::IoSlice> b) const { return inner_.write_vectored(b); }
  TARN_EXPORT io::Result<SocketAddr> peer_addr() const;
  TARN_EXPORT io::Result<SocketAddr> socket_addr() const;
  io::Result<Unit> shutdown(Shutdown how) const { return inner_.shutdown(how); }
  TARN_EXPORT io::Result<TcpStream> duplicate() const;
  io::Result<Unit> set_nodelay(bool on) const { return inner_.set_nodelay(on); }
  io::Result<bool> nodelay() const { return inner_.nodelay(); }
  TARN_EXPORT io::Result<Unit> set_ttl(u32 ttl) const;
  TARN_EXPORT io::Result<u32> ttl() const;
  io::Result<Option<io::Error>> take_error() const { return inner_.take_error(); }
  io::Result<Unit> set_nonblocking(bool on) const { return inner_.set_nonblocking(on); }
  // TcpStream { addr, peer, fd }, each address only when it can be had.
  TARN_EXPORT core::fmt::Result fmt_debug(core::fmt::Formatter& f) const;

 private:
  Socket inner_;
};

class TcpListener {
 public:
  explicit TcpListener(Socket s) : inner_(static_cast<Socket&&>(s)) {}
  // SO_REUSEADDR always, backlog 128.
  TARN_EXPORT static io::Result<TcpListener> bind(io::Result<SocketAddr> addr);

  const Socket& socket() const { return inner_; }
  Socket into_socket() { return static_cast<Socket&&>(inner_); }

  TARN_EXPORT io::Result<SocketAddr> socket_addr() const;
  TARN_EXPORT io::Result<::std::pair<TcpStream, SocketAddr>> accept() const;
  TARN_EXPORT io::Result<TcpListener> duplicate() const;
  TARN_EXPORT io::Result<Unit> set_ttl(u32 ttl) const;
  TARN_EXPORT io::Result<u32> ttl() const;
  TARN_EXPORT io::Result<Unit> set_only_v6(bool on) const;
  TARN_EXPORT io::Result<bool> only_v6() const;
  io::Result<Option<io::Error>> take_error() const { return inner_.take_error(); }
  io::Result<Unit> set_nonblocking(bool on) const { return inner_.set_nonblocking(on); }
  TARN_EXPORT core::fmt::Result fmt_debug(core::fmt::Formatter& f) const;

 private:
  Socket inner_;
};

class UdpSocket {
 public:
  explicit UdpSocket(Socket s) : inner_(static_cast<Socket&&>(s)) {}
  // No SO_REUSEADDR.
  TARN_EXPORT static io::Result<UdpSocket> bind(io::Result<SocketAddr> addr);

  const Socket& socket() const { return inner_; }
  Socket into_socket() { return static_cast<Socket&&>(inner_); }

  TARN_EXPORT io::Result<SocketAddr> peer_addr() const;
  TARN_EXPORT io::Result<SocketAddr> socket_addr() const;
  io::Result<::std::pair<usize, SocketAddr>> recv_from(Slice<u8> buf) const { return inner_.recv_from(buf); }
  io::Result<::std::pair<usize, SocketAddr>> peek_from(Slice<u8> buf) const { return inner_.peek_from(buf); }
  TARN_EXPORT io::Result<usize> send_to(Bytes data, const SocketAddr& dst) const;
  TARN_EXPORT io::Result<UdpSocket> duplicate() const;
  TARN_EXPORT io::Result<Unit> set_read_timeout(Option<Duration> d) const;
  TARN_EXPORT io::Result<Unit> set_write_timeout(Option<Duration> d) const;
  TARN_EXPORT io::Result<Option<Duration>> read_timeout() const;
  TARN_EXPORT io::Result<Option<Duration>> write_timeout() const;
  TARN_EXPORT io::Result<Unit> set_broadcast(bool on) const;
  TARN_EXPORT io::Result<bool> broadcast() const;
  TARN_EXPORT io::Result<Unit> set_multicast_loop_v4(bool on) const;
  TARN_EXPORT io::Result<bool> multicast_loop_v4() const;
  TARN_EXPORT io::Result<Unit> set_multicast_ttl_v4(u32 ttl) const;
  TARN_EXPORT io::Result<u32> multicast_ttl_v4() const;
  TARN_EXPORT io::Result<Unit> set_multicast_loop_v6(bool on) const;
  TARN_EXPORT io::Result<bool> multicast_loop_v6() const;
  TARN_EXPORT io::Result<Unit> join_multicast_v4(const ::tarn::std::net::ip::Ipv4Addr& group,
                                                 const ::tarn::std::net::ip::Ipv4Addr& iface) const;
  TARN_EXPORT io::Result<Unit> leave_multicast_v4(const ::tarn::std::net::ip::Ipv4Addr& group,
                                                  const ::tarn::std::net::ip::Ipv4Addr& iface) const;
  TARN_EXPORT io::Result<Unit> join_multicast_v6(const ::tarn::std::net::ip::Ipv6Addr& group,
                                                 u32 iface) const;
  TARN_EXPORT io::Result<Unit> leave_multicast_v6(const ::tarn::std::net::ip::Ipv6Addr& group,
                                                  u32 iface) const;
  TARN_EXPORT io::Result<Unit> set_ttl(u32 ttl) const;
  TARN_EXPORT io::Result<u32> ttl() const;
  io::Result<Option<io::Error>> take_error() const { return inner_.take_error(); }
  TARN_EXPORT io::Result<Unit> connect(io::Result<SocketAddr> addr) const;
  io::Result<Unit> set_nonblocking(bool on) const { return inner_.set_nonblocking(on); }
  io::Result<usize> recv(Slice<u8> buf) const { return inner_.read(buf); }
  io::Result<usize> peek(Slice<u8> buf) const { return inner_.peek(buf); }
  io::Result<usize> send(Bytes data) const { return inner_.write(data); }
  TARN_EXPORT core::fmt::Result fmt_debug(core::fmt::Formatter& f) const;

 private:
  Socket inner_;
};

}  // namespace tarn::std::sys_common::net
