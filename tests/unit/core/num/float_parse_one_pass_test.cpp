// The one-pass fast path of float parsing against the full path it sits in
// front of (grammar, trimming, exact fallback): whenever it answers, the
// answer is bit-identical, and it answers for the common literals.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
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
  // An exact-size copy: a read past the text is caught under the sanitizer.
  std::unique_ptr<char[]> exact(new char[s.size() + 1]);
  std::memcpy(exact.get(), s.data(), s.size());
  tarn::Option<F> fast = d2f::detail::parse_one_pass<F>(Str(exact.get(), s.size()));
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

TEST(FloatParseOnePass, AgreesAtEveryRunLengthAndExponentLength) {
  long before = answered;
  // Digit runs ending at every byte of an eight-byte word, on either side
  // of the point, through the 19 digits that fit and past them, with and
  // without leading zeros; texts shorter than a word included.
  const std::string digits = "918273645546372819918273645";
  for (usize ni = 0; ni <= 24; ++ni)
    for (usize nf = 0; nf <= 24; ++nf)
      for (const char* lead : {"", "0", "0000000"}) {
        std::string in = lead + digits.substr(0, ni);
        std::string s = in + (nf ? "." + digits.substr(3, nf) : "");
        check_both(s);
        check_both(s + "e-7");
        if (ni == 0 && nf) check_both("0." + std::string(ni + 9, '0') + digits.substr(0, nf));
      }
  // Exponents of every length up to the ones the full path cuts short.
  for (int len = 1; len <= 20; ++len)
    for (const char* sign : {"", "+", "-"})
      for (const char* mant : {"1", "4.5", "123456789.123456789", "0.0"}) {
        check_both(std::string(mant) + "e" + sign + std::string(len - 1, '0') + "3");
        check_both(std::string(mant) + "E" + sign + "2" + std::string(len - 1, '0'));
      }
  EXPECT_GT(answered - before, 3000);
}

// Ties between neighbouring doubles: the product cannot tell them from
// values just above, so they must reach the exact comparison.
TEST(FloatParseOnePass, AgreesOnHalfwayPoints) {
  std::mt19937_64 rng(7);
  for (int i = 0; i < 20000; ++i) {
    u64 m = (u64{1} << 52) | (rng() & ((u64{1} << 52) - 1));
    u64 odd = 2 * m + 1;
    int j = int(rng() % 15) - 4;
    u64 w = odd;
    if (j > 0) w <<= std::min(j, 10);
    for (int t = j; t < 0; ++t) w *= 5;  // odd * 2^j with j < 0 as w * 10^j
    std::string s = std::to_string(w) + (j < 0 ? "e" + std::to_string(j) : "");
    check_both(s);
    check_both(std::to_string(w + 1) + (j < 0 ? "e" + std::to_string(j) : ""));
    check_both(std::to_string(w - 1) + (j < 0 ? "e" + std::to_string(j) : ""));
  }
}

// Significands of up to 19 digits at every exponent the table has and past
// its ends: the two-product, subnormal and overflow edges.
TEST(FloatParseOnePass, AgreesAcrossTheWholeExponentRange) {
  std::mt19937_64 rng(9);
  long before = answered;
  for (int q = -360; q <= 340; ++q)
    for (int i = 0; i < 60; ++i) {
      u64 w = rng() % 10000000000000000000ull;
      if (i % 3 == 0) w >>= rng() % 64;
      if (i % 7 == 0) w = 9999999999999999999ull - (rng() % 4);
      check_both(std::to_string(w) + "e" + std::to_string(q));
    }
  EXPECT_GT(answered - before, 60000);
}

TEST(FloatParseOnePass, TruncatedPowersOfTen) {
  namespace lm = d2f::lemire;
  for (i32 q = 0; q <= 27; ++q) {
    u64 p5 = 1;
    for (i32 i = 0; i < q; ++i) p5 *= 5;
    // Exact: 5^q shifted up to the top of 128 bits.
    tarn::u128 want = static_cast<tarn::u128>(p5) << (127 - (63 - std::countl_zero(p5)));
    lm::Pow10 t = lm::TABLE.row[q - lm::MIN_Q];
    EXPECT_EQ(t.hi, static_cast<u64>(want >> 64)) << q;
    EXPECT_EQ(t.lo, static_cast<u64>(want)) << q;
  }
  for (i32 q = lm::MIN_Q; q <= lm::MAX_Q; ++q) {
    EXPECT_EQ(lm::floor_log2_pow10(q), static_cast<i32>(std::floor(q * 3.32192809488736234787L))) << q;
    EXPECT_TRUE(lm::TABLE.row[q - lm::MIN_Q].hi >> 63) << q;
  }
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
