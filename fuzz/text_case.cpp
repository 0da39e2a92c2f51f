// Case conversion of arbitrary valid UTF-8: the result must be valid UTF-8,
// upper-casing must equal the per-character mappings joined, and lower-casing
// must too except where a capital sigma chose its final form.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "tarn/alloc.hpp"

namespace {

std::string join(tarn::Str s, bool lower) {
  std::string out;
  const uint8_t* p = s.as_ptr();
  size_t i = 0;
  while (i < s.len()) {
    size_t n = p[i] < 0x80 ? 1 : p[i] < 0xE0 ? 2 : p[i] < 0xF0 ? 3 : 4;
    uint32_t c = n == 1 ? p[i] : p[i] & (0x7F >> n);
    for (size_t k = 1; k < n; ++k) c = (c << 6) | (p[i + k] & 0x3F);
    i += n;
    auto m = lower ? tarn::core::unicode::unicode_data::conversions::to_lower(c)
                   : tarn::core::unicode::unicode_data::conversions::to_upper(c);
    if (lower && c == 0x3A3) m = {{0x3C3, 0, 0}};
    for (int k = 0; k < 3 && (k == 0 || m.chars[k] != 0); ++k) {
      uint8_t buf[4];
      out.append(reinterpret_cast<const char*>(buf), tarn::String::encode_utf8(m.chars[k], buf));
    }
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto valid = tarn::core::str::from_utf8(tarn::Bytes(data, size));
  if (valid.is_err()) return 0;
  tarn::Str s = valid.unwrap();
  tarn::String up = tarn::alloc::str::to_uppercase(s);
  tarn::String low = tarn::alloc::str::to_lowercase(s);
  if (tarn::core::str::from_utf8(up.as_bytes()).is_err()) abort();
  if (tarn::core::str::from_utf8(low.as_bytes()).is_err()) abort();
  if (std::string(up.as_str().data(), up.len()) != join(s, false)) abort();
  // Final sigma (CF 82) is the only place lower-casing may differ.
  std::string want = join(s, true), got(low.as_str().data(), low.len());
  if (want.size() != got.size()) abort();
  for (size_t i = 0; i < got.size(); ++i) {
    if (got[i] == want[i]) continue;
    if (!(i > 0 && static_cast<uint8_t>(got[i - 1]) == 0xCF && static_cast<uint8_t>(got[i]) == 0x82)) abort();
  }
  return 0;
}
