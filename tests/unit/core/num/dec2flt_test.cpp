/*
 * Tests the building blocks of decimal-to-float conversion one by one: splitting text into sign,
 * digits and exponent, scaling and rounding big integers, looking up powers of ten, and taking
 * floats apart. Expected values are worked out by hand or rebuilt exactly with the big integer, so
 * an error can be pinned to one block. Panic checks mark the limits of the inputs that some blocks
 * accept.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/panic.hpp"
#include "support/prelude.hpp"

namespace {

namespace d2f = tarn::core::num::dec2flt;
using d2f::parse::ParseResult;
using d2f::parse::Sign;
using tarn::core::num::bignum::Big32x40;
using tarn::core::num::diy_float::Fp;

std::string as_string(Bytes b) { return std::string(reinterpret_cast<const char*>(b.ptr), b.len()); }

// The sign is not part of this grammar, so "+1" is invalid; extract_sign removes it beforehand.
// Leading zeros in the exponent do not count towards its length. With them aside, 17 digits are
// still read as a number, while 18 lead to infinity or zero depending on the exponent's sign.
TEST(ParseDecimal, Grammar) {
  using K = ParseResult::Kind;
  // The digit and exponent fields are compared for Valid rows only; in the other rows they are
  // fillers.
  struct Case {
    const char* text;
    K kind;
    const char* integral;
    const char* fractional;
    long long exp;
  } cases[] = {
      {"1", K::Valid, "1", "", 0},
      {".5", K::Valid, "", "5", 0},
      {"5.", K::Valid, "5", "", 0},
      {"12.34e5", K::Valid, "12", "34", 5},
      {"1E+7", K::Valid, "1", "", 7},
      {"1e-0005", K::Valid, "1", "", -5},
      {"1e000000000000000000001", K::Valid, "1", "", 1},
      {"1e0000", K::Valid, "1", "", 0},
      {"1e99999999999999999", K::Valid, "1", "", 99999999999999999},
      {"1e100000000000000000", K::ShortcutToInf, "", "", 0},
      {"1e-100000000000000000", K::ShortcutToZero, "", "", 0},
      {"", K::Invalid, "", "", 0},
      {".", K::Invalid, "", "", 0},
      {"e5", K::Invalid, "", "", 0},
      {"1e", K::Invalid, "", "", 0},
      {"1e+", K::Invalid, "", "", 0},
      {"1e-", K::Invalid, "", "", 0},
      {".e5", K::Invalid, "", "", 0},
      {"1.5x", K::Invalid, "", "", 0},
      {"1x", K::Invalid, "", "", 0},
      {"1e5x", K::Invalid, "", "", 0},
      {"1e5.0", K::Invalid, "", "", 0},
      {"1..2", K::Invalid, "", "", 0},
      {"+1", K::Invalid, "", "", 0},
  };
  for (const Case& c : cases) {
    ParseResult r = d2f::parse::parse_decimal(Str::from_c(c.text));
    EXPECT_EQ(r.kind, c.kind) << c.text;
    if (c.kind == K::Valid) {
      EXPECT_EQ(as_string(r.decimal.integral), c.integral) << c.text;
      EXPECT_EQ(as_string(r.decimal.fractional), c.fractional) << c.text;
      EXPECT_EQ(r.decimal.exp, c.exp) << c.text;
    }
  }
}

TEST(ParseDecimal, ExtractSign) {
  // A lone sign is accepted here and leaves an empty rest, which parse_decimal then reports as
  // invalid.
  auto neg = d2f::parse::extract_sign("-");
  EXPECT_EQ(neg.sign, Sign::Negative);
  EXPECT_TRUE(neg.rest.is_empty());
  auto pos = d2f::parse::extract_sign("+1.5");
  EXPECT_EQ(pos.sign, Sign::Positive);
  EXPECT_EQ(pos.rest, Str("1.5"));
  auto none = d2f::parse::extract_sign("7");
  EXPECT_EQ(none.sign, Sign::Positive);
  EXPECT_EQ(none.rest, Str("7"));
  // The first byte is read without a length check, so callers must rule out empty text first.
  EXPECT_PANIC_DEATH((void)d2f::parse::extract_sign(""), "index out of bounds");
}

TEST(Dec2fltBlocks, BoundIntermediateDigits) {
  const char* digits = "12345";
  d2f::Decimal d{Bytes(reinterpret_cast<const u8*>(digits), 3),
                 Bytes(reinterpret_cast<const u8*>(digits) + 3, 2), 0};
  // With 5 digits the bound is 5 + 4 = 9 for e = 4, but 5 + 4 + 17 = 26 for e = -4, so negative
  // exponents reach a size limit sooner.
  EXPECT_EQ(d2f::algorithm::bound_intermediate_digits(d, -4), 26u);
  EXPECT_EQ(d2f::algorithm::bound_intermediate_digits(d, 4), 9u);
  EXPECT_EQ(d2f::algorithm::bound_intermediate_digits(d, 0), 5u);
}

// n must stay below 1280, the bit capacity of Big32x40, or mul_pow2 panics.
Big32x40 pow2(size_t n) {
  Big32x40 b = Big32x40::from_small(1);
  b.mul_pow2(n);
  return b;
}

TEST(Dec2fltBlocks, BigToFpRoundsTiesToEven) {
  Big32x40 a = pow2(64);
  a.add_small(1);  // 2^64 + 1: the low bit is below half an ulp
  // In units of 2 the value is 2^63 + 0.5, and the even neighbour is 2^63.
  EXPECT_EQ(d2f::algorithm::big_to_fp(a), (Fp{u64{1} << 63, 1}));
  Big32x40 b = pow2(65);
  Big32x40 one = Big32x40::from_small(1);
  b.sub(one);  // 65 ones: rounds up and carries
  // Halved, this is 2^64 - 0.5, which rounds to 2^64. That no longer fits 64 bits, so the
  // significand becomes 2^63 and the exponent goes up to 2.
  EXPECT_EQ(d2f::algorithm::big_to_fp(b), (Fp{u64{1} << 63, 2}));
  Big32x40 c = pow2(64);
  c.add_small(3);  // 2^64 + 3: exactly half above an odd value, rounds to even
  EXPECT_EQ(d2f::algorithm::big_to_fp(c), (Fp{(u64{1} << 63) + 2, 1}));
  Big32x40 small = Big32x40::from_small(5);
  // Short inputs are shifted up until the top bit is set: 5 has three bits, so it moves by 61 and
  // nothing is rounded.
  EXPECT_EQ(d2f::algorithm::big_to_fp(small), (Fp{u64{5} << 61, -61}));
  EXPECT_PANIC_DEATH((void)d2f::algorithm::big_to_fp(Big32x40::from_small(0)),
               "big_to_fp: unexpectedly, input is zero");
}

TEST(Dec2fltBlocks, CompareWithHalfUlpAndGetBits) {
  Big32x40 x = Big32x40::from_u64(0b101100);
  using O = std::strong_ordering;
  // The second argument is the number of low bits to be dropped; with none dropped there is no
  // remainder, hence less.
  EXPECT_EQ(d2f::num::compare_with_half_ulp(x, 0), O::less);
  EXPECT_EQ(d2f::num::compare_with_half_ulp(x, 1), O::less);     // bit 0 clear
  EXPECT_EQ(d2f::num::compare_with_half_ulp(x, 3), O::equal);    // 100 vs 100
  EXPECT_EQ(d2f::num::compare_with_half_ulp(x, 4), O::greater);  // 1100 vs 1000
  // The low five bits are 01100, or 12, against a half of 16.
  EXPECT_EQ(d2f::num::compare_with_half_ulp(x, 5), O::less);
  // The end bit is exclusive: bits 2 to 5 of 101100 are 1011. Positions above the number's top bit
  // read as zero, as the next check shows.
  EXPECT_EQ(d2f::num::get_bits(x, 2, 6), 0b1011u);
  EXPECT_EQ(d2f::num::get_bits(x, 0, 64), 0b101100u);
  EXPECT_EQ(d2f::num::to_u64(Big32x40::from_u64(0x123456789ABCDEFull)), 0x123456789ABCDEFull);
  EXPECT_PANIC_DEATH((void)d2f::num::get_bits(x, 0, 65), "assertion failed: end - start <= 64");
  // The assertion wants a bit length below 64, so values with bit 63 set are refused too, not just
  // those past 64 bits.
  EXPECT_PANIC_DEATH((void)d2f::num::to_u64(pow2(64)), "assertion failed: x.bit_length\\(\\) < 64");
}

TEST(Dec2fltBlocks, DigitsToBig) {
  const char* s = "12345678901234567890";
  Bytes all(reinterpret_cast<const u8*>(s), 20);
  // The 7 and 13 digits are read as one run, as if there were no point between them; placing the
  // point is left to the exponent.
  Big32x40 b = d2f::num::digits_to_big(all.to(7), all.from(7));
  Big32x40 want = Big32x40::from_u64(12345678901234567890ull);
  EXPECT_TRUE(b == want);
  EXPECT_TRUE(d2f::num::digits_to_big(Bytes(), Bytes()).is_zero());
}

TEST(Dec2fltBlocks, MakeRatioKeepsTheQuotient) {
  // x / y after scaling must equal (3 * 10^e) / (7 * 2^k): cross-multiply
  // with small exact values.
  for (long long e : {-3, 0, 2}) {
    for (long long k : {-4, 0, 5}) {
      Big32x40 x = Big32x40::from_small(3), y = Big32x40::from_small(7);
      d2f::algorithm::make_ratio(x, y, e, k);
      // 3 * 10^e * 7 * 2^k... compare x * 7 * 2^k * 10^-e with y * 3 using
      // only the non-negative parts on each side.
      Big32x40 lhs = x, rhs = y;
      // For e = -3 and k = -4, lhs becomes x * 7 * 10^3 and rhs becomes y * 3 * 2^4, both whole
      // numbers.
      lhs.mul_small(7);
      rhs.mul_small(3);
      if (k >= 0) lhs.mul_pow2(static_cast<size_t>(k)); else rhs.mul_pow2(static_cast<size_t>(-k));
      if (e >= 0) rhs.mul_pow5(static_cast<size_t>(e)).mul_pow2(static_cast<size_t>(e));
      else lhs.mul_pow5(static_cast<size_t>(-e)).mul_pow2(static_cast<size_t>(-e));
      // Comparing products leaves make_ratio free to put any common factor into x and y.
      EXPECT_TRUE(lhs == rhs) << e << " " << k;
    }
  }
}

// Each table row against the exact power rounded by the bignum: 10^e for
// e >= 0 directly, 10^-e as 2^L / 10^e with a sticky bit for the remainder.
TEST(Dec2fltTable, EveryRowIsTheRoundedPower) {
  EXPECT_EQ(d2f::algorithm::power_of_ten(0), (Fp{0x8000000000000000ull, -63}));
  EXPECT_EQ(d2f::algorithm::power_of_ten(1), (Fp{0xA000000000000000ull, -60}));
  // 0.1 has the endless pattern 1100 in binary, so the last digit is rounded up from C to D.
  EXPECT_EQ(d2f::algorithm::power_of_ten(-1), (Fp{0xCCCCCCCCCCCCCCCDull, -67}));
  EXPECT_EQ(d2f::algorithm::power_of_ten(-305), (Fp{0xE0B62E2929ABA83Cull, -1077}));
  EXPECT_EQ(d2f::algorithm::power_of_ten(305), (Fp{0x91D28B7416CDD27Eull, 950}));
  for (int e = -305; e <= 305; ++e) {
    Big32x40 p = Big32x40::from_small(1);
    // 10^n is built as 5^n times 2^n. At n = 305 it takes 1014 bits, within the 1280 available.
    p.mul_pow5(static_cast<size_t>(e < 0 ? -e : e)).mul_pow2(static_cast<size_t>(e < 0 ? -e : e));
    Fp want;
    if (e >= 0) {
      want = d2f::algorithm::big_to_fp(p);
    } else {
      // Large enough to leave 87 quotient bits for 10^-305, more than the 64 kept, and small
      // enough for 2^L to fit the big integer.
      const size_t L = 1100;
      Big32x40 q = Big32x40::from_small(0), r = Big32x40::from_small(0);
      pow2(L).div_rem(p, q, r);
      // A positive power of ten contains the factor 5 and never divides a power of two, so the
      // sticky bit below can be set unconditionally.
      ASSERT_FALSE(r.is_zero());
      q.mul_pow2(1).add_small(1);  // sticky: the true value lies strictly above q
      want = d2f::algorithm::big_to_fp(q);
      // q was scaled by 2^L and then doubled, so both factors come off the exponent again.
      want.e = static_cast<tarn::i16>(want.e - static_cast<int>(L) - 1);
    }
    ASSERT_EQ(d2f::algorithm::power_of_ten(static_cast<tarn::i16>(e)), want) << e;
  }
  EXPECT_PANIC_DEATH((void)d2f::algorithm::power_of_ten(-306), "assertion failed: e >= table::MIN_E");
  EXPECT_PANIC_DEATH((void)d2f::algorithm::power_of_ten(306), "index out of bounds");
}

TEST(RawFloat, DecodeAndClassify) {
  using R64 = d2f::RawFloat<double>;
  using R32 = d2f::RawFloat<float>;
  using C = d2f::rawfp::FpCategory;
  auto d = R64::integer_decode(1.0);
  EXPECT_EQ(d.mantissa, u64{1} << 52);
  EXPECT_EQ(d.exponent, -52);
  EXPECT_EQ(d.sign, 1);
  // The literal rounds to the smallest subnormal, 2^-1074. Subnormal mantissas are returned
  // doubled with an exponent one lower: 2 * 2^-1075.
  auto m = R64::integer_decode(-5e-324);
  EXPECT_EQ(m.mantissa, 2u);
  EXPECT_EQ(m.exponent, -1075);
  EXPECT_EQ(m.sign, -1);
  auto f = R32::unpack(1.5f);
  // 1.5 = 3 * 2^22 * 2^-23.
  EXPECT_EQ(f, (d2f::rawfp::Unpacked{3u << 22, -23}));
  EXPECT_EQ(R64::classify(0.0), C::Zero);
  EXPECT_EQ(R64::classify(1e-310), C::Subnormal);
  EXPECT_EQ(R64::classify(1.0), C::Normal);
  EXPECT_EQ(R64::classify(R64::infinity()), C::Infinite);
  EXPECT_EQ(R32::classify(R32::nan()), C::Nan);
  EXPECT_EQ(R64::from_bits(R64::to_bits(0.1)), 0.1);
  // 10^22 and 10^10 are the largest powers of ten that double and float hold exactly: 5^22 is
  // below 2^53 and 5^10 is below 2^24. The tables end there, so the next index panics.
  EXPECT_EQ(R64::short_fast_pow10(22), 1e22);
  EXPECT_EQ(R32::short_fast_pow10(10), 1e10f);
  // 2^53 + 1 lies halfway between two doubles and goes to the even one, 2^53.
  EXPECT_EQ(R64::from_int((u64{1} << 53) + 1), 9007199254740992.0);
  EXPECT_PANIC_DEATH((void)R64::short_fast_pow10(23), "index out of bounds");
  EXPECT_PANIC_DEATH((void)R32::short_fast_pow10(11), "index out of bounds");
}

}  // namespace
