// Table-driven shortest digits against the Grisu/Dragon path, for f64 and f32.
// Each input is a seed: its first bytes are checked as bit patterns, then a
// run of patterns drawn from it (half a million a second under the sanitizers,
// so 10^8 take some 200 s), near the input and across the whole range.
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tarn/core/num/flt2dec/strategy/grisu.hpp"
#include "tarn/core/num/flt2dec/strategy/schubfach.hpp"

namespace {

namespace flt2dec = tarn::core::num::flt2dec;

template <class F>
void check(F v) {
  if (!std::isfinite(v) || v == 0) return;
  flt2dec::Decoded d = flt2dec::decode(v).full.finite;
  tarn::u8 a[17], b[17];
  flt2dec::DigitsExp x = flt2dec::strategy::schubfach::format_shortest(d, a);
  flt2dec::DigitsExp y = flt2dec::strategy::grisu::format_shortest(d, b);
  if (x == y && std::memcmp(a, b, x.len) == 0) return;
  std::fprintf(stderr, "mismatch for %a: %.*se%d against %.*se%d\n", double(v), int(x.len), (const char*)a,
               x.exp, int(y.len), (const char*)b, y.exp);
  std::abort();
}

uint64_t splitmix(uint64_t& s) {
  uint64_t z = (s += 0x9e3779b97f4a7c15);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9;
  z = (z ^ (z >> 27)) * 0x94d049bb133111eb;
  return z ^ (z >> 31);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  uint64_t b = 0;
  std::memcpy(&b, data, size < 8 ? size : 8);
  check(std::bit_cast<double>(b));
  check(std::bit_cast<float>(uint32_t(b)));
  uint64_t s = b;
  for (int i = 0; i < 512; ++i) {
    uint64_t r = splitmix(s);
    check(std::bit_cast<double>(r));
    check(std::bit_cast<double>(b ^ (r & 0xffff)));  // neighbours of the input
    check(std::bit_cast<float>(uint32_t(r >> 32)));
  }
  return 0;
}
