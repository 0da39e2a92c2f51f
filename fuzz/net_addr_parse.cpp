// The address parsers: whatever parses prints back to a text that parses to
// the same value, and IPv4/IPv6 texts are accepted exactly when inet_pton
// accepts them (leading zeros in IPv4 octets refused by both).
#include <arpa/inet.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tarn/std.hpp"

namespace {

namespace net = tarn::std::net;

void check(bool ok) {
  if (!ok) abort();
}

template <class T>
void round_trip(tarn::Str s) {
  auto r = T::from_str(s);
  if (r.is_err()) return;
  tarn::String text = tarn::format("{}", r.value());
  auto back = T::from_str(text.as_str());
  check(back.is_ok());
  check(back.value() == r.value());
  // The padded path prints the same text.
  tarn::String padded = tarn::format("{:1}", r.value());
  check(padded.as_str() == text.as_str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto utf8 = tarn::core::str::from_utf8(tarn::Bytes(data, size));
  if (utf8.is_err()) return 0;
  tarn::Str s = utf8.value();
  round_trip<net::Ipv4Addr>(s);
  round_trip<net::Ipv6Addr>(s);
  round_trip<net::IpAddr>(s);
  round_trip<net::SocketAddrV4>(s);
  round_trip<net::SocketAddrV6>(s);
  round_trip<net::SocketAddr>(s);

  if (std::memchr(data, 0, size)) return 0;
  std::string c(reinterpret_cast<const char*>(data), size);
  unsigned char buf[16];
  auto v4 = net::Ipv4Addr::from_str(s);
  check(v4.is_ok() == (inet_pton(AF_INET, c.c_str(), buf) == 1));
  if (v4.is_ok()) check(std::memcmp(&v4.value(), buf, 4) == 0);
  auto v6 = net::Ipv6Addr::from_str(s);
  check(v6.is_ok() == (inet_pton(AF_INET6, c.c_str(), buf) == 1));
  if (v6.is_ok()) check(std::memcmp(&v6.value(), buf, 16) == 0);
  return 0;
}
