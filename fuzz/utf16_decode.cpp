// UTF-16 decoding against a direct reading of the surrogate rules, and the
// round trip through encode_utf16 for input without lone surrogates.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "tarn/alloc.hpp"

// Pairs the input bytes into little-endian units, dropping an odd last byte, and builds the
// expected sequence by hand. decode_utf16 must yield that sequence with errors in place.
// from_utf16 must succeed exactly when there are no errors, and its string must then encode back
// to the same units.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint16_t> units(size / 2);
  for (size_t i = 0; i < units.size(); ++i)
    units[i] = static_cast<uint16_t>(data[2 * i] | (data[2 * i + 1] << 8));
  // Reference: characters as themselves, errors as 0x80000000 | unit.
  std::vector<uint32_t> want;
  bool clean = true;
  for (size_t i = 0; i < units.size(); ++i) {
    uint16_t u = units[i];
    if (u < 0xD800 || u > 0xDFFF) {
      want.push_back(u);
    } else if (u <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
      // For example, D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
      want.push_back(0x10000 + ((u - 0xD800u) << 10) + (units[i + 1] - 0xDC00u));
      ++i;
    } else {
      // Characters end at 0x10FFFF, so the top bit cannot clash with one. Only this unit is
      // consumed; the next is judged afresh.
      want.push_back(0x80000000u | u);
      clean = false;
    }
  }
  std::vector<uint32_t> got;
  auto it = tarn::core::char_::decode_utf16(tarn::Slice<const uint16_t>(units.data(), units.size()));
  for (auto r = it.next(); r.is_some(); r = it.next())
    got.push_back(r->is_ok() ? static_cast<uint32_t>(r->value()) : 0x80000000u | r->error().code);
  if (got != want) abort();

  auto s = tarn::String::from_utf16(tarn::Slice<const uint16_t>(units.data(), units.size()));
  if (s.is_ok() != clean) abort();
  if (clean) {
    std::vector<uint16_t> back;
    auto enc = tarn::core::str::encode_utf16(s.value().as_str());
    for (auto u = enc.next(); u.is_some(); u = enc.next()) back.push_back(*u);
    if (back != units) abort();
  }
  return 0;
}
