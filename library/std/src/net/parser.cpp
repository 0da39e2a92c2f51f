// The address grammars over a byte cursor. Every composite read is atomic: a
// failed read puts the cursor back, so the next alternative sees the input
// untouched.
//
// IPv4 octets with a leading zero ("010") are refused, a lone "0" excepted:
// the C library reads such octets as octal, and two parsers that disagree
// about the destination are a hole in any filter.
#include "tarn/std/net/parser.hpp"

#include <cstring>

#include "tarn/core/fmt/builders.hpp"
#include "tarn/std/net/addr.hpp"
#include "tarn/std/net/ip.hpp"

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

constexpr u8 NOT_HEX = 0xFF;
constexpr struct HexTable {
  u8 v[256];
  constexpr HexTable() : v{} {
    for (int c = 0; c < 256; ++c) v[c] = NOT_HEX;
    for (int c = 0; c < 10; ++c) v['0' + c] = static_cast<u8>(c);
    for (int c = 0; c < 6; ++c) v['a' + c] = v['A' + c] = static_cast<u8>(10 + c);
  }
  constexpr u8 operator[](u8 c) const { return v[c]; }
} HEX;

// Per-byte masks of an 8-byte word, one bit per byte (byte 0 is bit 0).
inline u32 byte_bits(u64 high_bits) { return static_cast<u32>(((high_bits >> 7) * 0x0102040810204080ull) >> 56); }
struct Classes {
  u32 digits, dots;
};
inline Classes classify(u64 w) {
  constexpr u64 HI = 0x8080808080808080ull, LO = 0x7F7F7F7F7F7F7F7Full;
  u64 t = w & LO;
  u64 x = w ^ 0x2E2E2E2E2E2E2E2Eull;                 // '.' bytes become 0
  u64 dot = ~(((x & LO) + LO) | x) & HI;             // exact: no carry crosses a byte
  u64 ge0 = (t + 0x5050505050505050ull) & HI;        // t >= '0'
  u64 gt9 = (t + 0x4646464646464646ull) & HI;        // t > '9'
  u64 digit = ge0 & ~gt9 & ~w & HI;
  return {byte_bits(digit), byte_bits(dot)};
}

inline u64 load8(const u8* p) {
  u64 w;
  ::memcpy(&w, p, 8);
  return w;
}
inline u64 load4(const u8* p) {
  u32 w;
  ::memcpy(&w, p, 4);
  return w;
}

// The first 16 bytes (zeros past the end) as two words, with whole-word
// loads: bytes copied one by one and read back as a word would stall.
inline void load16(const u8* p, usize n, u64& w0, u64& w1) {
  w0 = w1 = 0;
  if (n >= 16) {
    w0 = load8(p);
    w1 = load8(p + 8);
  } else if (n >= 8) {
    w0 = load8(p);
    // The last eight bytes, shifted so that byte 8 comes first.
    w1 = n == 8 ? 0 : load8(p + n - 8) >> (8 * (16 - n));
  } else if (n >= 4) {
    w0 = load4(p) | (n == 4 ? 0 : (load4(p + n - 4) >> (8 * (8 - n))) << 32);
  } else {
    for (usize i = 0; i < n; ++i) w0 |= u64(p[i]) << (8 * i);
  }
}

// Four decimal octets, each without a leading zero, at the start of `p`;
// the count of bytes they take, 0 when there are none. Random octet lengths
// would make a digit loop mispredict at every octet, so the dots are found
// with word masks and the octets computed without branches.
inline usize scan_ipv4(const u8* p, usize n, u8 (&o)[4]) {
  u64 w0, w1;
  load16(p, n, w0, w1);
  // Zero padding matches neither digit nor dot; octet reads stay inside.
  u8 b[24] = {};
  ::memcpy(b, &w0, 8);
  ::memcpy(b + 8, &w1, 8);
  Classes c0 = classify(w0), c1 = classify(w1);
  u32 digits = c0.digits | c1.digits << 8, dots = c0.dots | c1.dots << 8;
  // The text ends at the first other byte, or at a fourth dot.
  u32 end = static_cast<u32>(__builtin_ctz(~(digits | dots) | 1u << 16));
  u32 in = dots & ((1u << end) - 1);
  u32 fourth = in & (in - 1);
  fourth &= fourth - 1;
  fourth &= fourth - 1;
  u32 len = fourth ? static_cast<u32>(__builtin_ctz(fourth)) : end;
  in = dots & ((1u << len) - 1);
  u32 in1 = in & (in - 1), in2 = in1 & (in1 - 1);
  // Exactly three dots; the longest text is 15 bytes, so a run through all
  // 16 is too long.
  bool bad = in2 == 0 || (in2 & (in2 - 1)) != 0 || len >= 16;
  u32 d1 = static_cast<u32>(__builtin_ctz(in | 1u << 16));
  u32 d2 = static_cast<u32>(__builtin_ctz(in1 | 1u << 16));
  u32 d3 = static_cast<u32>(__builtin_ctz(in2 | 1u << 16));
  if (bad) return 0;
  static constexpr u32 WEIGHTS[4][3] = {{0, 0, 0}, {1, 0, 0}, {10, 1, 0}, {100, 10, 1}};
  const u32 starts[4] = {0, d1 + 1, d2 + 1, d3 + 1};
  const u32 lens[4] = {d1, d2 - d1 - 1, d3 - d2 - 1, len - d3 - 1};
  for (usize k = 0; k < 4; ++k) {
    u32 l = lens[k], s = starts[k];
    bad |= l - 1 > 2;  // 1 to 3 digits
    const u32* wt = WEIGHTS[l & 3];
    u32 a = b[s] - u32('0'), m = b[s + 1] - u32('0'), z = b[s + 2] - u32('0');
    u32 v = a * wt[0] + m * wt[1] + z * wt[2];
    bad |= v > 255;
    bad |= l > 1 && a == 0;  // a leading zero
    o[k] = static_cast<u8>(v);
  }
  return bad ? 0 : len;
}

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

  // Decimal digits up to a value of at most `max`; leading zeros allowed.
  template <class T>
  bool read_decimal(T& out, u64 max) {
    return atomically([&] {
      u64 v = 0;
      usize digits = 0;
      while (n_ != 0) {
        u32 d = static_cast<u32>(*p_) - '0';
        if (d > 9) break;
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

  // The byte `i` places ahead, or 0 (which matches nothing) past the end.
  u8 at(usize i) const { return i < n_ ? p_[i] : 0; }

  // Hex digits ahead of the cursor, counting at most five.
  usize hex_run() const {
    usize k = 0;
    while (k < 5 && HEX[at(k)] != NOT_HEX) ++k;
    return k;
  }

  bool read_ipv4(Ipv4Addr& out) {
    u8 o[4];
    usize i = scan_ipv4(p_, n_, o);
    if (i == 0) return false;
    p_ += i;
    n_ -= i;
    out = Ipv4Addr::from(o);
    return true;
  }

  // Fills up to `limit` groups; returns the count and whether the last two
  // came from an embedded IPv4 address. An IPv4 address is tried first
  // where two slots are left, but only where it can match at all: its
  // digits must be followed by '.'.
  usize read_groups(u16* groups, usize limit, bool& ipv4_seen) {
    ipv4_seen = false;
    for (usize i = 0; i < limit; ++i) {
      const u8* p = p_;
      usize n = n_;
      if (i > 0 && !read_given_char(':')) return i;
      usize k = hex_run();
      if (i + 1 < limit && at(k) == '.') {
        Ipv4Addr v4;
        if (read_ipv4(v4)) {
          auto o = v4.octets();
          groups[i] = static_cast<u16>(o[0] << 8 | o[1]);
          groups[i + 1] = static_cast<u16>(o[2] << 8 | o[3]);
          ipv4_seen = true;
          return i + 2;
        }
      }
      if (k == 0 || k > 4) {
        p_ = p;
        n_ = n;
        return i;
      }
      u32 v = 0;
      for (usize j = 0; j < k; ++j) v = v << 4 | HEX[p_[j]];
      groups[i] = static_cast<u16>(v);
      p_ += k;
      n_ -= k;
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
    return atomically([&] { return read_given_char(':') && read_decimal(port, 0xFFFF); });
  }

  bool read_scope_id(u32& scope) {
    return atomically([&] { return read_given_char('%') && read_decimal(scope, 0xFFFFFFFFu); });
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
  u8 o[4];
  if (s.len() == 0 || parser::scan_ipv4(s.as_ptr(), s.len(), o) != s.len()) return Err(AddrParseError{});
  return Ok(Ipv4Addr::from(o));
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
