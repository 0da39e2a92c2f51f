// IP addresses: `Ipv4Addr` and `Ipv6Addr` stored exactly as the C `in_addr`
// and `in6_addr` (network order), `IpAddr` holding either, and their
// classification by the IANA special-purpose ranges. Parsing lives in
// net/parser.hpp, printing in net/ip.cpp.
#pragma once

#include <compare>

#include "tarn/core/fmt/mod.hpp"
#include "tarn/core/option.hpp"
#include "tarn/core/primitive.hpp"
#include "tarn/core/result.hpp"
#include "tarn/std/net/parser.hpp"

namespace tarn::std::net::ip {

/// The reach of an IPv6 multicast address, from its scope field
/// (`Ipv6Addr::multicast_scope`).
enum class Ipv6MulticastScope : u8 {
  /// Scope 1: this interface only.
  InterfaceLocal,
  /// Scope 2: the link.
  LinkLocal,
  /// Scope 3: the realm.
  RealmLocal,
  /// Scope 4: set by administration.
  AdminLocal,
  /// Scope 5: the site.
  SiteLocal,
  /// Scope 8: the organisation.
  OrganizationLocal,
  /// Scope 14: everywhere.
  Global,
};

// Needed early because `Ipv4Addr` names it as a return type; the two conversions are defined once
// both classes are complete.
class Ipv6Addr;

/// An IPv4 address, stored as the C `in_addr` (network order). Ordered and
/// compared as its 32-bit number; prints (also with `{:?}`) as "a.b.c.d".
/// The `is_` queries classify it by the IANA special-purpose ranges.
/// @snippet net.cpp ip
class Ipv4Addr {
 public:
  /// 0.0.0.0.
  constexpr Ipv4Addr() : o_{0, 0, 0, 0} {}
  /// The address a.b.c.d.
  static constexpr Ipv4Addr new_(u8 a, u8 b, u8 c, u8 d) { return Ipv4Addr(a, b, c, d); }
  /// The address of a 32-bit number; its most significant byte is the first
  /// octet.
  static constexpr Ipv4Addr from_bits(u32 v) {
    // Each cast keeps the low eight bits of the shifted value: 0x7F000001 gives 127, 0, 0, 1.
    return Ipv4Addr(static_cast<u8>(v >> 24), static_cast<u8>(v >> 16), static_cast<u8>(v >> 8),
                    static_cast<u8>(v));
  }
  /// The address of four octets, first octet first.
  static constexpr Ipv4Addr from(const u8 (&o)[4]) { return Ipv4Addr(o[0], o[1], o[2], o[3]); }
  /// The same as `from_bits`.
  static constexpr Ipv4Addr from(u32 v) { return from_bits(v); }
  /// Parses the whole text as "a.b.c.d": four decimal octets of at most 255
  /// without leading zeros ("010" is refused; the C library would read it as
  /// octal). Anything else is an `AddrParseError`.
  TARN_EXPORT static Result<Ipv4Addr, parser::AddrParseError> from_str(Str s);
  /// 127.0.0.1.
  static const Ipv4Addr LOCALHOST;
  /// 0.0.0.0.
  static const Ipv4Addr UNSPECIFIED;
  /// 255.255.255.255.
  static const Ipv4Addr BROADCAST;

  /// The four octets, first first: `a.octets()[0]`.
  struct Octets {
    /// The octets.
    u8 v[4];
    /// Octet `i` (0 to 3).
    constexpr u8 operator[](usize i) const { return v[i]; }
    /// Octet by octet.
    friend constexpr bool operator==(const Octets&, const Octets&) = default;
  };
  /// The four octets.
  constexpr Octets octets() const { return {{o_[0], o_[1], o_[2], o_[3]}}; }
  /// The address as a 32-bit number, first octet most significant.
  constexpr u32 to_bits() const {
    return u32(o_[0]) << 24 | u32(o_[1]) << 16 | u32(o_[2]) << 8 | u32(o_[3]);
  }
  /// The same as `to_bits`.
  explicit constexpr operator u32() const { return to_bits(); }

  /// 0.0.0.0.
  constexpr bool is_unspecified() const { return to_bits() == 0; }
  /// 127.0.0.0/8.
  constexpr bool is_loopback() const { return o_[0] == 127; }
  /// 10.0.0.0/8, 172.16.0.0/12 or 192.168.0.0/16.
  constexpr bool is_private() const {
    return o_[0] == 10 || (o_[0] == 172 && (o_[1] & 0xF0) == 16) || (o_[0] == 192 && o_[1] == 168);
  }
  /// 169.254.0.0/16.
  constexpr bool is_link_local() const { return o_[0] == 169 && o_[1] == 254; }
  /// 100.64.0.0/10, the carrier-grade NAT range.
  constexpr bool is_shared() const { return o_[0] == 100 && (o_[1] & 0xC0) == 64; }
  /// 192.0.0.0/24.
  constexpr bool is_ietf_protocol_assignment() const {
    return o_[0] == 192 && o_[1] == 0 && o_[2] == 0;
  }
  /// 198.18.0.0/15.
  constexpr bool is_benchmarking() const { return o_[0] == 198 && (o_[1] & 0xFE) == 18; }
  /// 240.0.0.0/4 except the broadcast address.
  constexpr bool is_reserved() const { return (o_[0] & 0xF0) == 240 && !is_broadcast(); }
  /// 224.0.0.0/4.
  constexpr bool is_multicast() const { return (o_[0] & 0xF0) == 224; }
  /// 255.255.255.255.
  constexpr bool is_broadcast() const { return to_bits() == 0xFFFFFFFFu; }
  /// 192.0.2.0/24, 198.51.100.0/24 or 203.0.113.0/24.
  constexpr bool is_documentation() const {
    // Dropping the last octet leaves the /24 network, compared with 192.0.2, 198.51.100 and
    // 203.0.113.
    u32 net = to_bits() >> 8;
    return net == 0xC00002 || net == 0xC63364 || net == 0xCB0071;
  }
  /// Reachable on the public internet: in none of the special ranges above
  /// nor in 0.0.0.0/8, except the relay addresses 192.0.0.9 and 192.0.0.10.
  constexpr bool is_global() const {
    // The two anycast relay addresses are the exceptions inside 192.0.0.0/24.
    if (to_bits() == 0xC0000009u || to_bits() == 0xC000000Au) return true;
    return !is_private() && !is_loopback() && !is_link_local() && !is_broadcast() &&
           !is_documentation() && !is_shared() && !is_ietf_protocol_assignment() &&
           !is_reserved() && !is_benchmarking() && o_[0] != 0;
  }

  /// The IPv4-compatible IPv6 address "::a.b.c.d".
  inline constexpr Ipv6Addr to_ipv6_compatible() const;
  /// The IPv4-mapped IPv6 address "::ffff:a.b.c.d".
  inline constexpr Ipv6Addr to_ipv6_mapped() const;

  /// The same 32 bits.
  friend constexpr bool operator==(const Ipv4Addr& a, const Ipv4Addr& b) {
    return a.to_bits() == b.to_bits();
  }
  /// Ordered as 32-bit numbers.
  friend constexpr ::std::strong_ordering operator<=>(const Ipv4Addr& a, const Ipv4Addr& b) {
    return a.to_bits() <=> b.to_bits();
  }

  // "a.b.c.d"; Debug is the same text.
  TARN_EXPORT core::fmt::Result fmt_display(core::fmt::Formatter& f) const;
  core::fmt::Result fmt_debug(core::fmt::Formatter& f) const { return fmt_display(f); }

 private:
  constexpr Ipv4Addr(u8 a, u8 b, u8 c, u8 d) : o_{a, b, c, d} {}
  // in_addr is 4-aligned; keep the same alignment so arrays match too.
  alignas(4) u8 o_[4];
};

inline constexpr Ipv4Addr Ipv4Addr::LOCALHOST = Ipv4Addr::new_(127, 0, 0, 1);
inline constexpr Ipv4Addr Ipv4Addr::UNSPECIFIED = Ipv4Addr::new_(0, 0, 0, 0);
inline constexpr Ipv4Addr Ipv4Addr::BROADCAST = Ipv4Addr::new_(255, 255, 255, 255);

/// An IPv6 address, stored as the C `in6_addr` (network order). Ordered
/// and compared byte by byte; prints (also with `{:?}`) in the compressed
/// form ("2001:db8::1": lower-case groups without leading zeros, the
/// longest run of two or more zero groups as "::"; "::a.b.c.d" and
/// "::ffff:a.b.c.d" for the IPv4-compatible and mapped forms).
/// @snippet net.cpp ip
class Ipv6Addr {
 public:
  /// `::`.
  constexpr Ipv6Addr() : o_{} {}
  /// The address of eight 16-bit groups, first group first.
  static constexpr Ipv6Addr new_(u16 a, u16 b, u16 c, u16 d, u16 e, u16 f, u16 g, u16 h) {
    const u16 s[8] = {a, b, c, d, e, f, g, h};
    return from_segments(s);
  }
  /// The address of eight groups.
  static constexpr Ipv6Addr from_segments(const u16 (&s)[8]) {
    Ipv6Addr r;
    for (usize i = 0; i < 8; ++i) {
      // The high byte goes first regardless of host order: group 0x2001 is stored as 0x20, 0x01.
      r.o_[2 * i] = static_cast<u8>(s[i] >> 8);
      r.o_[2 * i + 1] = static_cast<u8>(s[i]);
    }
    return r;
  }
  /// The address of sixteen octets in network order.
  static constexpr Ipv6Addr from(const u8 (&o)[16]) {
    Ipv6Addr r;
    for (usize i = 0; i < 16; ++i) r.o_[i] = o[i];
    return r;
  }
  /// The address of a 128-bit number, first octet most significant.
  static constexpr Ipv6Addr from_bits(u128 v) {
    Ipv6Addr r;
    // Byte 0 takes the top eight bits with a shift of 120, and byte 15 the lowest with a shift of
    // 0.
    for (usize i = 0; i < 16; ++i) r.o_[i] = static_cast<u8>(v >> (8 * (15 - i)));
    return r;
  }
  /// The same as `from_segments`.
  static constexpr Ipv6Addr from(const u16 (&s)[8]) { return from_segments(s); }
  /// The same as `from_bits`.
  static constexpr Ipv6Addr from(u128 v) { return from_bits(v); }
  /// Parses the whole text as an IPv6 address: up to eight groups of one to
  /// four hex digits, one "::" for a run of zero groups, and optionally an
  /// IPv4 address as the last 32 bits ("::ffff:10.0.0.1"). No brackets, no
  /// scope. Anything else is an `AddrParseError`.
  TARN_EXPORT static Result<Ipv6Addr, parser::AddrParseError> from_str(Str s);
  /// `::1`.
  static const Ipv6Addr LOCALHOST;
  /// `::`.
  static const Ipv6Addr UNSPECIFIED;

  /// The sixteen octets in network order: `a.octets()[15]`.
  struct Octets {
    /// The octets.
    u8 v[16];
    /// Octet `i` (0 to 15).
    constexpr u8 operator[](usize i) const { return v[i]; }
    /// Octet by octet.
    friend constexpr bool operator==(const Octets&, const Octets&) = default;
  };
  /// The eight 16-bit groups, first first: `a.segments()[0]`.
  struct Segments {
    /// The groups.
    u16 v[8];
    /// Group `i` (0 to 7).
    constexpr u16 operator[](usize i) const { return v[i]; }
    /// Group by group.
    friend constexpr bool operator==(const Segments&, const Segments&) = default;
  };
  /// The sixteen octets.
  constexpr Octets octets() const {
    Octets r{};
    for (usize i = 0; i < 16; ++i) r.v[i] = o_[i];
    return r;
  }
  /// Group `i` (0 to 7).
  constexpr u16 segment(usize i) const { return static_cast<u16>(o_[2 * i] << 8 | o_[2 * i + 1]); }
  /// The eight groups.
  constexpr Segments segments() const {
    Segments r{};
    for (usize i = 0; i < 8; ++i) r.v[i] = segment(i);
    return r;
  }
  /// The address as a 128-bit number, first octet most significant.
  constexpr u128 to_bits() const {
    u128 v = 0;
    // Each round moves the earlier bytes up by eight bits, so byte 0 ends at the top; this
    // reverses `from_bits`.
    for (usize i = 0; i < 16; ++i) v = v << 8 | o_[i];
    return v;
  }
  /// The same as `to_bits`.
  explicit constexpr operator u128() const { return to_bits(); }

  /// `::`.
  constexpr bool is_unspecified() const { return to_bits() == 0; }
  /// `::1`.
  constexpr bool is_loopback() const { return to_bits() == 1; }
  /// ff00::/8.
  constexpr bool is_multicast() const { return o_[0] == 0xFF; }
  /// 2001:db8::/32.
  constexpr bool is_documentation() const { return segment(0) == 0x2001 && segment(1) == 0xDB8; }
  /// fc00::/7.
  constexpr bool is_unique_local() const { return (o_[0] & 0xFE) == 0xFC; }
  /// fe80::/10.
  constexpr bool is_unicast_link_local() const { return (segment(0) & 0xFFC0) == 0xFE80; }
  /// fe80::/64, the part of fe80::/10 that is in use.
  constexpr bool is_unicast_link_local_strict() const {
    // Narrower than the test above: the first 64 bits must be exactly fe80:0:0:0, so fe80:0:0:1::1
    // passes that test but fails this one.
    return segment(0) == 0xFE80 && segment(1) == 0 && segment(2) == 0 && segment(3) == 0;
  }
  /// fec0::/10 (deprecated).
  constexpr bool is_unicast_site_local() const { return (segment(0) & 0xFFC0) == 0xFEC0; }
  /// A unicast address in none of the ranges above (nor `::`, `::1`).
  constexpr bool is_unicast_global() const {
    // Defined by exclusion: whatever no test claims is global. Site-local is not tested, so
    // fec0::1 counts as global.
    return !is_multicast() && !is_loopback() && !is_unicast_link_local() && !is_unique_local() &&
           !is_unspecified() && !is_documentation();
  }
  /// The scope of a multicast address; none for other addresses and for
  /// unassigned scope values.
  Option<Ipv6MulticastScope> multicast_scope() const {
    if (!is_multicast()) return None;
    // The scope is the low half of the second byte; the high half holds flags and is masked off,
    // so ff02::1 and ff12::1 are both LinkLocal. A number without a case gives None although the
    // address is multicast.
    switch (o_[1] & 0x0F) {
      case 1: return Some(Ipv6MulticastScope::InterfaceLocal);
      case 2: return Some(Ipv6MulticastScope::LinkLocal);
      case 3: return Some(Ipv6MulticastScope::RealmLocal);
      case 4: return Some(Ipv6MulticastScope::AdminLocal);
      case 5: return Some(Ipv6MulticastScope::SiteLocal);
      case 8: return Some(Ipv6MulticastScope::OrganizationLocal);
      case 14: return Some(Ipv6MulticastScope::Global);
      default: return None;
    }
  }
  /// A multicast address of global scope, or a global unicast address.
  constexpr bool is_global() const {
    // Multicast must be decided first, by scope alone, because `is_unicast_global` rejects it:
    // ff0e::1 is global and ff02::1 is not.
    if (is_multicast()) return (o_[1] & 0x0F) == 14;
    return is_unicast_global();
  }

  /// The IPv4 address of an IPv4-compatible ("::a.b.c.d") or mapped
  /// ("::ffff:a.b.c.d") address, else none. `::` and `::1` count as compatible
  /// (0.0.0.0 and 0.0.0.1).
  Option<Ipv4Addr> to_ipv4() const {
    for (usize i = 0; i < 10; ++i)
      if (o_[i] != 0) return None;
    if (!((o_[10] == 0 && o_[11] == 0) || (o_[10] == 0xFF && o_[11] == 0xFF))) return None;
    return Some(Ipv4Addr::new_(o_[12], o_[13], o_[14], o_[15]));
  }
  /// The IPv4 address of an IPv4-mapped address ("::ffff:a.b.c.d"), else none.
  Option<Ipv4Addr> to_ipv4_mapped() const {
    for (usize i = 0; i < 10; ++i)
      if (o_[i] != 0) return None;
    if (o_[10] != 0xFF || o_[11] != 0xFF) return None;
    return Some(Ipv4Addr::new_(o_[12], o_[13], o_[14], o_[15]));
  }

  /// The same 16 bytes.
  friend constexpr bool operator==(const Ipv6Addr& a, const Ipv6Addr& b) {
    for (usize i = 0; i < 16; ++i)
      if (a.o_[i] != b.o_[i]) return false;
    return true;
  }
  /// Ordered byte by byte, which is group by group.
  friend constexpr ::std::strong_ordering operator<=>(const Ipv6Addr& a, const Ipv6Addr& b) {
    // The first differing byte decides: 2001:db8::1 orders before 2001:db9:: because byte 3 is
    // 0xB8 against 0xB9.
    for (usize i = 0; i < 16; ++i)
      if (a.o_[i] != b.o_[i]) return a.o_[i] <=> b.o_[i];
    return ::std::strong_ordering::equal;
  }

  // The compressed text form; Debug is the same text.
  TARN_EXPORT core::fmt::Result fmt_display(core::fmt::Formatter& f) const;
  core::fmt::Result fmt_debug(core::fmt::Formatter& f) const { return fmt_display(f); }

 private:
  // Bytes alone would be 1-aligned; ip.cpp asserts that size and alignment equal those of
  // `in6_addr`.
  alignas(4) u8 o_[16];
};

inline constexpr Ipv6Addr Ipv6Addr::LOCALHOST = Ipv6Addr::new_(0, 0, 0, 0, 0, 0, 0, 1);
inline constexpr Ipv6Addr Ipv6Addr::UNSPECIFIED = Ipv6Addr::new_(0, 0, 0, 0, 0, 0, 0, 0);

// Puts the octets in the low 32 bits and leaves the rest zero. `to_ipv4` reverses this, but
// `to_ipv4_mapped` returns None for the result.
constexpr Ipv6Addr Ipv4Addr::to_ipv6_compatible() const {
  const u8 b[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, o_[0], o_[1], o_[2], o_[3]};
  return Ipv6Addr::from(b);
}
// The two 0xFF bytes mark the address as mapped, so both `to_ipv4` and `to_ipv4_mapped` recover
// the original.
constexpr Ipv6Addr Ipv4Addr::to_ipv6_mapped() const {
  const u8 b[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, o_[0], o_[1], o_[2], o_[3]};
  return Ipv6Addr::from(b);
}

/// An IPv4 or an IPv6 address. Converts implicitly from either; every V4
/// orders before every V6; prints as the address it holds.
/// @snippet net.cpp ip
class IpAddr {
 public:
  /// The family held.
  enum class Tag : u8 { V4, V6 };

  /// 0.0.0.0.
  constexpr IpAddr() : tag_(Tag::V4), v4_() {}
  /// Holds an IPv4 address.
  constexpr IpAddr(Ipv4Addr a) : tag_(Tag::V4), v4_(a) {}
  /// Holds an IPv6 address.
  constexpr IpAddr(Ipv6Addr a) : tag_(Tag::V6), v6_(a) {}
  /// Holds an IPv4 address.
  static constexpr IpAddr V4(Ipv4Addr a) { return IpAddr(a); }
  /// Holds an IPv6 address.
  static constexpr IpAddr V6(Ipv6Addr a) { return IpAddr(a); }
  /// The IPv4 address of four octets.
  static constexpr IpAddr from(const u8 (&o)[4]) { return IpAddr(Ipv4Addr::from(o)); }
  /// The IPv6 address of sixteen octets.
  static constexpr IpAddr from(const u8 (&o)[16]) { return IpAddr(Ipv6Addr::from(o)); }
  /// The IPv6 address of eight groups.
  static constexpr IpAddr from(const u16 (&s)[8]) { return IpAddr(Ipv6Addr::from_segments(s)); }
  /// Parses the whole text as an IPv4 address, else as an IPv6 address; an
  /// `AddrParseError` when it is neither.
  TARN_EXPORT static Result<IpAddr, parser::AddrParseError> from_str(Str s);

  /// The family held.
  constexpr Tag tag() const { return tag_; }
  /// Holds an IPv4 address.
  constexpr bool is_ipv4() const { return tag_ == Tag::V4; }
  /// Holds an IPv6 address.
  constexpr bool is_ipv6() const { return tag_ == Tag::V6; }
  /// The IPv4 address, if that is the family.
  Option<Ipv4Addr> as_v4() const {
    if (is_ipv4()) return Some(v4_);
    return None;
  }
  /// The IPv6 address, if that is the family.
  Option<Ipv6Addr> as_v6() const {
    if (is_ipv6()) return Some(v6_);
    return None;
  }
  /// Calls `on_v4` or `on_v6`, whichever fits the family, with the address;
  /// both must return the same type:
  /// `ip.match([](Ipv4Addr a) { return 4; }, [](Ipv6Addr a) { return 6; })`.
  template <class F4, class F6>
  constexpr decltype(auto) match(F4&& on_v4, F6&& on_v6) const {
    if (is_ipv4()) return static_cast<F4&&>(on_v4)(v4_);
    return static_cast<F6&&>(on_v6)(v6_);
  }

  /// The family's `is_unspecified`.
  constexpr bool is_unspecified() const {
    // The tag must pick the member, because reading the inactive one of the union is undefined
    // behaviour. The other queries dispatch the same way.
    return is_ipv4() ? v4_.is_unspecified() : v6_.is_unspecified();
  }
  /// The family's `is_loopback`.
  constexpr bool is_loopback() const { return is_ipv4() ? v4_.is_loopback() : v6_.is_loopback(); }
  /// The family's `is_global`.
  constexpr bool is_global() const { return is_ipv4() ? v4_.is_global() : v6_.is_global(); }
  /// The family's `is_multicast`.
  constexpr bool is_multicast() const {
    return is_ipv4() ? v4_.is_multicast() : v6_.is_multicast();
  }
  /// The family's `is_documentation`.
  constexpr bool is_documentation() const {
    return is_ipv4() ? v4_.is_documentation() : v6_.is_documentation();
  }

  /// The same family and address.
  friend constexpr bool operator==(const IpAddr& a, const IpAddr& b) {
    if (a.tag_ != b.tag_) return false;
    return a.is_ipv4() ? a.v4_ == b.v4_ : a.v6_ == b.v6_;
  }
  /// Every V4 before every V6, then by address.
  friend constexpr ::std::strong_ordering operator<=>(const IpAddr& a, const IpAddr& b) {
    if (a.tag_ != b.tag_) return a.tag_ <=> b.tag_;
    return a.is_ipv4() ? a.v4_ <=> b.v4_ : a.v6_ <=> b.v6_;
  }
  /// Holds exactly `b`.
  friend constexpr bool operator==(const IpAddr& a, const Ipv4Addr& b) {
    // The tag test comes first so that `v4_` is read only when it is the active member.
    return a.is_ipv4() && a.v4_ == b;
  }
  /// Holds exactly `b`.
  friend constexpr bool operator==(const IpAddr& a, const Ipv6Addr& b) {
    return a.is_ipv6() && a.v6_ == b;
  }
  /// Ordered as `a <=> IpAddr(b)`.
  friend constexpr ::std::strong_ordering operator<=>(const IpAddr& a, const Ipv4Addr& b) {
    // A V6 is above any V4, so the tag settles it without reading `v4_`.
    if (a.is_ipv6()) return ::std::strong_ordering::greater;
    return a.v4_ <=> b;
  }
  /// Ordered as `a <=> IpAddr(b)`.
  friend constexpr ::std::strong_ordering operator<=>(const IpAddr& a, const Ipv6Addr& b) {
    if (a.is_ipv4()) return ::std::strong_ordering::less;
    return a.v6_ <=> b;
  }

  core::fmt::Result fmt_display(core::fmt::Formatter& f) const {
    return is_ipv4() ? v4_.fmt_display(f) : v6_.fmt_display(f);
  }
  core::fmt::Result fmt_debug(core::fmt::Formatter& f) const { return fmt_display(f); }

 private:
  // Names the active union member. The constructors set the two together, and code that changes
  // one must change the other.
  Tag tag_;
  union {
    Ipv4Addr v4_;
    Ipv6Addr v6_;
  };
};

}  // namespace tarn::std::net::ip

namespace tarn::core::fmt {
/// `{:?}` of an `Ipv6MulticastScope`: its name ("LinkLocal").
template <>
struct Debug<::tarn::std::net::ip::Ipv6MulticastScope> {
  /// Writes the name.
  TARN_EXPORT static Result fmt(const ::tarn::std::net::ip::Ipv6MulticastScope& s, Formatter& f);
};
}  // namespace tarn::core::fmt
