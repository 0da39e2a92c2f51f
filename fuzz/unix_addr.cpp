// Paths to Unix socket addresses and back: refused exactly for a 0 byte or
// 108 bytes and more; otherwise the address names the same path (the empty
// path: unnamed). Kernel-style records of any length convert and print.
#include <sys/un.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "tarn/std.hpp"

namespace {
void check(bool ok) {
  if (!ok) abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  namespace unet = tarn::std::sys::unix_::ext::net;
  tarn::Bytes b(data, size);
  auto r = unet::sockaddr_un_from(tarn::std::path::Path::from_bytes(b));
  bool refused = (size && std::memchr(data, 0, size)) || size >= 108;
  check(r.is_err() == refused);
  if (!refused) {
    auto a = unet::SocketAddr::from_parts(r.value().addr, r.value().len);
    check(a.is_ok());
    if (size == 0) {
      check(a.value().is_unnamed());
    } else {
      check(a.value().as_pathname().is_some());
      check(a.value().as_pathname()->as_bytes() == b);
    }
    (void)tarn::format("{:?}", a.value());
  }

  // The same bytes as a raw record, with the first two as the length.
  if (size < 2) return 0;
  sockaddr_un raw{};
  size_t n = size - 2 < sizeof raw ? size - 2 : sizeof raw;
  std::memcpy(&raw, data + 2, n);
  tarn::u32 len = static_cast<tarn::u32>(data[0] | data[1] << 8);
  auto k = unet::SocketAddr::from_parts(raw, len);
  if (k.is_ok()) {
    (void)k.value().is_unnamed();
    (void)k.value().as_pathname();
    (void)tarn::format("{:?}", k.value());
  }
  return 0;
}
