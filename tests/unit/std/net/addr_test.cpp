// IP and socket addresses: layout, accessors, ordering, the parsers (tables
// of edge cases, then inet_pton/inet_ntop on random addresses), printing and
// the classification ranges.
#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstddef>
#include <cstring>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "support/prelude.hpp"
#include "support/show.hpp"

namespace net = tarn::std::net;
namespace io = tarn::std::io;
using net::IpAddr;
using net::Ipv4Addr;
using net::Ipv6Addr;
using net::Ipv6MulticastScope;
using net::SocketAddr;
using net::SocketAddrV4;
using net::SocketAddrV6;

namespace {

// Passes the length along with the pointer, so the end of the text is not found by looking for a
// NUL.
Str S(const std::string& s) { return Str(s.data(), s.size()); }

// For literals that are known to parse, since unwrap has no address to return for a malformed
// text.
Ipv6Addr v6(const char* s) { return Ipv6Addr::from_str(Str::from_c(s)).unwrap(); }
Ipv4Addr v4(const char* s) { return Ipv4Addr::from_str(Str::from_c(s)).unwrap(); }

TEST(NetAddr, LayoutIsTheCStructures) {
  // Checked at compile time, because the memcpy calls below copy the size of the C structure out
  // of these types and would read past a smaller one.
  static_assert(sizeof(Ipv4Addr) == sizeof(in_addr));
  static_assert(sizeof(Ipv6Addr) == sizeof(in6_addr));
  static_assert(sizeof(SocketAddrV4) == 16 && sizeof(SocketAddrV6) == 28);
  // The two port bytes differ on purpose: a port stored in the wrong order would read back as
  // 0x3412.
  SocketAddrV4 a(Ipv4Addr::new_(1, 2, 3, 4), 0x1234);
  sockaddr_in in;
  std::memcpy(&in, &a, sizeof in);
  EXPECT_EQ(in.sin_family, AF_INET);
  EXPECT_EQ(ntohs(in.sin_port), 0x1234);
  EXPECT_EQ(ntohl(in.sin_addr.s_addr), 0x01020304u);
  // The padding must be written as zeros, not left with whatever the memory held.
  for (unsigned char z : in.sin_zero) EXPECT_EQ(z, 0);

  SocketAddrV6 b(Ipv6Addr::new_(0x2001, 0xdb8, 0, 0, 0, 0, 0, 1), 443, 0xABCDEF, 7);
  sockaddr_in6 in6;
  std::memcpy(&in6, &b, sizeof in6);
  EXPECT_EQ(in6.sin6_family, AF_INET6);
  EXPECT_EQ(ntohs(in6.sin6_port), 443);
  EXPECT_EQ(in6.sin6_flowinfo, 0xABCDEFu);  // stored unchanged, not byte-swapped
  EXPECT_EQ(in6.sin6_scope_id, 7u);
  // Network order puts the high byte first, so the group 0x2001 starts with 0x20 and the final
  // group 1 ends in byte 15.
  EXPECT_EQ(in6.sin6_addr.s6_addr[0], 0x20);
  EXPECT_EQ(in6.sin6_addr.s6_addr[15], 1);
}

TEST(NetAddr, Conversions) {
  Ipv4Addr a = Ipv4Addr::new_(192, 168, 1, 2);
  // The first octet is the highest byte: 192 is 0xC0, 168 is 0xA8, then 01 and 02.
  EXPECT_EQ(a.to_bits(), 0xC0A80102u);
  EXPECT_EQ(Ipv4Addr::from(0xC0A80102u), a);
  const u8 o4[4] = {192, 168, 1, 2};
  EXPECT_EQ(Ipv4Addr::from(o4), a);
  EXPECT_EQ(a.octets()[0], 192);

  Ipv6Addr b = Ipv6Addr::new_(1, 2, 3, 4, 5, 6, 7, 0xFFFF);
  EXPECT_EQ(b.segments()[7], 0xFFFF);
  // Segment n covers octets 2n and 2n+1, high byte first. Segment 7 is therefore octets 14 and 15,
  // and the 1 of segment 0 lies in octet 1.
  EXPECT_EQ(b.octets()[14], 0xFF);
  EXPECT_EQ(b.octets()[1], 1);
  EXPECT_EQ(Ipv6Addr::from(b.to_bits()), b);
  const u16 seg[8] = {1, 2, 3, 4, 5, 6, 7, 0xFFFF};
  EXPECT_EQ(Ipv6Addr::from(seg), b);
  EXPECT_EQ(IpAddr::from(seg), IpAddr(b));
  EXPECT_TRUE(IpAddr::from(o4).is_ipv4());

  EXPECT_EQ(disp(a.to_ipv6_compatible()), "::192.168.1.2");
  EXPECT_EQ(disp(a.to_ipv6_mapped()), "::ffff:192.168.1.2");
  // to_ipv4 takes both embedded forms, six zero groups or five zero groups and ffff, so even "::1"
  // gives 0.0.0.1. to_ipv4_mapped takes only the ffff form. With fffe or a non-zero first group
  // neither applies.
  struct {
    const char* text;
    const char* v4;  // nullptr: none
    const char* mapped;
  } cases[] = {
      {"::", "0.0.0.0", nullptr},
      {"::1", "0.0.0.1", nullptr},
      {"::ffff:1.2.3.4", "1.2.3.4", "1.2.3.4"},
      {"::1.2.3.4", "1.2.3.4", nullptr},
      {"::fffe:1.2.3.4", nullptr, nullptr},
      {"1::1.2.3.4", nullptr, nullptr},
  };
  for (auto& c : cases) {
    auto t = v6(c.text).to_ipv4();
    ASSERT_EQ(t.is_some(), c.v4 != nullptr) << c.text;
    if (c.v4) {
      EXPECT_EQ(disp(*t), c.v4);
    }
    auto m = v6(c.text).to_ipv4_mapped();
    ASSERT_EQ(m.is_some(), c.mapped != nullptr) << c.text;
    if (c.mapped) {
      EXPECT_EQ(disp(*m), c.mapped);
    }
  }
}

TEST(NetAddr, SocketAddressAccessors) {
  SocketAddr s(IpAddr(Ipv6Addr::LOCALHOST), 80);
  EXPECT_TRUE(s.is_ipv6());
  EXPECT_EQ(s.as_v6().unwrap().flowinfo(), 0u);
  EXPECT_EQ(s.port(), 80);
  s.set_port(8080);
  EXPECT_EQ(s.port(), 8080);

  SocketAddrV6 full(Ipv6Addr::LOCALHOST, 1, 9, 3);
  SocketAddr t(full);
  t.set_ip(IpAddr(Ipv6Addr::UNSPECIFIED));  // same family: only the address
  EXPECT_EQ(t.as_v6().unwrap().flowinfo(), 9u);
  EXPECT_EQ(t.as_v6().unwrap().scope_id(), 3u);
  // The port 1 survives the change to V4, but flowinfo 9 and scope 3 have no place there. They
  // come back as 0 when the address turns into V6 again.
  t.set_ip(IpAddr(Ipv4Addr::LOCALHOST));  // other family: the whole value
  ASSERT_TRUE(t.is_ipv4());
  EXPECT_EQ(t.port(), 1);
  t.set_ip(IpAddr(Ipv6Addr::LOCALHOST));
  EXPECT_EQ(t.as_v6().unwrap().flowinfo(), 0u);
  EXPECT_EQ(t.as_v6().unwrap().scope_id(), 0u);
  EXPECT_EQ(t.ip(), IpAddr(Ipv6Addr::LOCALHOST));

  full.set_flowinfo(5);
  full.set_scope_id(6);
  full.set_port(7);
  EXPECT_EQ(full.flowinfo(), 5u);
  EXPECT_EQ(full.scope_id(), 6u);
  EXPECT_EQ(full.port(), 7);
}

// The family is checked on every access: the wrong one gives nothing, and no
// accessor reads the other member unchecked.
template <class T>
concept HasUncheckedAccess = requires(const T& a) { a.v4(); } || requires(const T& a) { a.v6(); };
// A compile-time check: giving either type a callable v4() or v6() stops the build.
static_assert(!HasUncheckedAccess<IpAddr> && !HasUncheckedAccess<SocketAddr>);

TEST(NetAddr, CheckedFamilyAccess) {
  const IpAddr ips[] = {IpAddr(Ipv4Addr::new_(10, 0, 0, 1)), IpAddr(Ipv6Addr::new_(0xfe80, 0, 0, 0, 0, 0, 0, 7))};
  for (const IpAddr& ip : ips) {
    EXPECT_EQ(ip.as_v4().is_some(), ip.is_ipv4()) << disp(ip);
    EXPECT_EQ(ip.as_v6().is_some(), ip.is_ipv6()) << disp(ip);
    // match runs the handler of the family that is held, and the prefix in the result shows which
    // one ran.
    std::string seen = ip.match([](const Ipv4Addr& a) { return "v4 " + disp(a); },
                                [](const Ipv6Addr& a) { return "v6 " + disp(a); });
    EXPECT_EQ(seen, (ip.is_ipv4() ? "v4 " : "v6 ") + disp(ip));
    SocketAddr sa(ip, 443);
    EXPECT_EQ(sa.as_v4().is_some(), ip.is_ipv4());
    EXPECT_EQ(sa.as_v6().is_some(), ip.is_ipv6());
    if (auto a = sa.as_v4()) {
      EXPECT_EQ(IpAddr(a->ip()), ip);
    }
    if (auto a = sa.as_v6()) {
      EXPECT_EQ(IpAddr(a->ip()), ip);
    }
    // The scope is added to make a stray one visible: an address built from an IP and a port has
    // scope 0, so the V6 handler must give 443 as well. The cast brings the sum back to the u16
    // the port needs.
    u16 port = sa.match([](const SocketAddrV4& a) { return a.port(); },
                        [](const SocketAddrV6& a) { return static_cast<u16>(a.port() + a.scope_id()); });
    EXPECT_EQ(port, 443);
  }
  EXPECT_TRUE(IpAddr(Ipv4Addr::LOCALHOST).as_v6().is_none());
  EXPECT_TRUE(SocketAddr(IpAddr(Ipv6Addr::LOCALHOST), 1).as_v4().is_none());
}

TEST(NetAddr, Ordering) {
  EXPECT_LT(Ipv4Addr::new_(1, 2, 3, 4), Ipv4Addr::new_(1, 2, 3, 5));
  // The order is by number, not by text, where "10" would sort before "9".
  EXPECT_LT(Ipv4Addr::new_(9, 0, 0, 0), Ipv4Addr::new_(10, 0, 0, 0));
  // The first group that differs decides, so the large last group on the left does not count.
  EXPECT_LT(v6("1::ffff"), v6("2::"));
  // Every V4 before every V6, also against bare addresses.
  EXPECT_LT(IpAddr(Ipv4Addr::BROADCAST), IpAddr(Ipv6Addr::UNSPECIFIED));
  EXPECT_GT(IpAddr(Ipv6Addr::UNSPECIFIED), Ipv4Addr::BROADCAST);
  EXPECT_LT(IpAddr(Ipv4Addr::BROADCAST), Ipv6Addr::UNSPECIFIED);
  EXPECT_TRUE(IpAddr(Ipv4Addr::LOCALHOST) == Ipv4Addr::LOCALHOST);
  // Both addresses are all zero bits, so only the family keeps them apart.
  EXPECT_FALSE(IpAddr(Ipv4Addr::UNSPECIFIED) == Ipv6Addr::UNSPECIFIED);

  SocketAddrV4 a(Ipv4Addr::new_(1, 1, 1, 1), 9), b(Ipv4Addr::new_(1, 1, 1, 2), 1);
  EXPECT_LT(a, b);  // address first, then port
  EXPECT_LT(SocketAddrV4(a.ip(), 1), a);

  // Flow label and scope: in equality, not in the order.
  SocketAddrV6 x(Ipv6Addr::LOCALHOST, 5, 1, 0), y(Ipv6Addr::LOCALHOST, 5, 2, 9);
  // Equality and order disagree here. x and y differ in flowinfo (1 and 2) and scope (0 and 9),
  // yet neither sorts before the other, so a std::set ordered by < would keep just one of them.
  EXPECT_NE(x, y);
  EXPECT_TRUE((x <=> y) == 0);
  // The family decides before the port does: a has port 9 and x has port 5.
  EXPECT_LT(SocketAddr(a), SocketAddr(x));
}

TEST(NetParse, Ipv4Table) {
  // A text passes only as four decimal parts from 0 to 255 with single dots between them. Signs,
  // spaces, a hex prefix, a missing or fifth part and trailing bytes all make it fail.
  struct {
    const char* text;
    const char* want;  // nullptr: fails
  } cases[] = {
      {"1.2.3.4", "1.2.3.4"},
      {"0.0.0.0", "0.0.0.0"},
      {"255.255.255.255", "255.255.255.255"},
      {"256.0.0.1", nullptr},
      {"1.2.3", nullptr},
      {"1.2.3.4.5", nullptr},
      {"+1.2.3.4", nullptr},
      {" 1.2.3.4", nullptr},
      {"1.2.3.4 ", nullptr},
      {"", nullptr},
      {"1..2.3", nullptr},
      {"1.2.3.", nullptr},
      {"0x1.2.3.4", nullptr},
      // A leading zero is refused: the C library would read it as octal.
      {"001.2.3.4", nullptr},
      {"01.002.0003.4", nullptr},
      {"010.0.0.1", nullptr},
      {"1.2.3.00", nullptr},
      {"10.0.0.0", "10.0.0.0"},
      {"1.2.3.4\xC3\xA9", nullptr},
  };
  for (auto& c : cases) {
    auto r = Ipv4Addr::from_str(Str::from_c(c.text));
    // An ASSERT rather than an EXPECT, so a row that parsed wrongly ends the test before value()
    // is read from a failed result.
    ASSERT_EQ(r.is_ok(), c.want != nullptr) << c.text;
    if (c.want) {
      EXPECT_EQ(disp(r.value()), c.want);
    }
  }
}

TEST(NetParse, Ipv6Table) {
  struct {
    const char* text;
    const char* want;
  } cases[] = {
      {"::", "::"},
      {"1::", "1::"},
      {"::1", "::1"},
      {"1:2:3:4:5:6:7::", "1:2:3:4:5:6:7:0"},
      {"::2:3:4:5:6:7:8", "0:2:3:4:5:6:7:8"},
      {"1:2:3:4:5:6:7:8", "1:2:3:4:5:6:7:8"},
      {"::ffff:1.2.3.4", "::ffff:1.2.3.4"},
      {"1:2:3:4:5:6:1.2.3.4", "1:2:3:4:5:6:102:304"},
      {"FFFF::ABCD", "ffff::abcd"},
      {"0000:0000::0001", "::1"},
      {"12345::1", nullptr},
      {"1:2:3:4:5:6:7:8::", nullptr},
      {"1:2:3:4:5:6:7:8:9", nullptr},
      {"1.2.3.4::", nullptr},
      {"1::2::3", nullptr},
      {":1::", nullptr},
      {"1:::2", nullptr},
      {"::ffff:1.2.3.04", nullptr},
      {"::ffff:01.2.3.4", nullptr},
      {"::1.2.3", nullptr},
      {"g::", nullptr},
      {"", nullptr},
      {"[::1]", nullptr},
  };
  for (auto& c : cases) {
    auto r = Ipv6Addr::from_str(Str::from_c(c.text));
    ASSERT_EQ(r.is_ok(), c.want != nullptr) << c.text;
    if (c.want) {
      EXPECT_EQ(disp(r.value()), c.want) << c.text;
    }
  }
  // The form of the text picks the family: a dotted quad behind "::" is still V6. A port is not
  // part of an IP address.
  EXPECT_TRUE(IpAddr::from_str("1.2.3.4").unwrap().is_ipv4());
  EXPECT_TRUE(IpAddr::from_str("::1.2.3.4").unwrap().is_ipv6());
  EXPECT_TRUE(IpAddr::from_str("1.2.3.4:5").is_err());
}

TEST(NetParse, SocketAddressTable) {
  // V6 needs brackets and V4 must not have them. A scope is decimal and fits 32 bits, so
  // 4294967295 passes and 4294967296 fails. A port stops at 65535 in the same way.
  struct {
    const char* text;
    const char* want;
    unsigned scope;
  } cases[] = {
      {"1.2.3.4:80", "1.2.3.4:80", 0},
      {"1.2.3.4:65535", "1.2.3.4:65535", 0},
      {"1.2.3.4:65536", nullptr, 0},
      {"1.2.3.4:", nullptr, 0},
      {"1.2.3.4:+1", nullptr, 0},
      {"1.2.3.4:0080", "1.2.3.4:80", 0},  // ports keep leading zeros
      {"[::1]:80", "[::1]:80", 0},
      {"[fe80::1%2]:80", "[fe80::1%2]:80", 2},
      {"[fe80::1%4294967295]:1", "[fe80::1%4294967295]:1", 4294967295u},
      {"[fe80::1%4294967296]:1", nullptr, 0},
      {"[fe80::1%]:80", nullptr, 0},
      {"[::1]", nullptr, 0},
      {"::1:80", nullptr, 0},
      {"[1.2.3.4]:80", nullptr, 0},
  };
  for (auto& c : cases) {
    auto r = SocketAddr::from_str(Str::from_c(c.text));
    ASSERT_EQ(r.is_ok(), c.want != nullptr) << c.text;
    if (!c.want) continue;
    EXPECT_EQ(disp(r.value()), c.want);
    // Runs for the V6 rows only. The text form has no place for flowinfo, so a parsed address has
    // 0 there.
    if (auto v6 = r.value().as_v6()) {
      EXPECT_EQ(v6->scope_id(), c.scope);
      EXPECT_EQ(v6->flowinfo(), 0u);
    }
  }
  EXPECT_TRUE(SocketAddrV4::from_str("[::1]:1").is_err());
  EXPECT_TRUE(SocketAddrV6::from_str("1.2.3.4:1").is_err());
  EXPECT_EQ(SocketAddrV6::from_str("[::1]:1").unwrap().port(), 1);
}

TEST(NetPrint, CompressionRules) {
  // The longest run of zero groups becomes "::", the first one on a tie, and a lone zero is
  // written out. In 1:0:0:1:0:0:0:1 the runs are 2 and 3 long, so the second is shortened. The
  // last two groups turn dotted after "::ffff:", and for ::2 as well, but not when the sixth group
  // is 1.
  struct {
    Ipv6Addr a;
    const char* want;
  } cases[] = {
      {Ipv6Addr::new_(1, 0, 0, 1, 0, 0, 0, 1), "1:0:0:1::1"},    // the longer run wins
      {Ipv6Addr::new_(1, 0, 0, 1, 0, 0, 1, 1), "1::1:0:0:1:1"},  // equal runs: the first
      {Ipv6Addr::new_(1, 2, 3, 4, 5, 6, 0, 8), "1:2:3:4:5:6:0:8"},
      {Ipv6Addr::new_(0, 0, 0, 0, 0, 0, 0, 2), "::0.0.0.2"},
      {Ipv6Addr::new_(0, 0, 0, 0, 0, 0xFFFF, 0x0102, 0x0304), "::ffff:1.2.3.4"},
      {Ipv6Addr::new_(0, 0, 0, 0, 0, 1, 0, 0), "::1:0:0"},
      {Ipv6Addr::new_(0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF),
       "ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff"},
      {Ipv6Addr::new_(0, 0, 1, 0, 0, 0, 0, 0), "0:0:1::"},
  };
  for (auto& c : cases) EXPECT_EQ(disp(c.a), c.want);
  EXPECT_EQ(disp(SocketAddrV6(Ipv6Addr::LOCALHOST, 8, 0, 0)), "[::1]:8");
  // The scope is printed only when it is not 0, as the line above shows.
  EXPECT_EQ(disp(SocketAddrV6(Ipv6Addr::LOCALHOST, 8, 0, 3)), "[::1%3]:8");
  EXPECT_EQ(dbg(SocketAddr(SocketAddrV4(Ipv4Addr::LOCALHOST, 1))), "127.0.0.1:1");
  EXPECT_EQ(dbg(IpAddr(Ipv6Addr::LOCALHOST)), "::1");
}

TEST(NetPrint, PaddingAndFlags) {
  auto f = [](auto&& s) { return std::string(s.as_str().data(), s.len()); };
  // Padding counts the whole text: 7 characters in a width of 16 get 9 spaces. A precision cuts
  // the text, so .5 leaves "10.20". Centring "::1" in 9 puts three fill characters on each side.
  EXPECT_EQ(f(tarn::format("[{:>16}]", Ipv4Addr::new_(1, 2, 3, 4))), "[         1.2.3.4]");
  EXPECT_EQ(f(tarn::format("[{:.5}]", Ipv4Addr::new_(10, 20, 30, 40))), "[10.20]");
  EXPECT_EQ(f(tarn::format("[{:*^9}]", Ipv6Addr::LOCALHOST)), "[***::1***]");
  // The text is exactly 12 characters long, so a width of 12 adds nothing.
  EXPECT_EQ(f(tarn::format("[{:<12}]", SocketAddrV4(Ipv4Addr::LOCALHOST, 80))), "[127.0.0.1:80]");
  EXPECT_EQ(f(tarn::format("[{:>16}]", SocketAddrV6(Ipv6Addr::LOCALHOST, 80, 0, 2))),
            "[      [::1%2]:80]");
  // The widest texts fit the local buffers of the padded path.
  EXPECT_EQ(f(tarn::format("{:1}", SocketAddrV6(Ipv6Addr::from_bits(~tarn::u128(0)) , 65535, 0, 4294967295u))),
            "[ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff%4294967295]:65535");
  // A width of 1 selects the padded path without adding padding, as the text has 21 characters: 15
  // for the address, one colon and 5 for the port.
  EXPECT_EQ(f(tarn::format("{:1}", SocketAddrV4(Ipv4Addr::BROADCAST, 65535))), "255.255.255.255:65535");
  // Without width the caller's flags reach each group; padded, they do not.
  EXPECT_EQ(f(tarn::format("{:#}", Ipv6Addr::new_(1, 0, 0, 0, 0, 0, 0, 0xab))), "0x1::0xab");
  // The text is formatted first without the flag and then padded: "1::ab" has 5 characters, so one
  // space follows.
  EXPECT_EQ(f(tarn::format("{:#6}", Ipv6Addr::new_(1, 0, 0, 0, 0, 0, 0, 0xab))), "1::ab ");
  // Inside a socket address the groups do not see the flag, even without a width.
  EXPECT_EQ(f(tarn::format("{:#}", SocketAddrV6(Ipv6Addr::new_(1, 0, 0, 0, 0, 0, 0, 2), 3, 0, 0))),
            "[1::2]:3");
}

TEST(NetParse, AddrParseError) {
  auto e = Ipv4Addr::from_str("x").unwrap_err();
  EXPECT_EQ(disp(e), "invalid IP address syntax");
  EXPECT_EQ(dbg(e), "AddrParseError(())");
  EXPECT_EQ(dbg(Ipv6MulticastScope::OrganizationLocal), "OrganizationLocal");
}

// Random addresses through the C library and back.
TEST(NetParse, AgreesWithInetPtonAndNtop) {
  // The fixed seed gives the same addresses on every run, so a failure can be repeated.
  std::mt19937_64 rng(20261221);
  for (int i = 0; i < 20000; ++i) {
    u32 bits = static_cast<u32>(rng());
    in_addr in;
    // in_addr holds network order while to_bits() gives the host value, hence the htonl.
    in.s_addr = htonl(bits);
    char text[INET_ADDRSTRLEN];
    ASSERT_NE(inet_ntop(AF_INET, &in, text, sizeof text), nullptr);
    auto r = Ipv4Addr::from_str(Str::from_c(text));
    ASSERT_TRUE(r.is_ok()) << text;
    EXPECT_EQ(r.value().to_bits(), bits);
    // A V4 address has one accepted spelling, so the two texts can be compared directly. The V6
    // loop below compares values instead.
    EXPECT_EQ(disp(r.value()), text);
  }
  for (int i = 0; i < 20000; ++i) {
    u8 b[16];
    // Zero groups in runs of every length, so compression is exercised.
    for (int g = 0; g < 8; ++g) {
      u64 x = rng();
      // Bit g of i allows group g to be zero, and the low two bits of x then make it zero three
      // times in four. With i = 6, for example, only groups 1 and 2 are forced to zero. Counting i
      // up goes through all 256 patterns again and again.
      bool zero = (x & 3) != 0 && ((i >> g) & 1);
      b[2 * g] = zero ? 0 : static_cast<u8>(x >> 8);
      b[2 * g + 1] = zero ? 0 : static_cast<u8>(x >> 16);
    }
    in6_addr in6;
    std::memcpy(&in6, b, 16);
    char text[INET6_ADDRSTRLEN];
    ASSERT_NE(inet_ntop(AF_INET6, &in6, text, sizeof text), nullptr);
    auto r = Ipv6Addr::from_str(Str::from_c(text));
    ASSERT_TRUE(r.is_ok()) << text;
    EXPECT_EQ(std::memcmp(r.value().octets().v, b, 16), 0) << text;
    // Our own text parses back to the same value, and the C library agrees.
    std::string ours = disp(r.value());
    EXPECT_EQ(Ipv6Addr::from_str(S(ours)).unwrap(), r.value());
    in6_addr back;
    ASSERT_EQ(inet_pton(AF_INET6, ours.c_str(), &back), 1) << ours;
    EXPECT_EQ(std::memcmp(&back, b, 16), 0) << ours;
  }
  // Texts of many shapes, accepted exactly when inet_pton accepts them.
  const char alphabet[] = "0123456789abcdefABCDEF:.:x";
  for (int i = 0; i < 50000; ++i) {
    std::string t;
    // Lengths run from 0 to 23, so the empty text is tried too.
    usize n = rng() % 24;
    // sizeof counts the closing NUL, and the -1 keeps it out of the draw. A NUL inside t would
    // make the two sides see different texts: inet_pton stops there, while S passes the full
    // length.
    for (usize k = 0; k < n; ++k) t += alphabet[rng() % (sizeof alphabet - 1)];
    in6_addr c6;
    in_addr c4;
    // inet_pton returns 1 only on success. A malformed text gives 0 and an unknown family gives
    // -1, which a plain truth test would take for success.
    bool ok6 = inet_pton(AF_INET6, t.c_str(), &c6) == 1;
    bool ok4 = inet_pton(AF_INET, t.c_str(), &c4) == 1;
    auto r6 = Ipv6Addr::from_str(S(t));
    auto r4 = Ipv4Addr::from_str(S(t));
    ASSERT_EQ(r4.is_ok(), ok4) << t;
    // The C result is compared only after a success, because c4 is not initialised before the
    // call.
    if (ok4) {
      EXPECT_EQ(std::memcmp(&r4.value(), &c4, 4), 0) << t;
    }
    ASSERT_EQ(r6.is_ok(), ok6) << t;
    if (ok6) {
      EXPECT_EQ(std::memcmp(&r6.value(), &c6, 16), 0) << t;
    }
  }
}

TEST(NetClassify, Ipv4RangeBoundaries) {
  // The names index both arrays below, so their order must match the order of the calls in got. A
  // new predicate needs a name here, a call there and a larger 12 in three places.
  enum P { Unspec, Loop, Priv, Link, Shared, Ietf, Bench, Resv, Mcast, Bcast, Doc, Global };
  struct {
    const char* a;
    std::initializer_list<P> yes;
  } cases[] = {
      {"0.0.0.0", {Unspec}},
      {"0.0.0.1", {}},
      {"0.255.255.255", {}},
      {"1.0.0.0", {Global}},
      {"9.255.255.255", {Global}},
      {"10.0.0.0", {Priv}},
      {"10.255.255.255", {Priv}},
      {"11.0.0.0", {Global}},
      {"100.63.255.255", {Global}},
      {"100.64.0.0", {Shared}},
      {"100.127.255.255", {Shared}},
      {"100.128.0.0", {Global}},
      {"126.255.255.255", {Global}},
      {"127.0.0.0", {Loop}},
      {"127.255.255.255", {Loop}},
      {"128.0.0.0", {Global}},
      {"169.253.255.255", {Global}},
      {"169.254.0.0", {Link}},
      {"169.254.255.255", {Link}},
      {"169.255.0.0", {Global}},
      {"172.15.255.255", {Global}},
      {"172.16.0.0", {Priv}},
      {"172.31.255.255", {Priv}},
      {"172.32.0.0", {Global}},
      {"191.255.255.255", {Global}},
      {"192.0.0.0", {Ietf}},
      {"192.0.0.8", {Ietf}},
      {"192.0.0.9", {Ietf, Global}},
      {"192.0.0.10", {Ietf, Global}},
      {"192.0.0.11", {Ietf}},
      {"192.0.0.255", {Ietf}},
      {"192.0.1.0", {Global}},
      {"192.0.2.0", {Doc}},
      {"192.0.2.255", {Doc}},
      {"192.0.3.0", {Global}},
      {"192.167.255.255", {Global}},
      {"192.168.0.0", {Priv}},
      {"192.168.255.255", {Priv}},
      {"192.169.0.0", {Global}},
      {"198.17.255.255", {Global}},
      {"198.18.0.0", {Bench}},
      {"198.19.255.255", {Bench}},
      {"198.20.0.0", {Global}},
      {"198.51.99.255", {Global}},
      {"198.51.100.0", {Doc}},
      {"198.51.100.255", {Doc}},
      {"198.51.101.0", {Global}},
      {"203.0.112.255", {Global}},
      {"203.0.113.0", {Doc}},
      {"203.0.113.255", {Doc}},
      {"203.0.114.0", {Global}},
      {"223.255.255.255", {Global}},
      {"224.0.0.0", {Mcast, Global}},
      {"239.255.255.255", {Mcast, Global}},
      {"240.0.0.0", {Resv}},
      {"255.255.255.254", {Resv}},
      {"255.255.255.255", {Bcast}},
  };
  for (auto& c : cases) {
    Ipv4Addr a = v4(c.a);
    // Starts all false, so a predicate that a row does not list must answer false. Each row checks
    // all twelve answers.
    bool want[12] = {};
    for (P p : c.yes) want[p] = true;
    bool got[12] = {a.is_unspecified(), a.is_loopback(), a.is_private(), a.is_link_local(),
                    a.is_shared(), a.is_ietf_protocol_assignment(), a.is_benchmarking(),
                    a.is_reserved(), a.is_multicast(), a.is_broadcast(), a.is_documentation(),
                    a.is_global()};
    // The number in the message is the position in P, so "predicate 2" means Priv.
    for (int p = 0; p < 12; ++p) EXPECT_EQ(got[p], want[p]) << c.a << " predicate " << p;
  }
}

TEST(NetClassify, Ipv6RangeBoundaries) {
  // As in the V4 test, the order here must match the calls in got, and the arrays and the loop use
  // the count 10.
  enum P { Unspec, Loop, Mcast, Doc, Ula, Ll, LlStrict, Site, UGlobal, Global };
  // The strict link-local test also wants the three groups after fe80 to be zero, so fe80:0:0:1::
  // passes only the wider one. Site-local addresses still count as global. A multicast address is
  // global only when its scope digit is e, and it is not unicast global.
  struct {
    const char* a;
    std::initializer_list<P> yes;
  } cases[] = {
      {"::", {Unspec}},
      {"::1", {Loop}},
      {"::2", {UGlobal, Global}},
      {"2001:db7:ffff:ffff:ffff:ffff:ffff:ffff", {UGlobal, Global}},
      {"2001:db8::", {Doc}},
      {"2001:db8:ffff:ffff:ffff:ffff:ffff:ffff", {Doc}},
      {"2001:db9::", {UGlobal, Global}},
      {"fbff:ffff:ffff:ffff:ffff:ffff:ffff:ffff", {UGlobal, Global}},
      {"fc00::", {Ula}},
      {"fdff:ffff:ffff:ffff:ffff:ffff:ffff:ffff", {Ula}},
      {"fe00::", {UGlobal, Global}},
      {"fe7f:ffff:ffff:ffff:ffff:ffff:ffff:ffff", {UGlobal, Global}},
      {"fe80::", {Ll, LlStrict}},
      {"fe80::ffff:ffff:ffff:ffff", {Ll, LlStrict}},
      {"fe80:0:0:1::", {Ll}},
      {"febf:ffff:ffff:ffff:ffff:ffff:ffff:ffff", {Ll}},
      {"fec0::", {Site, UGlobal, Global}},
      {"feff:ffff:ffff:ffff:ffff:ffff:ffff:ffff", {Site, UGlobal, Global}},
      {"ff00::", {Mcast}},
      {"ff0e::", {Mcast, Global}},
      {"ff1e::1", {Mcast, Global}},
      {"ff05::2", {Mcast}},
      {"ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff", {Mcast}},
  };
  for (auto& c : cases) {
    Ipv6Addr a = v6(c.a);
    bool want[10] = {};
    for (P p : c.yes) want[p] = true;
    bool got[10] = {a.is_unspecified(), a.is_loopback(), a.is_multicast(), a.is_documentation(),
                    a.is_unique_local(), a.is_unicast_link_local(), a.is_unicast_link_local_strict(),
                    a.is_unicast_site_local(), a.is_unicast_global(), a.is_global()};
    for (int p = 0; p < 10; ++p) EXPECT_EQ(got[p], want[p]) << c.a << " predicate " << p;
  }
  // The scope is the lowest hex digit of the first group, and digits without a named scope give
  // None. In 0xFF3E the digit is E and the 3 holds flags. 0xFE0E ends in E too, but it is not
  // multicast.
  struct {
    u16 first;
    Option<Ipv6MulticastScope> scope;
  } scopes[] = {
      {0xFF00, None},
      {0xFF01, Some(Ipv6MulticastScope::InterfaceLocal)},
      {0xFF02, Some(Ipv6MulticastScope::LinkLocal)},
      {0xFF03, Some(Ipv6MulticastScope::RealmLocal)},
      {0xFF04, Some(Ipv6MulticastScope::AdminLocal)},
      {0xFF05, Some(Ipv6MulticastScope::SiteLocal)},
      {0xFF06, None},
      {0xFF08, Some(Ipv6MulticastScope::OrganizationLocal)},
      {0xFF0E, Some(Ipv6MulticastScope::Global)},
      {0xFF0F, None},
      {0xFF3E, Some(Ipv6MulticastScope::Global)},  // flag bits do not count
      {0xFE0E, None},
  };
  for (auto& s : scopes) {
    auto got = Ipv6Addr::new_(s.first, 0, 0, 0, 0, 0, 0, 1).multicast_scope();
    EXPECT_TRUE(got == s.scope) << std::hex << s.first;
  }
  // IpAddr must pass each question on to the family it holds.
  EXPECT_TRUE(IpAddr(Ipv4Addr::new_(224, 0, 0, 1)).is_multicast());
  EXPECT_TRUE(IpAddr(v6("2001:db8::1")).is_documentation());
  EXPECT_FALSE(IpAddr(Ipv4Addr::LOCALHOST).is_global());
  EXPECT_TRUE(IpAddr(Ipv6Addr::UNSPECIFIED).is_unspecified());
  EXPECT_TRUE(IpAddr(Ipv6Addr::LOCALHOST).is_loopback());
}

// Takes an rvalue, which is why callers cast the result or its error before passing it on.
std::string err_text(io::Error&& e) { return disp(e); }

TEST(NetToSocketAddrs, ReadyAddressesAndTheTwoErrors) {
  SocketAddr a(IpAddr(Ipv4Addr::LOCALHOST), 7);
  auto one = net::to_socket_addrs(a).unwrap();
  EXPECT_EQ(one.len(), 1u);
  EXPECT_TRUE(one.next() == Some(a));
  // next() uses the addresses up: the single one is handed out once, then nothing.
  EXPECT_TRUE(one.next().is_none());

  auto p = net::to_socket_addrs(std::pair<Ipv6Addr, u16>(Ipv6Addr::LOCALHOST, 9)).unwrap();
  SocketAddr got = *p.next();
  EXPECT_EQ(disp(got), "[::1]:9");

  SocketAddr list[] = {a, SocketAddr(IpAddr(Ipv6Addr::LOCALHOST), 8)};
  auto many = net::to_socket_addrs(Slice<const SocketAddr>(list)).unwrap();
  // The addresses come out in the order of the slice.
  EXPECT_TRUE(many.next() == Some(list[0]));
  EXPECT_TRUE(many.next() == Some(list[1]));
  EXPECT_TRUE(many.next().is_none());

  // Literal hosts never reach the resolver.
  auto lit = net::to_socket_addrs(std::pair<Str, u16>(Str("127.0.0.2"), 5)).unwrap();
  EXPECT_EQ(disp(*lit.next()), "127.0.0.2:5");
  auto lit6 = net::to_socket_addrs(std::pair<const char*, u16>("::1", 5)).unwrap();
  EXPECT_EQ(disp(*lit6.next()), "[::1]:5");
  EXPECT_EQ(disp(*net::to_socket_addrs("[::1]:80").unwrap().next()), "[::1]:80");
  // "::1:80" is no socket address: the host "::1" with port 80.
  EXPECT_EQ(disp(*net::to_socket_addrs("::1:80").unwrap().next()), "[::1]:80");

  // Without a colon there is no port to split off, so the whole text is at fault. With one, the
  // part after it must be a number up to 65535, and an empty part is no number.
  struct {
    const char* text;
    const char* error;
  } bad[] = {
      {"localhost", "invalid socket address"},
      {"localhost:abc", "invalid port value"},
      {"localhost:65536", "invalid port value"},
      {"localhost:", "invalid port value"},
  };
  for (auto& b : bad) {
    auto r = net::to_socket_addrs(Str::from_c(b.text));
    ASSERT_TRUE(r.is_err()) << b.text;
    EXPECT_EQ(r.error().kind(), io::ErrorKind::InvalidInput);
    EXPECT_EQ(err_text(static_cast<decltype(r)&&>(r).error()), b.error);
  }
  // A leading '+' passes the port rules of integer parsing.
  EXPECT_EQ(disp(*net::to_socket_addrs(String::from("127.0.0.1:+80")).unwrap().next()), "127.0.0.1:80");
  // An interior NUL stops before the resolver.
  auto nul = net::to_socket_addrs(std::pair<Str, u16>(Str("a\0b", 3), 1));
  ASSERT_TRUE(nul.is_err());
  // A refusal by the resolver has the kind Other, as a later test shows, so InvalidInput tells
  // that this host was stopped earlier.
  EXPECT_EQ(nul.error().kind(), io::ErrorKind::InvalidInput);
}

// The forms C++ code writes without thinking: a literal port is an int,
// an array is not a Slice, and a list of addresses is walked with range-for.
TEST(NetToSocketAddrs, PlainCxxForms) {
  // The port must be range-checked in its own type before it is narrowed. Cut down to 16 bits,
  // 65536 would turn into port 0 and -1 into port 65535, and both would look valid.
  struct {
    io::Result<net::SocketAddrs> got;
    const char* text;  // nullptr: "invalid port value"
  } cases[] = {
      {net::to_socket_addrs(std::make_pair(Ipv4Addr::LOCALHOST, 80)), "127.0.0.1:80"},
      {net::to_socket_addrs(std::make_pair(IpAddr(Ipv6Addr::LOCALHOST), 65535)), "[::1]:65535"},
      {net::to_socket_addrs(std::make_pair("::1", 5)), "[::1]:5"},
      {net::to_socket_addrs(std::pair<Ipv6Addr, long>(Ipv6Addr::LOCALHOST, 0)), "[::1]:0"},
      {net::to_socket_addrs(std::make_pair(Ipv4Addr::LOCALHOST, 65536)), nullptr},
      {net::to_socket_addrs(std::make_pair(Ipv4Addr::LOCALHOST, -1)), nullptr},
      {net::to_socket_addrs(std::make_pair("127.0.0.1", -80)), nullptr},
  };
  for (auto& c : cases) {
    if (c.text) {
      ASSERT_TRUE(c.got.is_ok()) << c.text;
      EXPECT_EQ(disp(*c.got.value().next()), c.text);
    } else {
      ASSERT_TRUE(c.got.is_err());
      EXPECT_EQ(c.got.error().kind(), io::ErrorKind::InvalidInput);
      EXPECT_EQ(err_text(static_cast<io::Error&&>(c.got.error())), "invalid port value");
    }
  }

  SocketAddr list[] = {SocketAddr(IpAddr(Ipv4Addr::LOCALHOST), 1),
                       SocketAddr(IpAddr(Ipv6Addr::LOCALHOST), 2)};
  std::string walked;
  // The array goes in as it is, without a Slice around it, and the loop sees the addresses in
  // array order.
  for (SocketAddr a : net::to_socket_addrs(list).unwrap()) walked += disp(a) + " ";
  EXPECT_EQ(walked, "127.0.0.1:1 [::1]:2 ");
}

// The C library's resolver reads "010.0.0.1" as octal (8.0.0.1), "127.1" as
// 127.0.0.1 and so on, all texts the address parsers refuse: such a host must
// not reach a destination the parsers would never name.
TEST(NetToSocketAddrs, NumericHostsTheParsersRefuseDoNotResolve) {
  const char* texts[] = {"010.0.0.1:80", "01.2.3.4:80", "1.2.3.04:80", "127.1:80",
                         "0x7f.0.0.1:80", "2130706433:80", "0:80"};
  for (const char* t : texts) {
    auto r = net::to_socket_addrs(Str::from_c(t));
    // The streamed part is evaluated only when the assertion fails, that is when r does hold a
    // value.
    ASSERT_TRUE(r.is_err()) << t << " gave " << disp(*r.value().next());
    EXPECT_EQ(r.error().kind(), io::ErrorKind::InvalidInput) << t;
    EXPECT_EQ(err_text(static_cast<decltype(r)&&>(r).error()), "invalid IP address syntax") << t;
  }
  // A host given apart from its port must pass the same check as one cut out of a text.
  auto pair = net::to_socket_addrs(std::pair<const char*, u16>("010.0.0.1", 80));
  ASSERT_TRUE(pair.is_err());
  EXPECT_EQ(pair.error().kind(), io::ErrorKind::InvalidInput);
  // A strict address text still resolves when only the port needed the
  // integer rules, and names made of hex letters are still names.
  EXPECT_EQ(disp(*net::to_socket_addrs("127.0.0.1:+80").unwrap().next()), "127.0.0.1:80");
  // (A label over 63 bytes: the resolver refuses it without a query.)
  std::string hex_name = std::string(70, 'a') + ".face:80";
  auto name = net::to_socket_addrs(S(hex_name));
  ASSERT_TRUE(name.is_err());
  // Other, not InvalidInput, shows that the name got past the numeric check and was refused by the
  // resolver.
  EXPECT_EQ(name.error().kind(), io::ErrorKind::Other);
}

TEST(NetToSocketAddrs, ResolverNamesAndFailures) {
  // Needs a machine on which "localhost" resolves.
  auto r = net::to_socket_addrs("localhost:4242");
  ASSERT_TRUE(r.is_ok());
  usize n = 0;
  while (auto a = r.value().next()) {
    EXPECT_TRUE(a->ip().is_loopback()) << disp(*a);
    EXPECT_EQ(a->port(), 4242);
    ++n;
  }
  // How many addresses come back depends on the machine, V4, V6 or both, so only the minimum is
  // fixed.
  EXPECT_GE(n, 1u);

  // ".invalid" never resolves, and a label over 63 bytes cannot become a
  // query: the resolver refuses it without asking any server.
  std::string name(70, 'x');
  name += ".invalid";
  auto bad = net::to_socket_addrs(std::pair<Str, u16>(S(name), 1));
  ASSERT_TRUE(bad.is_err());
  std::string text = err_text(static_cast<decltype(bad)&&>(bad).error());
  // rfind with position 0 can match only at the start, which makes this a prefix test. The rest is
  // the resolver's own wording and may vary.
  EXPECT_EQ(text.rfind("failed to lookup address information: ", 0), 0u) << text;
}

}  // namespace
