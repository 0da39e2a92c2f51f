/*
 * Checks Grisu digit generation and its table of cached powers against Dragon, which works on
 * exact big integers, and against values written out by hand. The tests build upwards: first the
 * table and the lookup into it, then the big-integer helpers and the scaling estimate, then both
 * generators on the same decoded floats. Grisu may decline to answer, so its result is compared
 * only where it returns one, and a count guards against it declining too often.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <random>
#include <string>

#include "tarn/core/num/bignum.hpp"
#include "tarn/core/num/flt2dec/estimator.hpp"
#include "tarn/core/num/flt2dec/strategy/dragon.hpp"
#include "tarn/core/num/flt2dec/strategy/grisu.hpp"
#include "float_test_support.hpp"
#include "support/panic.hpp"
#include "support/prelude.hpp"

namespace {

namespace flt2dec = tarn::core::num::flt2dec;
namespace grisu = flt2dec::strategy::grisu;
namespace dragon = flt2dec::strategy::dragon;
using flt2dec::Decoded;
using flt2dec::DigitsExp;
using tarn::i16;
using tarn::core::num::bignum::Big32x40;

TEST(GrisuCachedPow10, SampleRowsAndRule) {
  ASSERT_EQ(std::size(grisu::CACHED_POW10), 81u);
  struct Row {
    usize i;
    u64 f;
    i16 e, k;
  } rows[] = {
      {0, 0xe61acf033d1a45df, -1087, -308},
      {40, 0xe8d4a51000000000, -24, 12},
      {80, 0xeb96bf6ebadf77d9, 1039, 332},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(grisu::CACHED_POW10[r.i].f, r.f) << r.i;
    EXPECT_EQ(grisu::CACHED_POW10[r.i].e, r.e) << r.i;
    EXPECT_EQ(grisu::CACHED_POW10[r.i].k, r.k) << r.i;
  }
  // Neighbouring rows are eight decimal exponents apart, so row 40 holds -308 + 320 = 12 and row
  // 80 holds 332. The top bit of f must be set: a normalised mantissa uses its full 64 bits.
  for (usize i = 0; i < 81; ++i) {
    const grisu::CachedPow& p = grisu::CACHED_POW10[i];
    EXPECT_EQ(p.k, -308 + 8 * int(i));
    EXPECT_EQ(p.f >> 63, 1u) << i;
    // f * 2^e within a few units of 2^-64 of 10^k.
    long double approx = std::ldexp((long double)p.f, p.e);
    long double want = std::pow(10.0L, (long double)p.k);
    EXPECT_LT(std::fabs(approx / want - 1), 1e-18L) << i;
  }
  // Non-negative powers that fit in 64 bits are exact.
  Big32x40 ten12 = Big32x40::from_small(1);
  // 10^12 is 0xE8D4A51000, which has 40 bits; the shift by 24 brings its top bit to bit 63, where
  // row 40 keeps it with e = -24.
  dragon::mul_pow10(ten12, 12).mul_pow2(24);
  EXPECT_EQ(Big32x40::from_u64(grisu::CACHED_POW10[40].f), ten12);
}

TEST(GrisuCachedPower, KeepsEveryFloatExponentInRange) {
  // Normalised upper boundaries of f64 run from 2^-1137 to about 2^1024.
  for (int e = -1137; e <= 960; ++e) {
    grisu::CachedPower cp = grisu::cached_power(i16(-96 - e));
    // A product of two 64-bit mantissas keeps its upper 64 bits, which adds 64 to the sum of the
    // exponents. The loop ends at 960 because a 64-bit mantissa times 2^960 stays below 2^1024.
    int scaled = e + cp.fp.e + 64;
    ASSERT_GE(scaled, grisu::ALPHA) << e;
    ASSERT_LE(scaled, grisu::GAMMA) << e;
  }
}

TEST(GrisuMaxPow10, EveryBoundary) {
  u32 p = 1;
  for (u8 k = 0; k <= 9; ++k) {
    // For k = 2 this tries 100, 101, 200 and 999. 10^10 does not fit in u32, so for k = 9 the last
    // value is the largest u32.
    for (u32 x : {p, p + 1, p * 2, k < 9 ? p * 10 - 1 : 0xFFFFFFFFu}) {
      grisu::Pow10 r = grisu::max_pow10_no_more_than(x);
      EXPECT_EQ(r.k, k) << x;
      EXPECT_EQ(r.ten_k, p) << x;
    }
    if (k < 9) p *= 10;
  }
}

TEST(Dragon, MulPow10MatchesRepeatedTens) {
  // 7 * 10^380 is the most that fits the 1280 bits.
  for (usize n = 0; n <= 380; n += 1) {
    Big32x40 a = Big32x40::from_small(7);
    dragon::mul_pow10(a, n);
    Big32x40 b = Big32x40::from_small(7);
    for (usize i = 0; i < n; ++i) b.mul_small(10);
    ASSERT_EQ(a, b) << n;
  }
}

// The estimate k satisfies 10^(k-1) <= v < 10^(k+1), checked exactly on big
// integers with v = num / den.
TEST(Estimator, ScalingFactorIsAtMostOneLow) {
  std::mt19937_64 rng(3);
  for (int n = 0; n < 3000; ++n) {
    u64 mant = (rng() >> (rng() % 63)) | 1;
    i16 exp = i16(int(rng() % 2000) - 1100);
    // Two estimates can pass for one value: for v = 1, both k = 0 (0.1 <= 1 < 10) and k = 1 (1 <=
    // 1 < 100).
    int k = flt2dec::estimator::estimate_scaling_factor(mant, exp);
    Big32x40 num = Big32x40::from_u64(mant), den = Big32x40::from_small(1);
    if (exp < 0) den.mul_pow2(usize(-exp));
    else num.mul_pow2(usize(exp));
    // 10^(k-1) * den <= num, written without negative powers.
    Big32x40 lhs = den, rhs = num;
    // With k = -2 the bound 10^-3 * den <= num becomes den <= num * 10^3, and 1 - k is that 3.
    if (k - 1 >= 0) dragon::mul_pow10(lhs, usize(k - 1));
    else dragon::mul_pow10(rhs, usize(1 - k));
    ASSERT_LE(lhs, rhs) << mant << " " << exp;
    // num < 10^(k+1) * den
    lhs = num;
    rhs = den;
    if (k + 1 >= 0) dragon::mul_pow10(rhs, usize(k + 1));
    else dragon::mul_pow10(lhs, usize(-k - 1));
    ASSERT_LT(lhs, rhs) << mant << " " << exp;
  }
}

// Takes the finite part without checking which kind decode found, so v must be finite and not
// zero.
Decoded finite(double v) { return flt2dec::decode(v).full.finite; }

double random_double(std::mt19937_64& rng) {
  for (;;) {
    double d = std::bit_cast<double>(rng());
    if (std::isfinite(d) && d != 0) return std::fabs(d);
  }
}

// Whenever Grisu answers, it must agree with the exact algorithm.
TEST(Grisu, AgreesWithDragonWhenItAnswers) {
  std::mt19937_64 rng(11);
  long answered = 0, total = float_test::scaled_count(20000);
  for (long n = 0; n < total; ++n) {
    Decoded d = finite(random_double(rng));
    u8 g[17], x[17];
    tarn::Option<DigitsExp> got = grisu::format_shortest_opt(d, g);
    DigitsExp want = dragon::format_shortest(d, x);
    if (got.is_some()) {
      ++answered;
      ASSERT_EQ(got.unwrap(), want) << d.mant << "e" << d.exp;
      ASSERT_EQ(std::string(g, g + want.len), std::string(x, x + want.len));
    }
    // With limit -32768 the buffer ends the digits; the other limits leave room for about three
    // digits or for none, where rounding alone decides the result. cap is at least 1, since an
    // empty buffer panics.
    for (i16 limit : {i16(-32768), i16(want.exp - 3), i16(want.exp), i16(want.exp + 1)}) {
      u8 ge[40], xe[40];
      usize cap = usize(rng() % 40) + 1;
      tarn::Option<DigitsExp> eg = grisu::format_exact_opt(d, Slice<u8>(ge, cap), limit);
      DigitsExp ex = dragon::format_exact(d, Slice<u8>(xe, cap), limit);
      if (eg.is_some()) {
        ASSERT_EQ(eg.unwrap(), ex) << d.mant << "e" << d.exp << " limit " << limit << " cap " << cap;
        ASSERT_EQ(std::string(ge, ge + ex.len), std::string(xe, xe + ex.len));
      }
    }
  }
  // Grisu answering almost never would mean the fast path is broken.
  EXPECT_GT(answered, total * 9 / 10);
}

TEST(Dragon, ShortestAndExactSmallCases) {
  // Digits d and exp stand for 0.d * 10^exp, so 123.456 is 0.123456 * 10^3. The literal
  // 9007199254740993 is 2^53 + 1, which no double holds; it rounds to the even neighbour ending in
  // 2.
  struct Case {
    double v;
    const char* digits;
    i16 exp;
  } cases[] = {
      {1.0, "1", 1},   {0.1, "1", 0},     {0.3, "3", 0},   {123.456, "123456", 3},
      {5e-324, "5", -323}, {1.7976931348623157e308, "17976931348623157", 309},
      {9007199254740993.0, "9007199254740992", 16},
  };
  for (const Case& c : cases) {
    u8 buf[17];
    DigitsExp de = dragon::format_shortest(finite(c.v), buf);
    EXPECT_EQ(std::string(buf, buf + de.len), c.digits) << c.v;
    EXPECT_EQ(de.exp, c.exp) << c.v;
  }
  u8 buf[30];
  // 0.1 is 0.1000000000000000055511151231257827...
  DigitsExp de = dragon::format_exact(finite(0.1), buf, -32768);
  // Thirty digits end at ...3125 with 7827 to follow, so the last one rounds up to 6.
  EXPECT_EQ(std::string(buf, buf + de.len), "100000000000000005551115123126");
  // Exact value runs out: zeros fill the rest.
  de = dragon::format_exact(finite(0.5), Slice<u8>(buf, 5), -32768);
  EXPECT_EQ(std::string(buf, buf + de.len), "50000");
  EXPECT_EQ(de.exp, 0);
  // A tie with no digit wanted rounds up to one digit.
  de = dragon::format_exact(finite(0.5), Slice<u8>(buf, 5), 0);
  // Limit 0 wants no digit below the units, and 0.5 lies halfway between 0 and 1; the result 1 is
  // 0.1 * 10^1, hence exp 1.
  EXPECT_EQ(std::string(buf, buf + de.len), "1");
  EXPECT_EQ(de.exp, 1);
}

using GrisuDeathTest = ::testing::Test;

TEST_F(GrisuDeathTest, PreconditionsPanic) {
  u8 buf[17];
  // The order of the checks matters: mant 0 with minus 1 would also fail the subtraction check,
  // but the message must name the mantissa.
  EXPECT_PANIC_DEATH((void)grisu::format_shortest_opt(Decoded{0, 1, 1, 0, true}, buf), "assertion failed: d.mant > 0");
  EXPECT_PANIC_DEATH((void)grisu::format_shortest_opt(Decoded{4, 0, 1, 0, true}, buf), "assertion failed: d.minus > 0");
  EXPECT_PANIC_DEATH((void)grisu::format_shortest_opt(Decoded{4, 1, 0, 0, true}, buf), "assertion failed: d.plus > 0");
  EXPECT_PANIC_DEATH((void)grisu::format_shortest_opt(Decoded{~u64(0), 1, 1, 0, true}, buf),
               "assertion failed: d.mant.checked_add\\(d.plus\\).is_some\\(\\)");
  EXPECT_PANIC_DEATH((void)grisu::format_shortest_opt(Decoded{4, 5, 1, 0, true}, buf),
               "assertion failed: d.mant.checked_sub\\(d.minus\\).is_some\\(\\)");
  EXPECT_PANIC_DEATH((void)grisu::format_shortest_opt(Decoded{u64(1) << 61, 1, 1, 0, true}, buf),
               "assertion failed: d.mant \\+ d.plus < \\(1 << 61\\)");
  EXPECT_PANIC_DEATH((void)grisu::format_exact_opt(Decoded{u64(1) << 61, 1, 1, 0, true}, buf, 0),
               "assertion failed: d.mant < \\(1 << 61\\)");
  EXPECT_PANIC_DEATH((void)grisu::format_exact_opt(Decoded{4, 1, 1, 0, true}, Slice<u8>(), 0),
               "assertion failed: !buf.is_empty\\(\\)");
  EXPECT_PANIC_DEATH((void)grisu::cached_power(i16(-2000)), "index out of bounds: the len is 81");
}

}  // namespace
