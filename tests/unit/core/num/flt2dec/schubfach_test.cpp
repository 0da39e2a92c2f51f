// The table-driven shortest digits against the Grisu/Dragon path they
// replace: same digits and exponent on random bit patterns of both widths
// and on every boundary the older tests found (ties, subnormals, powers of
// two and ten, the ends of the range).
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "tarn/core/num/bignum.hpp"
#include "tarn/core/num/flt2dec/strategy/dragon.hpp"
#include "tarn/core/num/flt2dec/strategy/grisu.hpp"
#include "tarn/core/num/flt2dec/strategy/schubfach.hpp"
#include "float_test_support.hpp"
#include "support/prelude.hpp"

namespace {

namespace flt2dec = tarn::core::num::flt2dec;
namespace grisu = flt2dec::strategy::grisu;
namespace dragon = flt2dec::strategy::dragon;
namespace schubfach = flt2dec::strategy::schubfach;
using flt2dec::Decoded;
using tarn::core::num::bignum::Big32x40;

std::string digits_of(const Decoded& d, bool fast) {
  u8 buf[17];
  flt2dec::DigitsExp de = fast ? schubfach::format_shortest(d, buf) : grisu::format_shortest(d, buf);
  return std::string(buf, buf + de.len) + "e" + std::to_string(de.exp);
}

template <class F, class Bits>
void check(Bits bits) {
  F v = std::bit_cast<F>(bits);
  if (!std::isfinite(v) || v == 0) return;
  Decoded d = flt2dec::decode(v).full.finite;
  ASSERT_EQ(digits_of(d, true), digits_of(d, false)) << std::hexfloat << v;
}

Big32x40 pow10(int e) {
  Big32x40 x = Big32x40::from_small(1);
  dragon::mul_pow10(x, usize(e));
  return x;
}
Big32x40 pow2(int e, u32 times = 1) {
  Big32x40 x = Big32x40::from_small(times);
  x.mul_pow2(usize(e));
  return x;
}

TEST(Schubfach, LogarithmsAreExactOverTheRange) {
  // 10^k <= 2^q < 10^(k+1), and for the three-quarter form 10^k <= 3 2^(q-2) < 10^(k+1),
  // compared as integers by moving negative powers to the other side.
  auto check_floor = [](int q, int k, u32 num, int den_log2) {
    // num * 2^(q - den_log2) against 10^k and 10^(k+1).
    int p = q - den_log2;
    for (int kk : {k, k + 1}) {
      Big32x40 lhs = pow2(p > 0 ? p : 0, num), rhs = pow10(kk > 0 ? kk : 0);
      if (p < 0) rhs.mul_pow2(usize(-p));
      if (kk < 0) dragon::mul_pow10(lhs, usize(-kk));
      if (kk == k) {
        EXPECT_FALSE(lhs < rhs) << "q=" << q << " k=" << k;
      } else {
        EXPECT_TRUE(lhs < rhs) << "q=" << q << " k=" << k;
      }
    }
  };
  for (int q = -1080; q <= 975; ++q) {
    check_floor(q, schubfach::floor_log10_pow2(q), 1, 0);
    check_floor(q, schubfach::floor_log10_three_quarters_pow2(q), 3, 2);
  }
  for (int e = -330; e <= 330; ++e) {
    // 2^m <= 10^e < 2^(m+1): for e >= 0 the bit length of 10^e is m + 1.
    int m = schubfach::floor_log2_pow10(e);
    if (e >= 0) {
      EXPECT_EQ(int(pow10(e).bit_length()), m + 1) << e;
    } else {
      // 2^-m >= 10^-e > 2^(-m-1)
      Big32x40 p = pow10(-e);
      EXPECT_FALSE(pow2(-m) < p) << e;
      EXPECT_TRUE(pow2(-m - 1) < p) << e;
    }
  }
}

TEST(Schubfach, WritesDigitsOfEveryLength) {
  u64 x = 0;
  for (int n = 1; n <= 17; ++n) {
    x = x * 10 + u64(n % 9 + 1);
    for (u64 v : {x, u64(std::pow(10.0, n - 1)), u64(std::pow(10.0, n)) - 1}) {
      u8 buf[20] = {};
      usize len = schubfach::write_digits(v, buf);
      EXPECT_EQ(std::string(buf, buf + len), std::to_string(v));
    }
  }
}

TEST(Schubfach, AgreesWithGrisuAndDragonOnF64) {
  std::mt19937_64 rng(17);
  long n = float_test::scaled_count(1000000);
  for (long i = 0; i < n; ++i) check<double>(u64(rng()));
  // Subnormals, and values with few significant bits (many exact ties).
  for (long i = 0; i < n / 10; ++i) check<double>(u64(rng() & ((u64(1) << 52) - 1)));
  for (long i = 0; i < n / 10; ++i) {
    double v = std::ldexp(double(rng() >> (11 + rng() % 50)), int(rng() % 200) - 100);
    check<double>(std::bit_cast<u64>(v));
  }
  // Every exponent: the powers of two (asymmetric intervals) and their neighbours.
  for (u64 e = 0; e <= 2046; ++e)
    for (i64 dlt = -3; dlt <= 3; ++dlt) check<double>(u64((e << 52) + u64(dlt)));
  for (u64 f = 1; f < 5000; ++f) {
    check<double>(f);
    check<double>((u64(1) << 52) - f);
  }
  // Powers of ten and their neighbours, decimal ties and the ends of the range.
  for (int k = -323; k <= 308; ++k) {
    double p = std::pow(10.0, k);
    for (double v : {p, std::nextafter(p, 0.0), std::nextafter(p, HUGE_VAL)}) check<double>(std::bit_cast<u64>(v));
  }
  for (double v : {0x1.af51b25e1a211p+50, 5e-324, 2.2250738585072014e-308, 1.7976931348623157e308, 1e23,
                   9007199254740993.0, 0.3, 2.5, 1e21, 1e-7})
    check<double>(std::bit_cast<u64>(v));
  EXPECT_EQ(digits_of(flt2dec::decode(0x1.af51b25e1a211p+50).full.finite, true), "18969615857358123e16");
}

TEST(Schubfach, AgreesWithGrisuAndDragonOnF32) {
  std::mt19937 rng(18);
  long n = float_test::scaled_count(1000000);
  for (long i = 0; i < n; ++i) check<float>(u32(rng()));
  for (u32 e = 0; e <= 254; ++e)
    for (i32 dlt = -3; dlt <= 3; ++dlt) check<float>(u32((e << 23) + u32(dlt)));
  for (u32 f = 1; f < 20000; ++f) {
    check<float>(f);
    check<float>((u32(1) << 23) - f);
  }
  for (int k = -45; k <= 38; ++k) {
    float p = std::pow(10.0f, float(k));
    for (float v : {p, std::nextafter(p, 0.0f), std::nextafter(p, HUGE_VALF)}) check<float>(std::bit_cast<u32>(v));
  }
}

TEST(Schubfach, LeavesOtherShapesToGrisu) {
  // Not a float's own interval: the result is still Grisu/Dragon's.
  for (Decoded d : {Decoded{100, 3, 5, 0, true}, Decoded{u64(1) << 60, 1, 1, -60, false}})
    EXPECT_EQ(digits_of(d, true), digits_of(d, false));
}

}  // namespace
