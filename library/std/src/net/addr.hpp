// Socket addresses: `SocketAddrV4` and `SocketAddrV6` stored exactly as the C
// `sockaddr_in` and `sockaddr_in6` (so the kernel takes them as they are),
// `SocketAddr` holding either, and `ToSocketAddrs`, through which every socket
// operation accepts an address, a text to parse or a host name to resolve.
//
// A type joins `ToSocketAddrs` with a member
//   io::Result<net::SocketAddrs> to_socket_addrs() const;
// or a specialisation of `net::ToSocketAddrs<T>` with a static member of that
// name taking `const T&`.
#pragma once

#include <compare>
#include <concepts>
#include <utility>

#include "tarn/alloc/string.hpp"
#include "tarn/alloc/vec.hpp"
#include "tarn/core/iter.hpp"
#include "tarn/std/io/error.hpp"
#include "tarn/std/net/ip.hpp"
#include "tarn/std/path.hpp"

namespace tarn::std::net::addr {

using ip::IpAddr;
using ip::Ipv4Addr;
using ip::Ipv6Addr;
using parser::AddrParseError;

namespace detail {
constexpr u16 swap16(u16 v) { return __builtin_bswap16(v); }
inline constexpr u16 AF_INET_ = 2;
inline constexpr u16 AF_INET6_ = 10;
}  // namespace detail

/// A socket address as the socket calls take it: a pointer to the C record
/// and its length in bytes.
struct RawAddr {
  /// The `sockaddr_in` or `sockaddr_in6` record.
  const void* ptr;
  /// Its size.
  u32 len;
};

/// An IPv4 address and a port, stored as the C `sockaddr_in`. Ordered by
/// address, then port; prints (also with `{:?}`) as "a.b.c.d:port".
/// @snippet net.cpp socket_addr
class SocketAddrV4 {
 public:
  /// 0.0.0.0:0.
  constexpr SocketAddrV4() : SocketAddrV4(Ipv4Addr(), 0) {}
  /// `ip` with `port`.
  constexpr SocketAddrV4(Ipv4Addr ip, u16 port)
      : family_(detail::AF_INET_), port_(detail::swap16(port)), ip_(ip), zero_{} {}
  /// `ip` with `port`.
  static constexpr SocketAddrV4 new_(Ipv4Addr ip, u16 port) { return SocketAddrV4(ip, port); }
  /// Parses the whole text as "a.b.c.d:port" (the address as
  /// `Ipv4Addr::from_str` takes it, a decimal port up to 65535); an
  /// `AddrParseError` otherwise.
  TARN_EXPORT static Result<SocketAddrV4, AddrParseError> from_str(Str s);

  /// The address.
  constexpr const Ipv4Addr& ip() const { return ip_; }
  /// Replaces the address.
  constexpr void set_ip(Ipv4Addr ip) { ip_ = ip; }
  /// The port.
  constexpr u16 port() const { return detail::swap16(port_); }
  /// Replaces the port.
  constexpr void set_port(u16 p) { port_ = detail::swap16(p); }
  /// The C record for the socket calls.
  RawAddr as_raw() const { return {this, sizeof(*this)}; }

  /// The same address and port.
  friend constexpr bool operator==(const SocketAddrV4& a, const SocketAddrV4& b) {
    return a.ip_ == b.ip_ && a.port_ == b.port_;
  }
  /// By address, then by port.
  friend constexpr ::std::strong_ordering operator<=>(const SocketAddrV4& a,
                                                      const SocketAddrV4& b) {
    if (auto c = a.ip_ <=> b.ip_; c != 0) return c;
    return a.port() <=> b.port();
  }

  // "a.b.c.d:port"; Debug is the same text.
  TARN_EXPORT core::fmt::Result fmt_display(core::fmt::Formatter& f) const;
  core::fmt::Result fmt_debug(core::fmt::Formatter& f) const { return fmt_display(f); }
  /// Itself, for the entry points that take any address; never an error.
  inline io::Result<class SocketAddrs> to_socket_addrs() const;

 private:
  static void check_layout();
  u16 family_;
  u16 port_;  // network order
  Ipv4Addr ip_;
  u8 zero_[8];
};

/// An IPv6 address, a port, a flow label and a scope id, stored as the C
/// `sockaddr_in6`. Prints (also with `{:?}`) as "[addr]:port", or
/// "[addr%scope]:port" when the scope id is not 0.
/// @snippet net.cpp socket_addr
class SocketAddrV6 {
 public:
  /// [::]:0 with flow label and scope 0.
  constexpr SocketAddrV6() : SocketAddrV6(Ipv6Addr(), 0, 0, 0) {}
  /// `ip` with `port`, flow label `flowinfo` and scope `scope_id`.
  constexpr SocketAddrV6(Ipv6Addr ip, u16 port, u32 flowinfo, u32 scope_id)
      : family_(detail::AF_INET6_),
        port_(detail::swap16(port)),
        flowinfo_(flowinfo),
        ip_(ip),
        scope_id_(scope_id) {}
  /// The same as the four-argument constructor.
  static constexpr SocketAddrV6 new_(Ipv6Addr ip, u16 port, u32 flowinfo, u32 scope_id) {
    return SocketAddrV6(ip, port, flowinfo, scope_id);
  }
  /// Parses the whole text as "[addr]:port" or "[addr%scope]:port" (the
  /// address as `Ipv6Addr::from_str` takes it, a decimal scope id and port);
  /// an `AddrParseError` otherwise. The flow label is 0.
  TARN_EXPORT static Result<SocketAddrV6, AddrParseError> from_str(Str s);

  /// The address.
  constexpr const Ipv6Addr& ip() const { return ip_; }
  /// Replaces the address.
  constexpr void set_ip(Ipv6Addr ip) { ip_ = ip; }
  /// The port.
  constexpr u16 port() const { return detail::swap16(port_); }
  /// Replaces the port.
  constexpr void set_port(u16 p) { port_ = detail::swap16(p); }
  /// The flow label field, stored and returned unchanged.
  constexpr u32 flowinfo() const { return flowinfo_; }
  /// Replaces the flow label field.
  constexpr void set_flowinfo(u32 v) { flowinfo_ = v; }
  /// The scope id (the interface index of a link-local address).
  constexpr u32 scope_id() const { return scope_id_; }
  /// Replaces the scope id.
  constexpr void set_scope_id(u32 v) { scope_id_ = v; }
  /// The C record for the socket calls.
  RawAddr as_raw() const { return {this, sizeof(*this)}; }

  /// All four fields equal.
  friend constexpr bool operator==(const SocketAddrV6& a, const SocketAddrV6& b) {
    return a.ip_ == b.ip_ && a.port_ == b.port_ && a.flowinfo_ == b.flowinfo_ &&
           a.scope_id_ == b.scope_id_;
  }
  /// By address, then by port. Flow label and scope take no part, so
  /// addresses that differ only there are equivalent but not equal.
  friend constexpr ::std::weak_ordering operator<=>(const SocketAddrV6& a, const SocketAddrV6& b) {
    if (auto c = a.ip_ <=> b.ip_; c != 0) return c;
    return a.port() <=> b.port();
  }

  TARN_EXPORT core::fmt::Result fmt_display(core::fmt::Formatter& f) const;
  core::fmt::Result fmt_debug(core::fmt::Formatter& f) const { return fmt_display(f); }
  /// Itself, for the entry points that take any address; never an error.
  inline io::Result<class SocketAddrs> to_socket_addrs() const;

 private:
  static void check_layout();
  u16 family_;
  u16 port_;  // network order
  u32 flowinfo_;
  Ipv6Addr ip_;
  u32 scope_id_;
};

/// An IPv4 or an IPv6 socket address. Converts implicitly from either;
/// every V4 orders before every V6; prints as the address it holds.
/// @snippet net.cpp socket_addr
class SocketAddr {
 public:
  /// The family held.
  enum class Tag : u8 { V4, V6 };

  /// 0.0.0.0:0.
  constexpr SocketAddr() : tag_(Tag::V4), v4_() {}
  /// Holds an IPv4 socket address.
  constexpr SocketAddr(SocketAddrV4 a) : tag_(Tag::V4), v4_(a) {}
  /// Holds an IPv6 socket address.
  constexpr SocketAddr(SocketAddrV6 a) : tag_(Tag::V6), v6_(a) {}
  /// `ip` with `port`; an IPv6 one gets flow label and scope 0.
  constexpr SocketAddr(IpAddr ip, u16 port) : SocketAddr(make(ip, port)) {}
  /// The same as the two-argument constructor.
  static constexpr SocketAddr new_(IpAddr ip, u16 port) { return SocketAddr(ip, port); }
  /// Holds an IPv4 socket address.
  static constexpr SocketAddr V4(SocketAddrV4 a) { return SocketAddr(a); }
  /// Holds an IPv6 socket address.
  static constexpr SocketAddr V6(SocketAddrV6 a) { return SocketAddr(a); }
  /// Parses the whole text as an IPv4 socket address, else as an IPv6 one;
  /// an `AddrParseError` when it is neither. No name resolution: for
  /// "localhost:80" use `to_socket_addrs`.
  TARN_EXPORT static Result<SocketAddr, AddrParseError> from_str(Str s);

  /// The family held.
  constexpr Tag tag() const { return tag_; }
  /// Holds an IPv4 socket address.
  constexpr bool is_ipv4() const { return tag_ == Tag::V4; }
  /// Holds an IPv6 socket address.
  constexpr bool is_ipv6() const { return tag_ == Tag::V6; }
  /// The IPv4 socket address, if that is the family.
  Option<SocketAddrV4> as_v4() const {
    if (is_ipv4()) return Some(v4_);
    return None;
  }
  /// The IPv6 socket address, if that is the family.
  Option<SocketAddrV6> as_v6() const {
    if (is_ipv6()) return Some(v6_);
    return None;
  }
  /// Calls `on_v4` or `on_v6`, whichever fits the family, with the socket
  /// address; both must return the same type.
  template <class F4, class F6>
  constexpr decltype(auto) match(F4&& on_v4, F6&& on_v6) const {
    if (is_ipv4()) return static_cast<F4&&>(on_v4)(v4_);
    return static_cast<F6&&>(on_v6)(v6_);
  }

  /// The address.
  constexpr IpAddr ip() const { return is_ipv4() ? IpAddr(v4_.ip()) : IpAddr(v6_.ip()); }
  /// Replaces the address. An address of the other family replaces the
  /// whole value, keeping only the port (flow label and scope become 0).
  constexpr void set_ip(IpAddr ip) {
    if (is_ipv4() != ip.is_ipv4()) {
      *this = SocketAddr(ip, port());
      return;
    }
    ip.match([&](const Ipv4Addr& a) { v4_.set_ip(a); }, [&](const Ipv6Addr& a) { v6_.set_ip(a); });
  }
  /// The port.
  constexpr u16 port() const { return is_ipv4() ? v4_.port() : v6_.port(); }
  /// Replaces the port.
  constexpr void set_port(u16 p) {
    if (is_ipv4())
      v4_.set_port(p);
    else
      v6_.set_port(p);
  }
  /// The C record for the socket calls.
  RawAddr as_raw() const { return is_ipv4() ? v4_.as_raw() : v6_.as_raw(); }

  /// The same family and the same fields.
  friend constexpr bool operator==(const SocketAddr& a, const SocketAddr& b) {
    if (a.tag_ != b.tag_) return false;
    return a.is_ipv4() ? a.v4_ == b.v4_ : a.v6_ == b.v6_;
  }
  /// Every V4 before every V6, then as the family orders.
  friend constexpr ::std::weak_ordering operator<=>(const SocketAddr& a, const SocketAddr& b) {
    if (a.tag_ != b.tag_) return a.tag_ <=> b.tag_;
    if (a.is_ipv4()) return a.v4_ <=> b.v4_;
    return a.v6_ <=> b.v6_;
  }

  core::fmt::Result fmt_display(core::fmt::Formatter& f) const {
    return is_ipv4() ? v4_.fmt_display(f) : v6_.fmt_display(f);
  }
  core::fmt::Result fmt_debug(core::fmt::Formatter& f) const { return fmt_display(f); }
  /// Itself, for the entry points that take any address; never an error.
  inline io::Result<class SocketAddrs> to_socket_addrs() const;

 private:
  static constexpr SocketAddr make(IpAddr ip, u16 port) {
    return ip.match([&](const Ipv4Addr& a) { return SocketAddr(SocketAddrV4(a, port)); },
                    [&](const Ipv6Addr& a) { return SocketAddr(SocketAddrV6(a, port, 0, 0)); });
  }
  Tag tag_;
  union {
    SocketAddrV4 v4_;
    SocketAddrV6 v6_;
  };
};

/// The addresses `to_socket_addrs` gives: one ready address, or the list a
/// name resolution produced, in the resolver's order. An iterator:
/// `for (SocketAddr a : addrs)` takes them over.
class SocketAddrs : public core::iter::Iterator<SocketAddrs> {
 public:
  /// A sequence of the one address `a`.
  static SocketAddrs one(SocketAddr a) { return SocketAddrs(a); }
  /// A sequence of the addresses of `v`, in order.
  static SocketAddrs many(Vec<SocketAddr> v) { return SocketAddrs(static_cast<Vec<SocketAddr>&&>(v)); }

  /// The next address; none after the last.
  Option<SocketAddr> next() {
    if (single_) {
      single_ = false;
      return Some(one_);
    }
    if (pos_ < many_.len()) return Some(many_[pos_++]);
    return None;
  }
  /// The number of addresses not yet taken.
  usize len() const { return (single_ ? 1 : 0) + many_.len() - pos_; }
  // `for (SocketAddr a : addrs)` takes the addresses over.

 private:
  explicit SocketAddrs(SocketAddr a) : one_(a), single_(true) {}
  explicit SocketAddrs(Vec<SocketAddr> v) : single_(false), many_(static_cast<Vec<SocketAddr>&&>(v)) {}
  SocketAddr one_;
  bool single_;
  Vec<SocketAddr> many_;
  usize pos_ = 0;
};

/// The addresses of `host` with `port`: a literal IPv4 or IPv6 address as
/// it is, else every IPv4 and IPv6 address `getaddrinfo` gives for the
/// name. Errors, all but the last `InvalidInput`: a host holding a NUL;
/// "invalid IP address syntax" for a host the C library would read as a
/// numeric IPv4 address that the address parser refuses ("010.0.0.1",
/// "127.1"); a failed lookup is the `Other` error "failed to lookup
/// address information: <reason>" (or the OS error behind it).
TARN_EXPORT io::Result<SocketAddrs> resolve_host_port(Str host, u16 port);
/// The addresses of a text: a whole socket address as it is, else
/// "host:port", split at the last ':' and resolved as `resolve_host_port`
/// does. No ':' is the `InvalidInput` error "invalid socket address", a
/// port that is not a number up to 65535 the `InvalidInput` error "invalid
/// port value".
TARN_EXPORT io::Result<SocketAddrs> resolve_text(Str text);

/// How a type gives socket addresses: the entry points that take an
/// address (`TcpStream::connect`, `UdpSocket::send_to`, ...) call
/// `ToSocketAddrs<T>::to_socket_addrs(value)`. Provided for the three
/// socket address types, `std::pair` of an IP address (or a host text) and
/// an integer port (a port out of range is the `InvalidInput` error
/// "invalid port value"), texts (`Str`, `String`, C strings and literals),
/// and `Slice`, arrays and `Vec` of `SocketAddr`. A type of yours joins
/// with a member `io::Result<net::SocketAddrs> to_socket_addrs() const`, or
/// with a specialisation holding a static `to_socket_addrs(const T&)`.
/// @snippet net.cpp to_socket_addrs
template <class T>
struct ToSocketAddrs {
  /// The member `v.to_socket_addrs()`.
  static io::Result<SocketAddrs> to_socket_addrs(const T& v)
    requires requires {
      { v.to_socket_addrs() } -> ::std::same_as<io::Result<SocketAddrs>>;
    }
  {
    return v.to_socket_addrs();
  }
};

/// A type the address-taking entry points accept: it has a
/// `ToSocketAddrs` specialisation or member.
template <class T>
concept IsToSocketAddrs = requires(const T& v) {
  { ToSocketAddrs<T>::to_socket_addrs(v) } -> ::std::same_as<io::Result<SocketAddrs>>;
};

/// The socket addresses of `v`, resolving a host name where `v` holds one.
/// Errors as `resolve_host_port` and `resolve_text` give them.
template <class T>
  requires IsToSocketAddrs<T>
io::Result<SocketAddrs> to_socket_addrs(const T& v) {
  return ToSocketAddrs<T>::to_socket_addrs(v);
}

io::Result<SocketAddrs> SocketAddrV4::to_socket_addrs() const { return Ok(SocketAddrs::one(*this)); }
io::Result<SocketAddrs> SocketAddrV6::to_socket_addrs() const { return Ok(SocketAddrs::one(*this)); }
io::Result<SocketAddrs> SocketAddr::to_socket_addrs() const { return Ok(SocketAddrs::one(*this)); }

namespace detail {
template <class A>
concept IpLike = ::std::same_as<A, IpAddr> || ::std::same_as<A, Ipv4Addr> || ::std::same_as<A, Ipv6Addr>;
template <class H>
concept HostText = ::std::same_as<H, Str> || ::std::same_as<H, String> || ::std::same_as<H, const char*> ||
                   ::std::same_as<H, char*>;
inline Str as_text(Str s) { return s; }
inline Str as_text(const String& s) { return s.as_str(); }
inline Str as_text(const char* s) { return Str::from_c(s); }
// The (host, port) pair that two-argument entry points resolve.
template <class H>
auto host_port(const H& host, u16 port) {
  if constexpr (IpLike<H>)
    return ::std::pair<IpAddr, u16>(IpAddr(host), port);
  else
    return ::std::pair<Str, u16>(as_text(host), port);
}
}  // namespace detail

namespace detail {
// A literal port is an int; any integer type serves if the value fits.
template <class P>
concept PortInt = ::std::integral<P> && !::std::same_as<P, bool>;
inline io::Error bad_port() {
  return io::Error::new_(io::ErrorKind::InvalidInput, "invalid port value");
}
}  // namespace detail

/// An IP address and a port: `std::pair(Ipv4Addr::LOCALHOST, 8080)`.
template <detail::IpLike A, detail::PortInt P>
struct ToSocketAddrs<::std::pair<A, P>> {
  /// The addresses of the value.
  static io::Result<SocketAddrs> to_socket_addrs(const ::std::pair<A, P>& p) {
    if (!::std::in_range<u16>(p.second)) return Err(detail::bad_port());
    return Ok(SocketAddrs::one(SocketAddr(IpAddr(p.first), static_cast<u16>(p.second))));
  }
};
/// A host and a port: `std::pair("example.org", 80)`, resolved by
/// `resolve_host_port`. The host is a text as for `ToSocketAddrs<H>`.
template <detail::HostText H, detail::PortInt P>
struct ToSocketAddrs<::std::pair<H, P>> {
  /// The addresses of the value.
  static io::Result<SocketAddrs> to_socket_addrs(const ::std::pair<H, P>& p) {
    if (!::std::in_range<u16>(p.second)) return Err(detail::bad_port());
    return resolve_host_port(detail::as_text(p.first), static_cast<u16>(p.second));
  }
};
/// A text: a socket address or "host:port", resolved by `resolve_text`.
/// The text types are `Str`, `String`, `const char*` and `char*` (a C
/// string, read to its NUL); a literal is `ToSocketAddrs<char[N]>`. A
/// `std::string` or `std::string_view` is passed as `tarn::Str(s)`.
template <detail::HostText H>
struct ToSocketAddrs<H> {
  /// The addresses of the value.
  static io::Result<SocketAddrs> to_socket_addrs(const H& s) { return resolve_text(detail::as_text(s)); }
};
/// A string literal, as a text.
template <usize N>
struct ToSocketAddrs<char[N]> {
  /// The addresses of the value.
  static io::Result<SocketAddrs> to_socket_addrs(const char (&s)[N]) {
    return resolve_text(Str::from_c(s));
  }
};
/// A slice of socket addresses, tried in order.
template <class T>
  requires ::std::same_as<::std::remove_const_t<T>, SocketAddr>
struct ToSocketAddrs<Slice<T>> {
  /// The addresses of the value.
  static io::Result<SocketAddrs> to_socket_addrs(const Slice<T>& s) {
    return Ok(SocketAddrs::many(Vec<SocketAddr>::from_slice(s)));
  }
};
/// An array of socket addresses, tried in order.
template <class T, usize N>
  requires ::std::same_as<::std::remove_const_t<T>, SocketAddr>
struct ToSocketAddrs<T[N]> {
  /// The addresses of the value.
  static io::Result<SocketAddrs> to_socket_addrs(const T (&a)[N]) {
    return Ok(SocketAddrs::many(Vec<SocketAddr>::from_slice(Slice<const SocketAddr>(a))));
  }
};
/// A vector of socket addresses, tried in order.
template <>
struct ToSocketAddrs<Vec<SocketAddr>> {
  /// The addresses of the value.
  static io::Result<SocketAddrs> to_socket_addrs(const Vec<SocketAddr>& v) {
    return Ok(SocketAddrs::many(v.clone()));
  }
};

namespace detail {
// Runs `attempt` on each address in order until one succeeds; the last error
// otherwise. `attempt` takes an `io::Result<SocketAddr>` and returns an
// `io::Result<...>`; a resolution error reaches it unchanged.
template <class A, class F>
auto each_addr(const A& addr, F&& attempt) -> decltype(attempt(io::Result<SocketAddr>(Ok(SocketAddr())))) {
  io::Result<SocketAddrs> addrs = to_socket_addrs(addr);
  if (addrs.is_err()) return attempt(io::Result<SocketAddr>(Err(static_cast<io::Result<SocketAddrs>&&>(addrs).error())));
  SocketAddrs& it = addrs.value();
  Option<io::Error> last;
  while (Option<SocketAddr> a = it.next()) {
    auto r = attempt(io::Result<SocketAddr>(Ok(*a)));
    if (r.is_ok()) return r;
    last = Some(static_cast<decltype(r)&&>(r).error());
  }
  if (last.is_some())
    return attempt(io::Result<SocketAddr>(Err(static_cast<Option<io::Error>&&>(last).unwrap())));
  return attempt(io::Result<SocketAddr>(
      Err(io::Error::new_(io::ErrorKind::InvalidInput, "could not resolve to any addresses"))));
}
}  // namespace detail

}  // namespace tarn::std::net::addr
