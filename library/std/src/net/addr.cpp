/*
 * Renders socket addresses as text and turns host names or address texts into lists of socket
 * addresses. Both resolvers try a literal parse first and start a system lookup only when that
 * fails; lookup results then pass through one helper that stamps the port on them. Compile-time
 * checks tie the two address classes to the C socket records, which lets their raw pointers go
 * straight to socket calls.
 */
#include "tarn/std/net/addr.hpp"

#include <netinet/in.h>

#include <cstddef>

#include "tarn/std/net/text.hpp"
#include "tarn/std/sys_common/net.hpp"

namespace tarn::std::net::addr {

// Does nothing at run time. The checks sit in a member because `offsetof` here names private
// fields; reordering or resizing a field stops the build.
void SocketAddrV4::check_layout() {
  static_assert(sizeof(SocketAddrV4) == sizeof(sockaddr_in));
  static_assert(alignof(SocketAddrV4) == alignof(sockaddr_in));
  static_assert(offsetof(SocketAddrV4, family_) == offsetof(sockaddr_in, sin_family));
  static_assert(offsetof(SocketAddrV4, port_) == offsetof(sockaddr_in, sin_port));
  static_assert(offsetof(SocketAddrV4, ip_) == offsetof(sockaddr_in, sin_addr));
  static_assert(offsetof(SocketAddrV4, zero_) == offsetof(sockaddr_in, sin_zero));
  static_assert(detail::AF_INET_ == AF_INET);
}

void SocketAddrV6::check_layout() {
  static_assert(sizeof(SocketAddrV6) == sizeof(sockaddr_in6));
  static_assert(alignof(SocketAddrV6) == alignof(sockaddr_in6));
  static_assert(offsetof(SocketAddrV6, family_) == offsetof(sockaddr_in6, sin6_family));
  static_assert(offsetof(SocketAddrV6, port_) == offsetof(sockaddr_in6, sin6_port));
  static_assert(offsetof(SocketAddrV6, flowinfo_) == offsetof(sockaddr_in6, sin6_flowinfo));
  static_assert(offsetof(SocketAddrV6, ip_) == offsetof(sockaddr_in6, sin6_addr));
  static_assert(offsetof(SocketAddrV6, scope_id_) == offsetof(sockaddr_in6, sin6_scope_id));
  static_assert(detail::AF_INET6_ == AF_INET6);
}

namespace {
bool plain(const core::fmt::Formatter& f) { return f.width().is_none() && f.precision().is_none(); }
}  // namespace

// The embedded address prints with a plain formatter, so the caller's flags
// never reach it; the rendered text serves both paths.
core::fmt::Result SocketAddrV4::fmt_display(core::fmt::Formatter& f) const {
  text::Buf<text::SOCKET_V4_MAX> b;
  text::put_v4(b, ip_);
  b.put(':');
  text::put_dec(b, port());
  return plain(f) ? f.write_str(b.as_str()) : f.pad(b.as_str());
}

core::fmt::Result SocketAddrV6::fmt_display(core::fmt::Formatter& f) const {
  text::Buf<text::SOCKET_V6_MAX> b;
  b.put('[');
  text::put_v6(b, ip_);
  // Scope 0 is left out: fe80::1 with port 80 prints as "[fe80::1%2]:80" for scope 2 and
  // "[fe80::1]:80" for scope 0. The flow label is not printed, so addresses differing only there
  // look the same.
  if (scope_id_ != 0) {
    b.put('%');
    text::put_dec(b, scope_id_);
  }
  b.put("]:");
  text::put_dec(b, port());
  return plain(f) ? f.write_str(b.as_str()) : f.pad(b.as_str());
}

namespace {
// Drains the lookup in its own order. A lookup that yields nothing still gives Ok with an empty
// sequence, which `each_addr` turns into an error.
io::Result<SocketAddrs> collect(sys_common::net::LookupHost&& lh) {
  Vec<SocketAddr> v;
  u16 port = lh.port();
  while (Option<SocketAddr> a = lh.next()) {
    a->set_port(port);
    v.push(*a);
  }
  return Ok(SocketAddrs::many(static_cast<Vec<SocketAddr>&&>(v)));
}
}  // namespace

io::Result<SocketAddrs> resolve_host_port(Str host, u16 port) {
  auto v4 = Ipv4Addr::from_str(host);
  if (v4.is_ok()) return Ok(SocketAddrs::one(SocketAddrV4(v4.value(), port)));
  auto v6 = Ipv6Addr::from_str(host);
  if (v6.is_ok()) return Ok(SocketAddrs::one(SocketAddrV6(v6.value(), port, 0, 0)));
  // A failed lookup returns its error from here, before `collect` runs.
  sys_common::net::LookupHost lh = TARN_TRY(sys_common::net::LookupHost::from_host_port(host, port));
  return collect(static_cast<sys_common::net::LookupHost&&>(lh));
}

io::Result<SocketAddrs> resolve_text(Str text) {
  auto sa = SocketAddr::from_str(text);
  if (sa.is_ok()) return Ok(SocketAddrs::one(sa.value()));
  sys_common::net::LookupHost lh = TARN_TRY(sys_common::net::LookupHost::from_str(text));
  return collect(static_cast<sys_common::net::LookupHost&&>(lh));
}

}  // namespace tarn::std::net::addr
