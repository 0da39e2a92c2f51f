// Address printing. Every text is rendered into a local buffer sized for the
// longest form, then written whole, or padded when the formatter asks for a
// width or precision.
#include "tarn/std/net/ip.hpp"

#include <netinet/in.h>

#include "tarn/std/net/text.hpp"

namespace tarn::std::net::ip {

static_assert(sizeof(Ipv4Addr) == sizeof(in_addr) && alignof(Ipv4Addr) == alignof(in_addr));
static_assert(sizeof(Ipv6Addr) == sizeof(in6_addr) && alignof(Ipv6Addr) == alignof(in6_addr));

namespace {
bool plain(const core::fmt::Formatter& f) { return f.width().is_none() && f.precision().is_none(); }
}  // namespace

core::fmt::Result Ipv4Addr::fmt_display(core::fmt::Formatter& f) const {
  text::Buf<text::V4_MAX> b;
  text::put_v4(b, *this);
  return plain(f) ? f.write_str(b.as_str()) : f.pad(b.as_str());
}

core::fmt::Result Ipv6Addr::fmt_display(core::fmt::Formatter& f) const {
  if (!plain(f)) {
    text::Buf<text::V6_MAX> b;
    text::put_v6(b, *this);
    return f.pad(b.as_str());
  }
  // The caller's flags (the alternate form, say) apply to every group, so
  // only the flag-free case may take the rendered text.
  if (f.flags() == 0) {
    text::Buf<text::V6_MAX> b;
    text::put_v6(b, *this);
    return f.write_str(b.as_str());
  }
  text::Layout l = text::v6_layout(*this);
  if (l.kind == text::Layout::Zero) return f.write_str("::");
  if (l.kind == text::Layout::Loopback) return f.write_str("::1");
  if (l.kind == text::Layout::Compat || l.kind == text::Layout::Mapped) {
    TARN_TRY(f.write_str(l.kind == text::Layout::Mapped ? Str("::ffff:") : Str("::")));
    return to_ipv4()->fmt_display(f);
  }
  auto groups = [&](usize from, usize to) -> core::fmt::Result {
    for (usize i = from; i < to; ++i) {
      if (i > from) TARN_TRY(f.write_str(":"));
      TARN_TRY(core::fmt::call<core::fmt::LowerHex>(segment(i), f));
    }
    return core::fmt::OK;
  };
  if (l.run_len < 2) return groups(0, 8);
  TARN_TRY(groups(0, l.run_start));
  TARN_TRY(f.write_str("::"));
  return groups(l.run_start + l.run_len, 8);
}

}  // namespace tarn::std::net::ip

namespace tarn::std::net::text {

Layout v6_layout(const ip::Ipv6Addr& a) {
  Layout l{Layout::Groups, 0, 0};
  if (a.is_unspecified()) {
    l.kind = Layout::Zero;
    return l;
  }
  if (a.is_loopback()) {
    l.kind = Layout::Loopback;
    return l;
  }
  if (a.to_ipv4().is_some()) {
    l.kind = a.segment(5) == 0xFFFF ? Layout::Mapped : Layout::Compat;
    return l;
  }
  // Only a strictly longer run replaces the best one: among equal runs the
  // first wins.
  usize cur_start = 0, cur_len = 0;
  for (usize i = 0; i < 8; ++i) {
    if (a.segment(i) == 0) {
      if (cur_len == 0) cur_start = i;
      ++cur_len;
      if (cur_len > l.run_len) {
        l.run_len = cur_len;
        l.run_start = cur_start;
      }
    } else {
      cur_len = 0;
    }
  }
  return l;
}

}  // namespace tarn::std::net::text

namespace tarn::core::fmt {
Result Debug<::tarn::std::net::ip::Ipv6MulticastScope>::fmt(
    const ::tarn::std::net::ip::Ipv6MulticastScope& s, Formatter& f) {
  using S = ::tarn::std::net::ip::Ipv6MulticastScope;
  switch (s) {
    case S::InterfaceLocal: return f.write_str("InterfaceLocal");
    case S::LinkLocal: return f.write_str("LinkLocal");
    case S::RealmLocal: return f.write_str("RealmLocal");
    case S::AdminLocal: return f.write_str("AdminLocal");
    case S::SiteLocal: return f.write_str("SiteLocal");
    case S::OrganizationLocal: return f.write_str("OrganizationLocal");
    case S::Global: return f.write_str("Global");
  }
  return OK;
}
}  // namespace tarn::core::fmt
