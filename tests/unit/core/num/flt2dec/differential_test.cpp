// Float output against trusted peers: shortest digits against std::to_chars,
// exact fixed and exponent output against glibc printf (which is exact).
#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "tarn/core/num/flt2dec/mod.hpp"
#include "tarn/core/num/flt2dec/strategy/grisu.hpp"
#include "float_test_support.hpp"
#include "support/prelude.hpp"

namespace {

namespace flt2dec = tarn::core::num::flt2dec;
using flt2dec::Sign;
using float_test::render;
using tarn::core::fmt::Part;

// Digits and decimal exponent (d.ddd * 10^exp) of std::to_chars' shortest form.
template <class F>
std::pair<std::string, int> peer_shortest(F v) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
  std::string s(buf, r.ptr);
  size_t e = s.find('e');
  std::string digits;
  for (size_t i = 0; i < e; ++i)
    if (s[i] != '.') digits += s[i];
  return {digits, std::atoi(s.c_str() + e + 1)};
}

template <class F>
std::pair<std::string, int> our_shortest(F v) {
  u8 buf[17];
  flt2dec::Decoded d = flt2dec::decode(v).full.finite;
  flt2dec::DigitsExp de = flt2dec::strategy::grisu::format_shortest(d, buf);
  return {std::string(buf, buf + de.len), de.exp - 1};
}

// True when `low` and `low` + one unit in its last digit are equally near v
// (v's exact expansion is `low` followed by 5 and zeros): both read back, and
// our shortest mode takes the upper one where std::to_chars takes the even one.
bool is_decimal_tie(double v, const std::string& low, int exp) {
  static char exact[1024];
  std::snprintf(exact, sizeof exact, "%.800e", std::fabs(v));  // glibc prints it exactly
  std::string digits;
  int x = 0;
  for (const char* p = exact; *p; ++p) {
    if (*p == 'e') {
      x = std::atoi(p + 1);
      break;
    }
    if (*p != '.') digits += *p;
  }
  if (x != exp || digits.compare(0, low.size(), low) != 0 || digits.size() <= low.size()) return false;
  if (digits[low.size()] != '5') return false;
  return digits.find_first_not_of('0', low.size() + 1) == std::string::npos;
}

std::string plus_one_ulp(std::string s) {
  size_t i = s.size();
  while (i > 0 && s[i - 1] == '9') s[--i] = '0';
  if (i == 0) return "1" + s;
  ++s[i - 1];
  return s;
}

long decimal_ties_seen = 0;

template <class F, class Bits>
void check_shortest(Bits bits) {
  F v = std::bit_cast<F>(bits);
  if (!std::isfinite(v) || v == 0) return;
  auto want = peer_shortest(std::fabs(v));
  auto got = our_shortest(v);
  if (got != want && got.second == want.second && got.first == plus_one_ulp(want.first) &&
      is_decimal_tie(double(v), want.first, want.second)) {
    ++decimal_ties_seen;
    return;
  }
  ASSERT_EQ(got.first, want.first) << std::hexfloat << v;
  ASSERT_EQ(got.second, want.second) << std::hexfloat << v;
}

// Powers of two with their neighbours, and the subnormal range, for one width.
template <class F, class Bits>
std::vector<Bits> edge_patterns(int frac_bits, int exp_field_max) {
  std::vector<Bits> out;
  for (Bits e = 0; e <= Bits(exp_field_max); ++e) {
    Bits p = Bits(e << frac_bits);
    for (Bits d : {Bits(0), Bits(1), Bits(2)}) {
      out.push_back(Bits(p + d));
      if (p >= d) out.push_back(Bits(p - d));
    }
  }
  for (Bits f = 1; f < 2000; ++f) out.push_back(f);                           // smallest subnormals
  for (Bits f = 1; f < 2000; ++f) out.push_back(Bits((Bits(1) << frac_bits) - f));  // largest ones
  return out;
}

TEST(FloatDifferential, ShortestF64AgainstToChars) {
  std::mt19937_64 rng(2024);
  long n = float_test::scaled_count(1000000);
  for (long i = 0; i < n; ++i) check_shortest<double>(u64(rng()));
  std::mt19937_64 sub(5);
  for (long i = 0; i < n / 10; ++i) check_shortest<double>(u64(sub() & ((u64(1) << 52) - 1)));
  for (u64 b : edge_patterns<double, u64>(52, 2046)) check_shortest<double>(b);
  // 1896961585735812.25: ...812.2 and ...812.3 are equally near; a tie goes up.
  EXPECT_EQ(our_shortest(0x1.af51b25e1a211p+50).first, "18969615857358123");
  std::printf("decimal ties resolved upwards: %ld\n", decimal_ties_seen);
}

TEST(FloatDifferential, ShortestF32AgainstToChars) {
  std::mt19937 rng(99);
  long n = float_test::scaled_count(1000000);
  for (long i = 0; i < n; ++i) check_shortest<float>(u32(rng()));
  for (long i = 0; i < n / 10; ++i) check_shortest<float>(u32(rng() & ((1u << 23) - 1)));
  for (u32 b : edge_patterns<float, u32>(23, 254)) check_shortest<float>(b);
}

// glibc writes exponents as e+05; ours as e5.
std::string from_printf_exp(std::string s) {
  size_t e = s.find('e');
  if (e == std::string::npos) return s;
  int x = std::atoi(s.c_str() + e + 1);
  return s.substr(0, e) + (x < 0 ? "e-" : "e") + std::to_string(std::abs(x));
}

// The one deliberate difference: a tie with no digit left rounds up (0.5 at
// precision 0 gives "1"), where printf rounds to even.
bool is_no_digit_tie(double v, int prec) {
  double a = std::fabs(v);
  return prec == 0 && a == 0.5;
}

// f32 goes through the same routines with its own decoding; printf sees the
// same value widened exactly to double.
template <class F>
void check_exact(F v, int prec) {
  u8 buf[1024];
  Part parts[6] = {Part::Zero(0), Part::Zero(0), Part::Zero(0),
                   Part::Zero(0), Part::Zero(0), Part::Zero(0)};
  char want[2048];
  std::snprintf(want, sizeof want, "%.*f", prec, double(v));
  std::string got = render(flt2dec::to_exact_fixed_str(v, Sign::MinusRaw, usize(prec), buf, parts));
  if (is_no_digit_tie(double(v), prec)) {
    ASSERT_EQ(got, v < 0 ? "-1" : "1") << std::hexfloat << v;
  } else {
    ASSERT_EQ(got, want) << std::hexfloat << v << " %." << prec << "f";
  }
  std::snprintf(want, sizeof want, "%.*e", prec, double(v));
  got = render(flt2dec::to_exact_exp_str(v, Sign::MinusRaw, usize(prec) + 1, false, buf, parts));
  ASSERT_EQ(got, from_printf_exp(want)) << std::hexfloat << v << " %." << prec << "e";
}

TEST(FloatDifferential, ExactAgainstPrintf) {
  std::mt19937_64 rng(77);
  long n = float_test::scaled_count(6000);
  std::vector<double> values = {0.0, -0.0, 0.5, -0.5, 1.5, 2.5, 0.125, 0.375, 9.5, 0.05, 1e21, 1e-7,
                                5e-324, 2.2250738585072014e-308, 1.7976931348623157e308};
  for (long i = 0; i < n; ++i) {
    switch (i % 4) {
      case 0:  // any finite bit pattern
        values.push_back(std::bit_cast<double>((rng() & ~(u64(0x7FF) << 52)) |
                                               (u64(rng() % 2047) << 52)));
        break;
      case 1:  // everyday magnitudes
        values.push_back(double(i64(rng() >> 11)) * std::pow(10.0, int(rng() % 40) - 30));
        break;
      case 2:  // dyadic values: exact ties at many precisions
        values.push_back(std::ldexp(double(rng() >> 40), -int(rng() % 30)));
        break;
      default:  // few significant bits, near powers of ten
        values.push_back(std::nextafter(std::pow(10.0, int(rng() % 60) - 30), (rng() & 1) ? 0.0 : 1e300));
        break;
    }
  }
  for (double v : values)
    for (int prec = 0; prec <= 40; ++prec) check_exact(v, prec);
}

TEST(FloatDifferential, ExactF32AgainstPrintf) {
  std::mt19937 rng(78);
  long n = float_test::scaled_count(3000);
  std::vector<float> values = {0.5f, 1.5f, 0.1f, 1e-45f, 3.4028235e38f, 1.17549435e-38f};
  for (long i = 0; i < n; ++i) {
    float f = std::bit_cast<float>(u32(rng()));
    if (std::isfinite(f)) values.push_back(f);
    values.push_back(std::ldexp(float(rng() >> 8), -int(rng() % 40)));
  }
  for (float v : values)
    for (int prec = 0; prec <= 40; ++prec) check_exact(v, prec);
}

}  // namespace
