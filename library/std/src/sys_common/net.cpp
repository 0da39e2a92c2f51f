/*
 * Implements TCP streams, TCP listeners, UDP sockets and host lookup on top of the C socket calls.
 * A constructor opens a Socket for the address's family, runs the system calls on it and moves it
 * into the wrapper only when they all succeed, so an early return drops the Socket. Addresses
 * reported by the kernel or the resolver pass through sockaddr_to_addr, which checks family and
 * length. Integer and flag options go through set_int, get_bool and get_u32. LookupHost owns the
 * resolver's list and converts its entries one at a time as next is called.
 */
#include "tarn/std/sys_common/net.hpp"

#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include "tarn/core/num/mod.hpp"
#include "tarn/std/ffi/c_str.hpp"
#include "tarn/std/sys/unix/assert.hpp"
#include "tarn/std/sys/unix/cvt.hpp"

namespace tarn::std::sys_common::net {

using ::tarn::std::net::addr::SocketAddrV4;
using ::tarn::std::net::addr::SocketAddrV6;
using ::tarn::std::sys::unix_::cvt;
using ::tarn::std::sys::unix_::cvt_r;
using ::tarn::std::sys::unix_::net::cvt_gai;
namespace ip = ::tarn::std::net::ip;

io::Result<Unit> setsockopt_raw(const Socket& s, int level, int name, const void* v, u32 len) {
  TARN_TRY(cvt(::setsockopt(s.as_raw_fd(), level, name, v, len)));
  return Ok();
}

// The length is in/out: the kernel overwrites got with the size it really wrote. A size other than
// len would leave v partly filled or misread, so it fails the assertion, reported at the caller's
// loc.
io::Result<Unit> getsockopt_raw(const Socket& s, int level, int name, void* v, u32 len,
                                const Location& loc) {
  socklen_t got = len;
  TARN_TRY(cvt(::getsockopt(s.as_raw_fd(), level, name, v, &got)));
  sys::unix_::assert_eq_i64(static_cast<i64>(got), static_cast<i64>(len), loc);
  return Ok();
}

// Storage must be readable for len bytes. The family is copied out first because it decides which
// structure the remaining bytes form, and the length is checked before the larger copy so that a
// short address is never read past its end.
io::Result<SocketAddr> sockaddr_to_addr(const void* storage, usize len, const Location& loc) {
  sa_family_t family;
  ::memcpy(&family, storage, sizeof family);
  switch (family) {
    case AF_INET: {
      if (len < sizeof(sockaddr_in))
        core::panicking::panic("assertion failed: len as usize >= mem::size_of::<c::sockaddr_in>()",
                               loc);
      // The raw copy relies on SocketAddrV4 having the same byte layout as sockaddr_in; changing
      // its fields would break this conversion without a compile error here.
      SocketAddrV4 a;
      ::memcpy(static_cast<void*>(&a), storage, sizeof a);
      return Ok(SocketAddr(a));
    }
    case AF_INET6: {
      if (len < sizeof(sockaddr_in6))
        core::panicking::panic("assertion failed: len as usize >= mem::size_of::<c::sockaddr_in6>()",
                               loc);
      SocketAddrV6 a;
      ::memcpy(static_cast<void*>(&a), storage, sizeof a);
      return Ok(SocketAddr(a));
    }
    // Any other family, such as AF_UNIX, is an ordinary error rather than a panic.
    default: return Err(io::Error::new_(io::ErrorKind::InvalidInput, "invalid argument"));
  }
}

namespace {

// The kernel's 128-byte address storage with its in/out length.
struct Storage {
  // Zeroed, so if a call wrote no address the family would read as AF_UNSPEC and the conversion
  // would return an error.
  sockaddr_storage s{};
  // Starts as the capacity offered to the kernel and holds the address's length after the call.
  socklen_t len = sizeof(sockaddr_storage);
};

// Shared by the local and peer address queries: call receives the buffer and length pointer and
// returns the C result, where a failure becomes the error before the buffer is looked at.
template <class F>
io::Result<SocketAddr> sockname(F&& call) {
  Storage st;
  TARN_TRY(cvt(call(reinterpret_cast<sockaddr*>(&st.s), &st.len)));
  return sockaddr_to_addr(&st.s, st.len);
}

// Serves both TCP and UDP. On a stream socket this establishes the connection; on a datagram
// socket it only records the peer.
io::Result<Unit> connect_raw(const Socket& s, const SocketAddr& addr) {
  ::tarn::std::net::addr::RawAddr raw = addr.as_raw();
  TARN_TRY(cvt_r([&] { return ::connect(s.as_raw_fd(), static_cast<const sockaddr*>(raw.ptr), raw.len); }));
  return Ok();
}

io::Result<Unit> set_int(const Socket& s, int level, int name, int v) {
  return setsockopt<int>(s, level, name, v);
}

// The kernel reports flags as a whole int, so any nonzero value counts as true.
io::Result<bool> get_bool(const Socket& s, int level, int name) {
  int v = TARN_TRY(getsockopt<int>(s, level, name));
  return Ok(v != 0);
}

io::Result<u32> get_u32(const Socket& s, int level, int name) {
  int v = TARN_TRY(getsockopt<int>(s, level, name));
  return Ok(static_cast<u32>(v));
}

// The address fields of the Debug forms, each only when it can be had.
void debug_addr(core::fmt::DebugStruct& d, Str name, io::Result<SocketAddr>&& a) {
  // An address that cannot be read is left out, so formatting an unconnected socket still
  // succeeds.
  if (a.is_ok()) d.field(name, a.value());
}

}  // namespace

// ---------------------------------------------------------------------------
// Name resolution.

namespace {
// Whether the C library would take `host` as an IPv4 address although the
// address parser refuses it ("010.0.0.1" read as octal 8.0.0.1, "127.1",
// "0x7f.0.0.1", "2130706433"). Only hex digits, 'x' and dots can make one.
bool lenient_ipv4(Str host, const char* c_host) {
  // This scan spares ordinary names the extra C library call: "example.com" gets past 'e', 'x' and
  // 'a', then stops at 'm'. Setting bit 0x20 folds upper case, so 'X' is treated as 'x'.
  for (u8 b : host.as_bytes()) {
    bool hex = (b >= '0' && b <= '9') || ((b | 0x20) >= 'a' && (b | 0x20) <= 'f');
    if (!hex && (b | 0x20) != 'x' && b != '.') return false;
  }
  if (host.len() == 0 || ip::Ipv4Addr::from_str(host).is_ok()) return false;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  // Prevents a network lookup here. A name like "dead.beef" passes the scan above, fails as a
  // number, and is then resolved as a name.
  hints.ai_flags = AI_NUMERICHOST;
  addrinfo* res = nullptr;
  if (::getaddrinfo(c_host, nullptr, &hints, &res) != 0) return false;
  ::freeaddrinfo(res);
  return true;
}
}  // namespace

// The steps run in order: make a C string, refuse ambiguous numeric hosts, then resolve. The
// refusal must precede the real getaddrinfo call, which would accept those spellings.
io::Result<LookupHost> LookupHost::from_host_port(Str host, u16 port) {
  auto c = ffi::c_str::CString::new_(host.as_bytes());
  // A host containing a NUL byte cannot be a C string and fails here instead of being cut short.
  if (c.is_err()) return Err(io::Error::from(static_cast<decltype(c)&&>(c).error()));
  // Such a host would reach an address that no parser here names.
  if (lenient_ipv4(host, c.value().as_ptr()))
    return Err(io::Error::new_(io::ErrorKind::InvalidInput,
                               ::tarn::std::net::parser::AddrParseError::description()));
  addrinfo hints{};
  // Without a socket type the resolver would repeat each address for every type. The family stays
  // unspecified, so both IPv4 and IPv6 results may come back.
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* res = nullptr;
  TARN_TRY(cvt_gai(::getaddrinfo(c.value().as_ptr(), nullptr, &hints, &res)));
  // No service name was passed, so the entries carry port 0. The port travels beside the list, and
  // next does not write it into the addresses it returns.
  return Ok(LookupHost(res, port));
}

// Splits at the last colon, so "localhost:80" gives "localhost" and "80", and "::1:80" gives "::1"
// and "80".
io::Result<LookupHost> LookupHost::from_str(Str text) {
  // The text's length means "no colon found", which no real index can equal. Empty text therefore
  // ends in the same error.
  usize colon = text.len();
  for (usize i = text.len(); i > 0; --i) {
    if (text.data()[i - 1] == ':') {
      colon = i - 1;
      break;
    }
  }
  if (colon == text.len())
    return Err(io::Error::new_(io::ErrorKind::InvalidInput, "invalid socket address"));
  auto port = core::num::from_str<u16>(Str(text.data() + colon + 1, text.len() - colon - 1));
  // The parser's own error is replaced, so every bad port gives the same message.
  if (port.is_err()) return Err(io::Error::new_(io::ErrorKind::InvalidInput, "invalid port value"));
  return from_host_port(Str(text.data(), colon), port.value());
}

LookupHost::~LookupHost() {
  // Frees from head_ because next_ has moved along the list. Addresses already handed out are
  // copies and stay valid.
  if (head_) ::freeaddrinfo(head_);
}

// Returns the next usable address, or None at the end of the list. Entries of other families, or
// ones that fail conversion, are passed over.
Option<SocketAddr> LookupHost::next() {
  while (next_) {
    addrinfo* cur = next_;
    // Advances before the entry is examined, so that a skipped entry cannot be visited again.
    next_ = cur->ai_next;
    if (cur->ai_family != AF_INET && cur->ai_family != AF_INET6) continue;
    io::Result<SocketAddr> a = sockaddr_to_addr(cur->ai_addr, cur->ai_addrlen);
    if (a.is_ok()) return Some(a.value());
  }
  return None;
}

// ---------------------------------------------------------------------------
// TCP streams.

io::Result<TcpStream> TcpStream::connect(io::Result<SocketAddr> addr) {
  // Accepting a Result lets a failed address lookup come back unchanged, before any socket is
  // opened.
  SocketAddr a = TARN_TRY(static_cast<io::Result<SocketAddr>&&>(addr));
  Socket s = TARN_TRY(Socket::new_(a, SOCK_STREAM));
  TARN_TRY(connect_raw(s, a));
  return Ok(TcpStream(static_cast<Socket&&>(s)));
}

// Takes one resolved address and leaves both the connecting and the waiting to Socket, bypassing
// connect_raw.
io::Result<TcpStream> TcpStream::connect_timeout(const SocketAddr& addr, Duration timeout) {
  Socket s = TARN_TRY(Socket::new_(addr, SOCK_STREAM));
  TARN_TRY(s.connect_timeout(addr, timeout));
  return Ok(TcpStream(static_cast<Socket&&>(s)));
}

// The read and write forms differ only in the option name; the duration reaches
// Socket::set_timeout unchanged, None included.
io::Result<Unit> TcpStream::set_read_timeout(Option<Duration> d) const {
  return inner_.set_timeout(d, SO_RCVTIMEO);
}
io::Result<Unit> TcpStream::set_write_timeout(Option<Duration> d) const {
  return inner_.set_timeout(d, SO_SNDTIMEO);
}
io::Result<Option<Duration>> TcpStream::read_timeout() const { return inner_.timeout(SO_RCVTIMEO); }
io::Result<Option<Duration>> TcpStream::write_timeout() const { return inner_.timeout(SO_SNDTIMEO); }

// Asks the kernel on each call, and fails if the stream is no longer connected.
io::Result<SocketAddr> TcpStream::peer_addr() const {
  return sockname([&](sockaddr* p, socklen_t* l) { return ::getpeername(inner_.as_raw_fd(), p, l); });
}
io::Result<SocketAddr> TcpStream::socket_addr() const {
  return sockname([&](sockaddr* p, socklen_t* l) { return ::getsockname(inner_.as_raw_fd(), p, l); });
}

io::Result<TcpStream> TcpStream::duplicate() const {
  Socket s = TARN_TRY(inner_.duplicate());
  return Ok(TcpStream(static_cast<Socket&&>(s)));
}

io::Result<Unit> TcpStream::set_ttl(u32 ttl) const {
  return set_int(inner_, IPPROTO_IP, IP_TTL, static_cast<int>(ttl));
}
io::Result<u32> TcpStream::ttl() const { return get_u32(inner_, IPPROTO_IP, IP_TTL); }

// Both addresses are queried while formatting, so the output reflects the socket's present state
// and may lack either field.
core::fmt::Result TcpStream::fmt_debug(core::fmt::Formatter& f) const {
  core::fmt::DebugStruct d = f.debug_struct("TcpStream");
  debug_addr(d, "addr", socket_addr());
  debug_addr(d, "peer", peer_addr());
  i32 fd = inner_.as_raw_fd();
  return d.field("fd", fd).finish();
}

// ---------------------------------------------------------------------------
// TCP listeners.

io::Result<TcpListener> TcpListener::bind(io::Result<SocketAddr> addr) {
  SocketAddr a = TARN_TRY(static_cast<io::Result<SocketAddr>&&>(addr));
  Socket s = TARN_TRY(Socket::new_(a, SOCK_STREAM));
  // Has to come before bind to have effect. It lets a restarted server take its port again while
  // old connections linger in TIME_WAIT.
  TARN_TRY(set_int(s, SOL_SOCKET, SO_REUSEADDR, 1));
  ::tarn::std::net::addr::RawAddr raw = a.as_raw();
  // With port 0 the kernel picks a free port, which socket_addr then reports.
  TARN_TRY(cvt(::bind(s.as_raw_fd(), static_cast<const sockaddr*>(raw.ptr), raw.len)));
  // The backlog bounds how many connections may wait for accept; the system may apply a lower
  // limit.
  TARN_TRY(cvt(::listen(s.as_raw_fd(), 128)));
  return Ok(TcpListener(static_cast<Socket&&>(s)));
}

io::Result<SocketAddr> TcpListener::socket_addr() const {
  return sockname([&](sockaddr* p, socklen_t* l) { return ::getsockname(inner_.as_raw_fd(), p, l); });
}

io::Result<::std::pair<TcpStream, SocketAddr>> TcpListener::accept() const {
  Storage st;
  // Fills st with the peer's address in the same call, so no separate getpeername is needed.
  Socket s = TARN_TRY(inner_.accept(&st.s, &st.len));
  // A failed conversion drops (closes) the new socket.
  SocketAddr a = TARN_TRY(sockaddr_to_addr(&st.s, st.len));
  return Ok(::std::pair<TcpStream, SocketAddr>(TcpStream(static_cast<Socket&&>(s)), a));
}

io::Result<TcpListener> TcpListener::duplicate() const {
  Socket s = TARN_TRY(inner_.duplicate());
  return Ok(TcpListener(static_cast<Socket&&>(s)));
}

io::Result<Unit> TcpListener::set_ttl(u32 ttl) const {
  return set_int(inner_, IPPROTO_IP, IP_TTL, static_cast<int>(ttl));
}
io::Result<u32> TcpListener::ttl() const { return get_u32(inner_, IPPROTO_IP, IP_TTL); }
// When on, an IPv6 listener does not take IPv4 connections as mapped addresses.
io::Result<Unit> TcpListener::set_only_v6(bool on) const {
  return set_int(inner_, IPPROTO_IPV6, IPV6_V6ONLY, on ? 1 : 0);
}
io::Result<bool> TcpListener::only_v6() const { return get_bool(inner_, IPPROTO_IPV6, IPV6_V6ONLY); }

core::fmt::Result TcpListener::fmt_debug(core::fmt::Formatter& f) const {
  core::fmt::DebugStruct d = f.debug_struct("TcpListener");
  debug_addr(d, "addr", socket_addr());
  i32 fd = inner_.as_raw_fd();
  return d.field("fd", fd).finish();
}

// ---------------------------------------------------------------------------
// UDP sockets.

io::Result<UdpSocket> UdpSocket::bind(io::Result<SocketAddr> addr) {
  SocketAddr a = TARN_TRY(static_cast<io::Result<SocketAddr>&&>(addr));
  // A datagram socket can receive as soon as it is bound, so there is no listen step. SO_REUSEADDR
  // is not set here, unlike for the TCP listener.
  Socket s = TARN_TRY(Socket::new_(a, SOCK_DGRAM));
  ::tarn::std::net::addr::RawAddr raw = a.as_raw();
  TARN_TRY(cvt(::bind(s.as_raw_fd(), static_cast<const sockaddr*>(raw.ptr), raw.len)));
  return Ok(UdpSocket(static_cast<Socket&&>(s)));
}

// Succeeds only after connect has given the socket a peer.
io::Result<SocketAddr> UdpSocket::peer_addr() const {
  return sockname([&](sockaddr* p, socklen_t* l) { return ::getpeername(inner_.as_raw_fd(), p, l); });
}
io::Result<SocketAddr> UdpSocket::socket_addr() const {
  return sockname([&](sockaddr* p, socklen_t* l) { return ::getsockname(inner_.as_raw_fd(), p, l); });
}

io::Result<usize> UdpSocket::send_to(Bytes data, const SocketAddr& dst) const {
  ::tarn::std::net::addr::RawAddr raw = dst.as_raw();
  return inner_.send_to(data, raw.ptr, raw.len);
}

io::Result<UdpSocket> UdpSocket::duplicate() const {
  Socket s = TARN_TRY(inner_.duplicate());
  return Ok(UdpSocket(static_cast<Socket&&>(s)));
}

io::Result<Unit> UdpSocket::set_read_timeout(Option<Duration> d) const {
  return inner_.set_timeout(d, SO_RCVTIMEO);
}
io::Result<Unit> UdpSocket::set_write_timeout(Option<Duration> d) const {
  return inner_.set_timeout(d, SO_SNDTIMEO);
}
io::Result<Option<Duration>> UdpSocket::read_timeout() const { return inner_.timeout(SO_RCVTIMEO); }
io::Result<Option<Duration>> UdpSocket::write_timeout() const { return inner_.timeout(SO_SNDTIMEO); }

// Until this is on, the kernel refuses to send to a broadcast address.
io::Result<Unit> UdpSocket::set_broadcast(bool on) const {
  return set_int(inner_, SOL_SOCKET, SO_BROADCAST, on ? 1 : 0);
}
io::Result<bool> UdpSocket::broadcast() const { return get_bool(inner_, SOL_SOCKET, SO_BROADCAST); }
// Controls whether multicast datagrams sent from here are also delivered to listeners on this
// host.
io::Result<Unit> UdpSocket::set_multicast_loop_v4(bool on) const {
  return set_int(inner_, IPPROTO_IP, IP_MULTICAST_LOOP, on ? 1 : 0);
}
io::Result<bool> UdpSocket::multicast_loop_v4() const {
  return get_bool(inner_, IPPROTO_IP, IP_MULTICAST_LOOP);
}
// Separate from set_ttl, which governs unicast datagrams. The system default of 1 keeps multicast
// on the local network.
io::Result<Unit> UdpSocket::set_multicast_ttl_v4(u32 ttl) const {
  return set_int(inner_, IPPROTO_IP, IP_MULTICAST_TTL, static_cast<int>(ttl));
}
io::Result<u32> UdpSocket::multicast_ttl_v4() const {
  return get_u32(inner_, IPPROTO_IP, IP_MULTICAST_TTL);
}
io::Result<Unit> UdpSocket::set_multicast_loop_v6(bool on) const {
  return set_int(inner_, IPPROTO_IPV6, IPV6_MULTICAST_LOOP, on ? 1 : 0);
}
io::Result<bool> UdpSocket::multicast_loop_v6() const {
  return get_bool(inner_, IPPROTO_IPV6, IPV6_MULTICAST_LOOP);
}

namespace {
// Joins or leaves depending on opt; the request structure is the same for both. The address bytes
// are copied as they lie, which requires Ipv4Addr to hold them in network order like in_addr.
io::Result<Unit> membership_v4(const Socket& s, int opt, const ip::Ipv4Addr& group,
                               const ip::Ipv4Addr& iface) {
  ip_mreq m{};
  ::memcpy(&m.imr_multiaddr, &group, sizeof group);
  ::memcpy(&m.imr_interface, &iface, sizeof iface);
  return setsockopt(s, IPPROTO_IP, opt, m);
}
io::Result<Unit> membership_v6(const Socket& s, int opt, const ip::Ipv6Addr& group, u32 iface) {
  ipv6_mreq m{};
  ::memcpy(&m.ipv6mr_multiaddr, &group, sizeof group);
  // IPv6 names the interface by index rather than by address; 0 leaves the choice to the system.
  m.ipv6mr_interface = iface;
  return setsockopt(s, IPPROTO_IPV6, opt, m);
}
// The structure's size is the option length given to the kernel: two 4-byte addresses make 8, and
// a 16-byte address plus a 4-byte index make 20.
static_assert(sizeof(ip_mreq) == 8 && sizeof(ipv6_mreq) == 20);
}  // namespace

io::Result<Unit> UdpSocket::join_multicast_v4(const ip::Ipv4Addr& group, const ip::Ipv4Addr& iface) const {
  return membership_v4(inner_, IP_ADD_MEMBERSHIP, group, iface);
}
// The group and interface should match those used to join, since together they identify the
// membership.
io::Result<Unit> UdpSocket::leave_multicast_v4(const ip::Ipv4Addr& group, const ip::Ipv4Addr& iface) const {
  return membership_v4(inner_, IP_DROP_MEMBERSHIP, group, iface);
}
io::Result<Unit> UdpSocket::join_multicast_v6(const ip::Ipv6Addr& group, u32 iface) const {
  return membership_v6(inner_, IPV6_ADD_MEMBERSHIP, group, iface);
}
io::Result<Unit> UdpSocket::leave_multicast_v6(const ip::Ipv6Addr& group, u32 iface) const {
  return membership_v6(inner_, IPV6_DROP_MEMBERSHIP, group, iface);
}

io::Result<Unit> UdpSocket::set_ttl(u32 ttl) const {
  return set_int(inner_, IPPROTO_IP, IP_TTL, static_cast<int>(ttl));
}
io::Result<u32> UdpSocket::ttl() const { return get_u32(inner_, IPPROTO_IP, IP_TTL); }

// Sends nothing: it sets the default destination and limits reception to that peer. It can be
// const because only kernel state changes, and a later call replaces the peer.
io::Result<Unit> UdpSocket::connect(io::Result<SocketAddr> addr) const {
  SocketAddr a = TARN_TRY(static_cast<io::Result<SocketAddr>&&>(addr));
  return connect_raw(inner_, a);
}

core::fmt::Result UdpSocket::fmt_debug(core::fmt::Formatter& f) const {
  core::fmt::DebugStruct d = f.debug_struct("UdpSocket");
  // Only the local address is shown, even when the socket has been connected to a peer.
  debug_addr(d, "addr", socket_addr());
  i32 fd = inner_.as_raw_fd();
  return d.field("fd", fd).finish();
}

}  // namespace tarn::std::sys_common::net
