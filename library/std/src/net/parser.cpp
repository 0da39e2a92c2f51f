// The address grammars over a byte cursor. Every composite read is atomic: a
// failed read puts the cursor back, so the next alternative sees the input
// untouched.
//
// IPv4 octets with a leading zero ("010") are refused, a lone "0" excepted:
// the C library reads such octets as octal, and two parsers that disagree
// about the destination are a hole in any filter.
#include "std/src/net/parser.hpp"

#include "core/src/fmt/builders.hpp"
#include "std/src/net/addr.hpp"
#include "std/src/net/ip.hpp"

namespace tarn::std::net::parser {

using addr::SocketAddr;
using addr::SocketAddrV4;
using addr::SocketAddrV6;
using ip::IpAddr;
using ip::Ipv4Addr;
using ip::Ipv6Addr;

core::fmt::Result AddrParseError::fmt_display(core::fmt::Formatter& f) const {
  return f.write_str(description());
}

core::fmt::Result AddrParseError::fmt_debug(core::fmt::Formatter& f) const {
  return f.debug_tuple("AddrParseError").field(_0).finish();
}

namespace {

class Parser {
 public:
  explicit Parser(Str s) : p_(s.as_ptr()), n_(s.len()) {}
  bool at_end() const { return n_ == 0; }

  // Runs `inner`; on failure the cursor is where it was.
  template <class F>
  bool atomically(F&& inner) {
    const u8* p = p_;
    usize n = n_;
    if (inner()) return true;
    p_ = p;
    n_ = n;
    return false;
  }

  bool read_given_char(char c) {
    if (n_ == 0 || *p_ != static_cast<u8>(c)) return false;
    ++p_;
    --n_;
    return true;
  }

  // Decimal into a `Max`-bounded value. `strict_zero`: a leading 0 must be
  // the only digit.
  template <class T>
  bool read_decimal(T& out, u64 max, bool strict_zero) {
    return atomically([&] {
      u64 v = 0;
      usize digits = 0;
      while (n_ != 0) {
        u32 d = static_cast<u32>(*p_) - '0';
        if (d > 9) break;
        if (strict_zero && digits == 1 && v == 0) return false;
        v = v * 10 + d;
        if (v > max) return false;
        ++digits;
        ++p_;
        --n_;
      }
      if (digits == 0) return false;
      out = static_cast<T>(v);
      return true;
    });
  }

  // At most four hex digits; a fifth fails the whole group.
  bool read_hex_group(u16& out) {
    return atomically([&] {
      u32 v = 0;
      usize digits = 0;
      while (n_ != 0) {
        u32 c = *p_;
        u32 d = c - '0';
        if (d > 9) {
          u32 l = (c | 0x20) - 'a';
          if (l > 5) break;
          d = l + 10;
        }
        if (digits == 4) return false;
        v = v << 4 | d;
        ++digits;
        ++p_;
        --n_;
      }
      if (digits == 0) return false;
      out = static_cast<u16>(v);
      return true;
    });
  }

  bool read_ipv4(Ipv4Addr& out) {
    return atomically([&] {
      u8 o[4];
      for (usize i = 0; i < 4; ++i) {
        if (i > 0 && !read_given_char('.')) return false;
        if (!read_decimal(o[i], 255, true)) return false;
      }
      out = Ipv4Addr::from(o);
      return true;
    });
  }

  // Fills up to `limit` groups; returns the count and whether the last two
  // came from an embedded IPv4 address.
  usize read_groups(u16* groups, usize limit, bool& ipv4_seen) {
    ipv4_seen = false;
    for (usize i = 0; i < limit; ++i) {
      if (i + 1 < limit) {
        Ipv4Addr v4;
        bool got = atomically([&] { return (i == 0 || read_given_char(':')) && read_ipv4(v4); });
        if (got) {
          auto o = v4.octets();
          groups[i] = static_cast<u16>(o[0] << 8 | o[1]);
          groups[i + 1] = static_cast<u16>(o[2] << 8 | o[3]);
          ipv4_seen = true;
          return i + 2;
        }
      }
      bool got = atomically([&] { return (i == 0 || read_given_char(':')) && read_hex_group(groups[i]); });
      if (!got) return i;
    }
    return limit;
  }

  bool read_ipv6(Ipv6Addr& out) {
    return atomically([&] {
      u16 head[8] = {};
      bool v4;
      usize head_n = read_groups(head, 8, v4);
      if (head_n == 8) {
        out = Ipv6Addr::from_segments(head);
        return true;
      }
      if (v4) return false;
      if (!read_given_char(':') || !read_given_char(':')) return false;
      u16 tail[7] = {};
      usize tail_n = read_groups(tail, 7 - head_n, v4);
      u16 all[8] = {};
      for (usize i = 0; i < head_n; ++i) all[i] = head[i];
      for (usize i = 0; i < tail_n; ++i) all[8 - tail_n + i] = tail[i];
      out = Ipv6Addr::from_segments(all);
      return true;
    });
  }

  bool read_port(u16& port) {
    return atomically([&] { return read_given_char(':') && read_decimal(port, 0xFFFF, false); });
  }

  bool read_scope_id(u32& scope) {
    return atomically([&] { return read_given_char('%') && read_decimal(scope, 0xFFFFFFFFu, false); });
  }

  bool read_socket_addr_v4(SocketAddrV4& out) {
    return atomically([&] {
      Ipv4Addr ip;
      u16 port;
      if (!read_ipv4(ip) || !read_port(port)) return false;
      out = SocketAddrV4(ip, port);
      return true;
    });
  }

  bool read_socket_addr_v6(SocketAddrV6& out) {
    return atomically([&] {
      Ipv6Addr ip;
      u32 scope = 0;
      u16 port;
      if (!read_given_char('[') || !read_ipv6(ip)) return false;
      if (!read_scope_id(scope)) scope = 0;
      if (!read_given_char(']') || !read_port(port)) return false;
      out = SocketAddrV6(ip, port, 0, scope);
      return true;
    });
  }

 private:
  const u8* p_;
  usize n_;
};

// The whole text through one read, nothing left over.
template <class T, class F>
Result<T, AddrParseError> parse_with(Str s, F&& read) {
  Parser p(s);
  T out;
  if (read(p, out) && p.at_end()) return Ok(out);
  return Err(AddrParseError{});
}

}  // namespace

}  // namespace tarn::std::net::parser

namespace tarn::std::net {

using parser::AddrParseError;
using parser::Parser;
using parser::parse_with;

Result<ip::Ipv4Addr, AddrParseError> ip::Ipv4Addr::from_str(Str s) {
  return parse_with<Ipv4Addr>(s, [](Parser& p, Ipv4Addr& o) { return p.read_ipv4(o); });
}

Result<ip::Ipv6Addr, AddrParseError> ip::Ipv6Addr::from_str(Str s) {
  return parse_with<Ipv6Addr>(s, [](Parser& p, Ipv6Addr& o) { return p.read_ipv6(o); });
}

Result<ip::IpAddr, AddrParseError> ip::IpAddr::from_str(Str s) {
  return parse_with<IpAddr>(s, [](Parser& p, IpAddr& o) {
    Ipv4Addr v4;
    if (p.read_ipv4(v4)) {
      o = v4;
      return true;
    }
    Ipv6Addr v6;
    if (p.read_ipv6(v6)) {
      o = v6;
      return true;
    }
    return false;
  });
}

Result<addr::SocketAddrV4, AddrParseError> addr::SocketAddrV4::from_str(Str s) {
  return parse_with<SocketAddrV4>(s, [](Parser& p, SocketAddrV4& o) { return p.read_socket_addr_v4(o); });
}

Result<addr::SocketAddrV6, AddrParseError> addr::SocketAddrV6::from_str(Str s) {
  return parse_with<SocketAddrV6>(s, [](Parser& p, SocketAddrV6& o) { return p.read_socket_addr_v6(o); });
}

Result<addr::SocketAddr, AddrParseError> addr::SocketAddr::from_str(Str s) {
  return parse_with<SocketAddr>(s, [](Parser& p, SocketAddr& o) {
    SocketAddrV4 v4;
    if (p.read_socket_addr_v4(v4)) {
      o = v4;
      return true;
    }
    SocketAddrV6 v6;
    if (p.read_socket_addr_v6(v6)) {
      o = v6;
      return true;
    }
    return false;
  });
}

}  // namespace tarn::std::net
