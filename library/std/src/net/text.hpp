// Internal: the address texts of the network addresses' Display forms.
// Address texts rendered into fixed local buffers, shared by the Display forms
// of the IP and socket addresses. Internal to the library.
#pragma once

#include "tarn/core/str/mod.hpp"
#include "tarn/std/net/ip.hpp"

namespace tarn::std::net::text {

// The longest texts: "255.255.255.255", eight full groups, then the socket
// forms with port (and scope) added.
inline constexpr usize V4_MAX = 15;
inline constexpr usize V6_MAX = 39;
inline constexpr usize SOCKET_V4_MAX = 21;
inline constexpr usize SOCKET_V6_MAX = 58;

// Callers size the buffer for the longest text, so writes need no checks.
template <usize N>
struct Buf {
  char b[N];
  usize n = 0;
  void put(char c) { b[n++] = c; }
  void put(Str s) {
    for (char c : s) b[n++] = c;
  }
  Str as_str() const { return Str(b, n); }
};

template <usize N>
void put_dec(Buf<N>& b, u32 v) {
  char t[10];
  usize k = 0;
  do {
    t[k++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v);
  while (k) b.put(t[--k]);
}

template <usize N>
void put_hex(Buf<N>& b, u16 v) {
  static constexpr char DIGITS[] = "0123456789abcdef";
  bool started = false;
  for (int shift = 12; shift >= 0; shift -= 4) {
    u32 d = (v >> shift) & 0xF;
    if (d || started || shift == 0) {
      b.put(DIGITS[d]);
      started = true;
    }
  }
}

template <usize N>
void put_v4(Buf<N>& b, const ip::Ipv4Addr& a) {
  auto o = a.octets();
  for (usize i = 0; i < 4; ++i) {
    if (i) b.put('.');
    put_dec(b, o[i]);
  }
}

// How an IPv6 address prints: a special form, or groups with the longest
// run of zero groups (if two or more long) shown as "::".
struct Layout {
  enum Kind : u8 { Zero, Loopback, Compat, Mapped, Groups } kind;
  usize run_start;
  usize run_len;
};
Layout v6_layout(const ip::Ipv6Addr& a);

template <usize N>
void put_v6(Buf<N>& b, const ip::Ipv6Addr& a) {
  Layout l = v6_layout(a);
  switch (l.kind) {
    case Layout::Zero: b.put("::"); return;
    case Layout::Loopback: b.put("::1"); return;
    case Layout::Compat:
    case Layout::Mapped:
      b.put(l.kind == Layout::Mapped ? Str("::ffff:") : Str("::"));
      put_v4(b, *a.to_ipv4());
      return;
    case Layout::Groups: break;
  }
  auto groups = [&](usize from, usize to) {
    for (usize i = from; i < to; ++i) {
      if (i > from) b.put(':');
      put_hex(b, a.segment(i));
    }
  };
  if (l.run_len < 2) return groups(0, 8);
  groups(0, l.run_start);
  b.put("::");
  groups(l.run_start + l.run_len, 8);
}

}  // namespace tarn::std::net::text
