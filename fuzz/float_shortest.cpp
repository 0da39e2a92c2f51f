// Shortest float output against std::to_chars for f64 and f32 bit patterns
// taken from the input. The one accepted difference: when two shortest
// candidates are exactly equally near, Tarn takes the upper one.
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tarn/core/num/flt2dec/strategy/grisu.hpp"
#include "tarn/core.hpp"

namespace {

namespace flt2dec = tarn::core::num::flt2dec;

// A decimal in scientific form: `digits` holds the significant digits without the point and `exp`
// belongs to the first of them, so 1.5 is {"15", 0}.
struct DigitsExp {
  std::string digits;
  int exp;
  bool operator==(const DigitsExp&) const = default;
};

template <class F>
DigitsExp peer(F v) {
  char buf[64];
  // With no precision given, `to_chars` writes the shortest text that reads back as v; copying it
  // into `s` adds the terminator `atoi` needs.
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
  std::string s(buf, r.ptr);
  size_t e = s.find('e');
  DigitsExp out{"", std::atoi(s.c_str() + e + 1)};
  for (size_t i = 0; i < e; ++i)
    if (s[i] != '.') out.digits += s[i];
  return out;
}

template <class F>
DigitsExp ours(F v) {
  tarn::u8 buf[17];
  flt2dec::DigitsExp de = flt2dec::strategy::grisu::format_shortest(flt2dec::decode(v).full.finite, buf);
  // The library's exponent puts the point before the first digit (1.5 is 0.15 with exponent 1),
  // hence the minus one.
  return {std::string(buf, buf + de.len), de.exp - 1};
}

// v's exact expansion is `low` followed by "5" and zeros.
bool is_tie(double v, const DigitsExp& low) {
  static char exact[1024];
  // A double has at most 767 significant digits, so 800 decimals print it exactly.
  std::snprintf(exact, sizeof exact, "%.800e", v);
  std::string d;
  const char* p = exact;
  for (; *p && *p != 'e'; ++p)
    if (*p != '.') d += *p;
  if (std::atoi(p + 1) != low.exp || d.compare(0, low.digits.size(), low.digits) != 0) return false;
  // For `low` "12", an expansion of 125000... is a tie, 125100... is not.
  return d.size() > low.digits.size() && d[low.digits.size()] == '5' &&
         d.find_first_not_of('0', low.digits.size() + 1) == std::string::npos;
}

template <class F>
void check(F v) {
  if (!std::isfinite(v) || v == 0) return;
  // The sign goes first, or `peer` would copy '-' into its digits.
  v = std::fabs(v);
  DigitsExp want = peer(v), got = ours(v);
  if (got == want) return;
  if (got.exp == want.exp && got.digits.size() == want.digits.size() && is_tie(double(v), want)) return;
  std::fprintf(stderr, "mismatch for %a: ours %s e%d, to_chars %s e%d\n", double(v), got.digits.c_str(),
               got.exp, want.digits.c_str(), want.exp);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size >= 8) {
    uint64_t b;
    std::memcpy(&b, data, 8);
    check(std::bit_cast<double>(b));
  }
  if (size >= 4) {
    uint32_t b;
    // From 12 bytes up the float has bytes of its own; shorter inputs reuse the first four.
    std::memcpy(&b, data + (size >= 12 ? 8 : 0), 4);
    check(std::bit_cast<float>(b));
  }
  return 0;
}
