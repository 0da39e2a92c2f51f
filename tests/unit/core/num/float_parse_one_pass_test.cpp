// The one-pass fast path of float parsing against the full path it sits in
// front of (grammar, trimming, exact fallback): whenever it answers, the
// answer is bit-identical, and it answers for the common literals.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "support/prelude.hpp"

namespace {

namespace d2f = tarn::core::num::dec2flt;
using d2f::parse::ParseResult;

// The full path's value, or nothing where it does not reach `convert`.
template <class F>
tarn::Option<F> full(const std::string& s) {
  ParseResult pr = d2f::parse::parse_decimal(Str(s.data(), s.size()));
  if (pr.kind != ParseResult::Kind::Valid) return tarn::None;
  return tarn::Some(d2f::detail::convert<F>(pr.decimal));
}

template <class F>
bool same(F a, F b) {
  if constexpr (sizeof(F) == 8) return std::bit_cast<u64>(a) == std::bit_cast<u64>(b);
  else return std::bit_cast<u32>(a) == std::bit_cast<u32>(b);
}

long answered = 0;

template <class F>
void check(const std::string& s) {
  tarn::Option<F> fast = d2f::detail::parse_one_pass<F>(Str(s.data(), s.size()));
  if (fast.is_none()) return;
  ++answered;
  tarn::Option<F> want = full<F>(s);
  ASSERT_TRUE(want.is_some()) << "'" << s << "' accepted by the fast path only";
  ASSERT_TRUE(same(*fast, *want)) << "'" << s << "'";
}

void check_both(const std::string& s) {
  check<double>(s);
  check<float>(s);
}

TEST(FloatParseOnePass, AgreesWithTheFullPathOnShapes) {
  // Zeros in every place: leading, trailing, in the middle, around the point.
  const char* shapes[] = {"0", "00", "0.0", ".0", "0.", "000123", "123000", "1200.00", "10.50", "0.0012",
                          "0.000000000000000000000001", "1e0", "1E+0", "1e-0", "12e3", "1.5e-7", "5.",
                          ".5", "1e", "1e+", "e5", ".", "", "1.5x", "1..5", "1.5e5.5", "1e0000000000000000005",
                          "1e00000000000000000000000000001", "1e123456789012345678", "0e999999999999999999",
                          "123456789012345678901234567890", "1234567890123456789.5", "9007199254740993",
                          "2.2250738585072014e-308", "4.9406564584124654e-324", "1.7976931348623157e308",
                          "1.7976931348623159e308", "0.1", "0.30000000000000004", "3.4028235e38", "1.4e-45",
                          "000000000000000000000000001.5", "1.000000000000000000000000001",
                          "10000000000000000000000000000000000000001", "0.9999999999999999999999999",
                          // Around the 19 digits kept: zeros past them, or one non-zero digit.
                          "1234567890123456789000", "1234567890123456789001", "9999999999999999999.0000",
                          "0.0000000000000000000000000001234567890123456789000000e30",
                          "9007199254740993000000000000000e-15", "9007199254740992500000000000000001e-18"};
  for (const char* s : shapes) check_both(s);
  EXPECT_GT(answered, 20);
}

TEST(FloatParseOnePass, AgreesWithTheFullPathOnRandomLiterals) {
  std::mt19937_64 rng(21);
  char buf[128];
  long before = answered;
  for (int i = 0; i < 200000; ++i) {
    double x = std::bit_cast<double>(rng());
    if (!std::isfinite(x)) continue;
    int prec = int(rng() % 25);
    const char* forms[] = {"%.*g", "%.*e", "%.*f"};
    const char* f = forms[rng() % 3];
    if (f[3] == 'f' && std::fabs(x) > 1e30) continue;
    std::snprintf(buf, sizeof buf, f, prec, std::fabs(x));
    check_both(buf);
    // Digits with zeros spliced in, and an explicit exponent.
    std::string s = buf;
    if (s.find('e') == std::string::npos) {
      s.insert(rng() % (s.size() + 1), std::string(rng() % 4, '0'));
      s += "e" + std::to_string(int(rng() % 60) - 30);
      check_both(s);
    }
  }
  // Most of these take the fast path; the rest fall back.
  EXPECT_GT(answered - before, 200000);
}

}  // namespace
