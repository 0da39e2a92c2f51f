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

// A pointer and length for the socket calls.
struct RawAddr {
  const void* ptr;
  u32 len;
};

class SocketAddrV4 {
 public:
  constexpr SocketAddrV4() : SocketAddrV4(Ipv4Addr(), 0) {}
  constexpr SocketAddrV4(Ipv4Addr ip, u16 port)
      : family_(detail::AF_INET_), port_(detail::swap16(port)), ip_(ip), zero_{} {}
  static constexpr SocketAddrV4 new_(Ipv4Addr ip, u16 port) { return SocketAddrV4(ip, port); }
  TARN_EXPORT static Result<SocketAddrV4, AddrParseError> from_str(Str s);

  constexpr const Ipv4Addr& ip() const { return ip_; }
  constexpr void set_ip(Ipv4Addr ip) { ip_ = ip; }
  constexpr u16 port() const { return detail::swap16(port_); }
  constexpr void set_port(u16 p) { port_ = detail::swap16(p); }
  RawAddr as_raw() const { return {this, sizeof(*this)}; }

  friend constexpr bool operator==(const SocketAddrV4& a, const SocketAddrV4& b) {
    return a.ip_ == b.ip_ && a.port_ == b.port_;
  }
  friend constexpr ::std::strong_ordering operator<=>(const SocketAddrV4& a,
                                                      const SocketAddrV4& b) {
    if (auto c = a.ip_ <=> b.ip_; c != 0) return c;
    return a.port() <=> b.port();
  }

  // "a.b.c.d:port"; Debug is the same text.
  TARN_EXPORT core::fmt::Result fmt_display(core::fmt::Formatter& f) const;
  core::fmt::Result fmt_debug(core::fmt::Formatter& f) const { return fmt_display(f); }
  inline io::Result<class SocketAddrs> to_socket_addrs() const;

 private:
  static void check_layout();
  u16 family_;
  u16 port_;  // network order
  Ipv4Addr ip_;
  u8 zero_[8];
};

class SocketAddrV6 {
 public:
  constexpr SocketAddrV6() : SocketAddrV6(Ipv6Addr(), 0, 0, 0) {}
  constexpr SocketAddrV6(Ipv6Addr ip, u16 port, u32 flowinfo, u32 scope_id)
      : family_(detail::AF_INET6_),
        port_(detail::swap16(port)),
        flowinfo_(flowinfo),
        ip_(ip),
        scope_id_(scope_id) {}
  static constexpr SocketAddrV6 new_(Ipv6Addr ip, u16 port, u32 flowinfo, u32 scope_id) {
    return SocketAddrV6(ip, port, flowinfo, scope_id);
  }
  // "[addr]:port" or "[addr%scope]:port".
  TARN_EXPORT static Result<SocketAddrV6, AddrParseError> from_str(Str s);

  constexpr const Ipv6Addr& ip() const { return ip_; }
  constexpr void set_ip(Ipv6Addr ip) { ip_ = ip; }
  constexpr u16 port() const { return detail::swap16(port_); }
  constexpr void set_port(u16 p) { port_ = detail::swap16(p); }
  // Both stored and returned unchanged.
  constexpr u32 flowinfo() const { return flowinfo_; }
  constexpr void set_flowinfo(u32 v) { flowinfo_ = v; }
  constexpr u32 scope_id() const { return scope_id_; }
  constexpr void set_scope_id(u32 v) { scope_id_ = v; }
  RawAddr as_raw() const { return {this, sizeof(*this)}; }

  friend constexpr bool operator==(const SocketAddrV6& a, const SocketAddrV6& b) {
    return a.ip_ == b.ip_ && a.port_ == b.port_ && a.flowinfo_ == b.flowinfo_ &&
           a.scope_id_ == b.scope_id_;
  }
  // Flow label and scope take no part in the order, so addresses that differ
  // only there are equivalent but not equal.
  friend constexpr ::std::weak_ordering operator<=>(const SocketAddrV6& a, const SocketAddrV6& b) {
    if (auto c = a.ip_ <=> b.ip_; c != 0) return c;
    return a.port() <=> b.port();
  }

  TARN_EXPORT core::fmt::Result fmt_display(core::fmt::Formatter& f) const;
  core::fmt::Result fmt_debug(core::fmt::Formatter& f) const { return fmt_display(f); }
  inline io::Result<class SocketAddrs> to_socket_addrs() const;

 private:
  static void check_layout();
  u16 family_;
  u16 port_;  // network order
  u32 flowinfo_;
  Ipv6Addr ip_;
  u32 scope_id_;
};

class SocketAddr {
 public:
  enum class Tag : u8 { V4, V6 };

  constexpr SocketAddr() : tag_(Tag::V4), v4_() {}
  constexpr SocketAddr(SocketAddrV4 a) : tag_(Tag::V4), v4_(a) {}
  constexpr SocketAddr(SocketAddrV6 a) : tag_(Tag::V6), v6_(a) {}
  // A V6 address made here has flow label and scope 0.
  constexpr SocketAddr(IpAddr ip, u16 port) : SocketAddr(make(ip, port)) {}
  static constexpr SocketAddr new_(IpAddr ip, u16 port) { return SocketAddr(ip, port); }
  static constexpr SocketAddr V4(SocketAddrV4 a) { return SocketAddr(a); }
  static constexpr SocketAddr V6(SocketAddrV6 a) { return SocketAddr(a); }
  // The V4 form, then the V6 form.
  TARN_EXPORT static Result<SocketAddr, AddrParseError> from_str(Str s);

  constexpr Tag tag() const { return tag_; }
  constexpr bool is_ipv4() const { return tag_ == Tag::V4; }
  constexpr bool is_ipv6() const { return tag_ == Tag::V6; }
  // The address when it is of that family.
  Option<SocketAddrV4> as_v4() const {
    if (is_ipv4()) return Some(v4_);
    return None;
  }
  Option<SocketAddrV6> as_v6() const {
    if (is_ipv6()) return Some(v6_);
    return None;
  }
  // Calls the one of the two that fits the family with the address; both
  // return the same type.
  template <class F4, class F6>
  constexpr decltype(auto) match(F4&& on_v4, F6&& on_v6) const {
    if (is_ipv4()) return static_cast<F4&&>(on_v4)(v4_);
    return static_cast<F6&&>(on_v6)(v6_);
  }

  constexpr IpAddr ip() const { return is_ipv4() ? IpAddr(v4_.ip()) : IpAddr(v6_.ip()); }
  // The other family replaces the whole value, so flow label and scope go.
  constexpr void set_ip(IpAddr ip) {
    if (is_ipv4() != ip.is_ipv4()) {
      *this = SocketAddr(ip, port());
      return;
    }
    ip.match([&](const Ipv4Addr& a) { v4_.set_ip(a); }, [&](const Ipv6Addr& a) { v6_.set_ip(a); });
  }
  constexpr u16 port() const { return is_ipv4() ? v4_.port() : v6_.port(); }
  constexpr void set_port(u16 p) {
    if (is_ipv4())
      v4_.set_port(p);
    else
      v6_.set_port(p);
  }
  RawAddr as_raw() const { return is_ipv4() ? v4_.as_raw() : v6_.as_raw(); }

  friend constexpr bool operator==(const SocketAddr& a, const SocketAddr& b) {
    if (a.tag_ != b.tag_) return false;
    return a.is_ipv4() ? a.v4_ == b.v4_ : a.v6_ == b.v6_;
  }
  friend constexpr ::std::weak_ordering operator<=>(const SocketAddr& a, const SocketAddr& b) {
    if (a.tag_ != b.tag_) return a.tag_ <=> b.tag_;
    if (a.is_ipv4()) return a.v4_ <=> b.v4_;
    return a.v6_ <=> b.v6_;
  }

  core::fmt::Result fmt_display(core::fmt::Formatter& f) const {
    return is_ipv4() ? v4_.fmt_display(f) : v6_.fmt_display(f);
  }
  core::fmt::Result fmt_debug(core::fmt::Formatter& f) const { return fmt_display(f); }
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

// What `to_socket_addrs` yields: one ready address, or the owned list a
// resolution produced.
class SocketAddrs : public core::iter::Iterator<SocketAddrs> {
 public:
  static SocketAddrs one(SocketAddr a) { return SocketAddrs(a); }
  static SocketAddrs many(Vec<SocketAddr> v) { return SocketAddrs(static_cast<Vec<SocketAddr>&&>(v)); }

  Option<SocketAddr> next() {
    if (single_) {
      single_ = false;
      return Some(one_);
    }
    if (pos_ < many_.len()) return Some(many_[pos_++]);
    return None;
  }
  // Addresses not yet yielded.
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

// (host, port): a literal IPv4 or IPv6 address, else every address the
// resolver gives for the host, each with `port`.
TARN_EXPORT io::Result<SocketAddrs> resolve_host_port(Str host, u16 port);
// A whole socket address, else "host:port" split at the last ':' and
// resolved ("invalid socket address", "invalid port value").
TARN_EXPORT io::Result<SocketAddrs> resolve_text(Str text);

template <class T>
struct ToSocketAddrs {
  static io::Result<SocketAddrs> to_socket_addrs(const T& v)
    requires requires {
      { v.to_socket_addrs() } -> ::std::same_as<io::Result<SocketAddrs>>;
    }
  {
    return v.to_socket_addrs();
  }
};

template <class T>
concept IsToSocketAddrs = requires(const T& v) {
  { ToSocketAddrs<T>::to_socket_addrs(v) } -> ::std::same_as<io::Result<SocketAddrs>>;
};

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

template <detail::IpLike A, detail::PortInt P>
struct ToSocketAddrs<::std::pair<A, P>> {
  static io::Result<SocketAddrs> to_socket_addrs(const ::std::pair<A, P>& p) {
    if (!::std::in_range<u16>(p.second)) return Err(detail::bad_port());
    return Ok(SocketAddrs::one(SocketAddr(IpAddr(p.first), static_cast<u16>(p.second))));
  }
};
template <detail::HostText H, detail::PortInt P>
struct ToSocketAddrs<::std::pair<H, P>> {
  static io::Result<SocketAddrs> to_socket_addrs(const ::std::pair<H, P>& p) {
    if (!::std::in_range<u16>(p.second)) return Err(detail::bad_port());
    return resolve_host_port(detail::as_text(p.first), static_cast<u16>(p.second));
  }
};
template <detail::HostText H>
struct ToSocketAddrs<H> {
  static io::Result<SocketAddrs> to_socket_addrs(const H& s) { return resolve_text(detail::as_text(s)); }
};
// String literals.
template <usize N>
struct ToSocketAddrs<char[N]> {
  static io::Result<SocketAddrs> to_socket_addrs(const char (&s)[N]) {
    return resolve_text(Str::from_c(s));
  }
};
template <class T>
  requires ::std::same_as<::std::remove_const_t<T>, SocketAddr>
struct ToSocketAddrs<Slice<T>> {
  static io::Result<SocketAddrs> to_socket_addrs(const Slice<T>& s) {
    return Ok(SocketAddrs::many(Vec<SocketAddr>::from_slice(s)));
  }
};
template <class T, usize N>
  requires ::std::same_as<::std::remove_const_t<T>, SocketAddr>
struct ToSocketAddrs<T[N]> {
  static io::Result<SocketAddrs> to_socket_addrs(const T (&a)[N]) {
    return Ok(SocketAddrs::many(Vec<SocketAddr>::from_slice(Slice<const SocketAddr>(a))));
  }
};
template <>
struct ToSocketAddrs<Vec<SocketAddr>> {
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
