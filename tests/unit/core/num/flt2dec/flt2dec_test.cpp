/*
 * Exercises the stages that turn a float into text, first apart and then joined. decode splits a
 * value into sign, class and scaled integer, determine_sign picks the prefix, round_up handles
 * carries, and the digits_to functions lay out finished digits as a list of parts. The to_shortest
 * and to_exact functions then run from value to text through small wrappers, which own the digit
 * and part buffers and render the result into a string. The death tests cover preconditions on
 * buffers and arguments.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "tarn/core/num/flt2dec/mod.hpp"
#include "float_test_support.hpp"
#include "support/panic.hpp"
#include "support/prelude.hpp"

namespace {

namespace flt2dec = tarn::core::num::flt2dec;
using flt2dec::DecBounds;
using flt2dec::Decoded;
using flt2dec::FullDecoded;
using flt2dec::Sign;
using float_test::render;
using Kind = FullDecoded::Kind;
using tarn::core::fmt::Part;
using tarn::i16;

const double INF = std::numeric_limits<double>::infinity();
const double NAN_ = std::numeric_limits<double>::quiet_NaN();

// A finite row starts with an integer and the half-gaps down and up, followed by a binary exponent
// that scales all three. For 1.0 that is 2^54 * 2^-54, with half-gaps of 1 below and 2 above in
// units of 2^-54. The flag is true for 3.0, whose significand is even, and false for 1 + 2^-52,
// whose significand is odd. NaN reports no sign even when negated.
TEST(Flt2decDecode, ClassesAndBoundaries) {
  struct Case {
    double v;
    bool negative;
    Kind kind;
    Decoded d;
  } cases[] = {
      {0.0, false, Kind::Zero, {}},
      {-0.0, true, Kind::Zero, {}},
      {INF, false, Kind::Infinite, {}},
      {-INF, true, Kind::Infinite, {}},
      {NAN_, false, Kind::Nan, {}},
      {-NAN_, true, Kind::Nan, {}},
      // A power of two: the lower neighbour is half as far as the upper one.
      {1.0, false, Kind::Finite, {u64(1) << 54, 1, 2, -54, true}},
      {3.0, false, Kind::Finite, {u64(3) << 52, 1, 1, -52, true}},
      {-(1.0 + 0x1p-52), true, Kind::Finite, {((u64(1) << 52) + 1) << 1, 1, 1, -53, false}},
      // Subnormals: the doubled fraction, evenly spaced.
      {0x1p-1074, false, Kind::Finite, {2, 1, 1, -1075, true}},
      {0x3p-1074, false, Kind::Finite, {6, 1, 1, -1075, true}},
      {0x1p-1022, false, Kind::Finite, {u64(1) << 54, 1, 2, -1076, true}},
      {std::numeric_limits<double>::max(), false, Kind::Finite,
       {((u64(1) << 53) - 1) << 1, 1, 1, 970, false}},
  };
  for (const Case& c : cases) {
    flt2dec::DecodeResult r = flt2dec::decode(c.v);
    EXPECT_EQ(r.negative, c.negative) << c.v;
    EXPECT_EQ(r.full.kind, c.kind) << c.v;
    if (c.kind == Kind::Finite) {
      EXPECT_EQ(r.full.finite, c.d) << c.v;
    }
  }
  flt2dec::DecodeResult f = flt2dec::decode(1.0f);
  EXPECT_EQ(f.full.finite, (Decoded{u64(1) << 25, 1, 2, -25, true}));
  f = flt2dec::decode(0x1p-149f);
  EXPECT_EQ(f.full.finite, (Decoded{2, 1, 1, -150, true}));
  EXPECT_EQ(flt2dec::decode(-std::numeric_limits<float>::infinity()).full.kind, Kind::Infinite);
  EXPECT_EQ(flt2dec::decode(std::numeric_limits<float>::quiet_NaN()).full.kind, Kind::Nan);
}

// The Raw policies show the sign of a negative zero; the other two treat it like a positive one.
// NaN gets no sign under any policy, and infinities share the columns of finite numbers.
TEST(Flt2decSign, EveryPolicyAndClass) {
  const FullDecoded nan = FullDecoded::of(Kind::Nan), zero = FullDecoded::of(Kind::Zero),
                    inf = FullDecoded::of(Kind::Infinite),
                    fin = FullDecoded::Finite(flt2dec::decode(1.0).full.finite);
  struct Case {
    Sign sign;
    const char* nan;
    const char* pos_zero;
    const char* neg_zero;
    const char* pos;
    const char* neg;
  } cases[] = {
      {Sign::Minus, "", "", "", "", "-"},
      {Sign::MinusRaw, "", "", "-", "", "-"},
      {Sign::MinusPlus, "", "+", "+", "+", "-"},
      {Sign::MinusPlusRaw, "", "+", "-", "+", "-"},
  };
  for (const Case& c : cases) {
    auto s = [&](const FullDecoded& d, bool neg) {
      Str t = flt2dec::determine_sign(c.sign, d, neg);
      return std::string(t.data(), t.len());
    };
    int policy = int(c.sign);
    EXPECT_EQ(s(nan, false), c.nan) << policy;
    EXPECT_EQ(s(nan, true), c.nan) << policy;
    EXPECT_EQ(s(zero, false), c.pos_zero) << policy;
    EXPECT_EQ(s(zero, true), c.neg_zero) << policy;
    EXPECT_EQ(s(inf, false), c.pos) << policy;
    EXPECT_EQ(s(inf, true), c.neg) << policy;
    EXPECT_EQ(s(fin, false), c.pos) << policy;
    EXPECT_EQ(s(fin, true), c.neg) << policy;
  }
}

// The digits are rounded up in place and keep their length; a carry out of the front comes back as
// one more digit to append. So 999 becomes 100 with '0' to follow, which reads 1000, while 129
// becomes 130 with nothing returned. An empty input has no room for the 1, so the 1 itself is
// returned.
TEST(Flt2decRoundUp, CarriesAndEmptyInput) {
  struct Case {
    std::string in, out;
    int carry;  // -1: none
  } cases[] = {
      {"", "", '1'}, {"9", "1", '0'}, {"999", "100", '0'}, {"129", "130", -1},
      {"199", "200", -1}, {"1", "2", -1}, {"8999", "9000", -1},
  };
  for (const Case& c : cases) {
    std::string s = c.in;
    tarn::Option<u8> carry = flt2dec::round_up(Slice<u8>(reinterpret_cast<u8*>(s.data()), s.size()));
    EXPECT_EQ(s, c.out) << c.in;
    EXPECT_EQ(carry.is_some() ? int(carry.unwrap()) : -1, c.carry) << c.in;
  }
}

// The bound grows by 12/16 of a digit per step of a negative exponent and by 5/16 per step of a
// positive one, the latter just above log10(2). For -1075 that is 21 + 806 = 827, for 970 it is 21
// + 303 = 324.
TEST(Flt2decEstimate, MaxBufLenAndScalingFactor) {
  EXPECT_EQ(flt2dec::estimate_max_buf_len(0), 21u);
  EXPECT_EQ(flt2dec::estimate_max_buf_len(-1075), 21u + 12 * 1075 / 16);
  EXPECT_EQ(flt2dec::estimate_max_buf_len(970), 21u + 5 * 970 / 16);
}

// The digits stand after a decimal point and are scaled by 10^exp. The pieces sit in the local
// array, so they are rendered before it goes out of scope.
std::string dec(const char* digits, i16 exp, usize frac) {
  Part parts[4] = {Part::Zero(0), Part::Zero(0), Part::Zero(0), Part::Zero(0)};
  Bytes b(reinterpret_cast<const u8*>(digits), std::char_traits<char>::length(digits));
  return render(tarn::core::fmt::Formatted{Str(""), flt2dec::digits_to_dec_str(b, exp, frac, parts)});
}

// Takes the same digits and exp as dec, but puts one digit before the point, so the printed
// exponent is exp - 1. min counts significant digits, including that first one.
std::string expo(const char* digits, i16 exp, usize min, bool upper) {
  Part parts[6] = {Part::Zero(0), Part::Zero(0), Part::Zero(0),
                   Part::Zero(0), Part::Zero(0), Part::Zero(0)};
  Bytes b(reinterpret_cast<const u8*>(digits), std::char_traits<char>::length(digits));
  return render(
      tarn::core::fmt::Formatted{Str(""), flt2dec::digits_to_exp_str(b, exp, min, upper, parts)});
}

// frac is a minimum that pads with zeros and does not cut: 123 at exponent -2 is 0.00123 for frac
// 4 as well as 5, and 0.00123000 for frac 8. An exponent past the last digit fills the gap before
// the point, so 123 at 6 gives 123000.
TEST(Flt2decLayout, DigitsToDecStr) {
  struct Case {
    const char* digits;
    i16 exp;
    usize frac;
    const char* want;
  } cases[] = {
      {"123", 0, 0, "0.123"},      {"123", -2, 0, "0.00123"},   {"123", -2, 8, "0.00123000"},
      {"123", -2, 5, "0.00123"},   {"123", -2, 4, "0.00123"},   {"123", 1, 0, "1.23"},
      {"123", 2, 3, "12.300"},     {"123", 2, 1, "12.3"},       {"123", 3, 0, "123"},
      {"123", 3, 2, "123.00"},     {"123", 6, 0, "123000"},     {"123", 6, 1, "123000.0"},
      {"1", 22, 0, "1000000000000000000000"},
  };
  for (const Case& c : cases) EXPECT_EQ(dec(c.digits, c.exp, c.frac), c.want) << c.digits << " " << c.exp;
}

TEST(Flt2decLayout, DigitsToExpStr) {
  struct Case {
    const char* digits;
    i16 exp;
    usize min;
    bool upper;
    const char* want;
  } cases[] = {
      {"1", 1, 0, false, "1e0"},       {"1", 1, 3, false, "1.00e0"},   {"12345", 4, 0, false, "1.2345e3"},
      {"12", -3, 0, false, "1.2e-4"},  {"1", 101, 0, true, "1E100"},   {"5", -323, 0, false, "5e-324"},
      {"123", 0, 5, true, "1.2300E-1"}, {"123", 1, 2, false, "1.23e0"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(expo(c.digits, c.exp, c.min, c.upper), c.want) << c.digits << " " << c.exp;
}

// The digit array has to satisfy the length check of the exact modes, whose bound reaches 828 for
// exponent -1076, the one decode gives for 0x1p-1022.
struct Bufs {
  u8 digits[1024];
  Part parts[6] = {Part::Zero(0), Part::Zero(0), Part::Zero(0),
                   Part::Zero(0), Part::Zero(0), Part::Zero(0)};
};

// Passing 17 of the 1024 bytes holds the shortest modes to the least length they accept; a slice
// of 16 panics.
template <class F>
std::string shortest(F v, Sign s, usize frac) {
  Bufs b;
  return render(flt2dec::to_shortest_str(v, s, frac, Slice<u8>(b.digits, 17), b.parts));
}
template <class F>
std::string shortest_exp(F v, Sign s, DecBounds bounds, bool upper) {
  Bufs b;
  return render(flt2dec::to_shortest_exp_str(v, s, bounds, upper, Slice<u8>(b.digits, 17), b.parts));
}
std::string exact_exp(double v, Sign s, usize n, bool upper) {
  Bufs b;
  return render(flt2dec::to_exact_exp_str(v, s, n, upper, b.digits, b.parts));
}
std::string exact_fixed(double v, Sign s, usize frac) {
  Bufs b;
  return render(flt2dec::to_exact_fixed_str(v, s, frac, b.digits, b.parts));
}

TEST(Flt2decLayout, ShortestStr) {
  struct Case {
    double v;
    Sign sign;
    usize frac;
    std::string want;
  } cases[] = {
      {1.0, Sign::Minus, 0, "1"},
      {1.0, Sign::Minus, 1, "1.0"},
      {0.1, Sign::Minus, 0, "0.1"},
      {1e21, Sign::Minus, 0, "1000000000000000000000"},
      {1e21, Sign::Minus, 1, "1000000000000000000000.0"},
      {1e-7, Sign::Minus, 0, "0.0000001"},
      {-0.0, Sign::Minus, 0, "0"},
      {-0.0, Sign::MinusRaw, 1, "-0.0"},
      {0.0, Sign::MinusPlus, 0, "+0"},
      {1.0, Sign::MinusPlus, 0, "+1"},
      {-1.5, Sign::Minus, 0, "-1.5"},
      {NAN_, Sign::MinusPlus, 0, "NaN"},
      {-NAN_, Sign::MinusRaw, 0, "NaN"},
      {INF, Sign::Minus, 0, "inf"},
      {-INF, Sign::Minus, 0, "-inf"},
      {0.3, Sign::Minus, 3, "0.300"},
      {std::numeric_limits<double>::max(), Sign::Minus, 0,
       "17976931348623157" + std::string(292, '0')},
  };
  for (const Case& c : cases) EXPECT_EQ(shortest(c.v, c.sign, c.frac), c.want) << c.v;
  // The shortest digits need to single out a value among neighbours of its own width, so 0.1f is
  // 0.1, but the same value widened to double needs 17 digits.
  EXPECT_EQ(shortest(0.1f, Sign::Minus, 0), "0.1");
  EXPECT_EQ(shortest(double(0.1f), Sign::Minus, 0), "0.10000000149011612");
  EXPECT_EQ(shortest(std::numeric_limits<float>::max(), Sign::Minus, 0),
            "34028235" + std::string(31, '0'));
}

// The bounds are a half-open range of decimal exponents that get plain notation: with {-4, 16},
// 1e-4 and 1e15 are written out, while 1e-5 and 1e16 keep an exponent. {0, 0} is empty and so
// forces the exponent form, even for zero.
TEST(Flt2decLayout, ShortestExpStr) {
  struct Case {
    double v;
    DecBounds bounds;
    bool upper;
    const char* want;
  } cases[] = {
      {1234.5, {0, 0}, false, "1.2345e3"},
      {0.00012, {0, 0}, false, "1.2e-4"},
      {1.0, {0, 0}, false, "1e0"},
      {0.0, {0, 0}, false, "0e0"},
      {0.0, {0, 0}, true, "0E0"},
      {0.0, {-4, 16}, false, "0"},
      {1e100, {0, 0}, true, "1E100"},
      {4.9406564584124654e-324, {0, 0}, false, "5e-324"},
      {1234.5, {-4, 16}, false, "1234.5"},
      {1e16, {-4, 16}, false, "1e16"},
      {1e15, {-4, 16}, false, "1000000000000000"},
      {1e-4, {-4, 16}, false, "0.0001"},
      {1e-5, {-4, 16}, false, "1e-5"},
      {-INF, {0, 0}, false, "-inf"},
  };
  for (const Case& c : cases) EXPECT_EQ(shortest_exp(c.v, Sign::Minus, c.bounds, c.upper), c.want) << c.v;
}

// Rounding works on the exact binary value: 9.995 is stored slightly below its literal and gives
// 9.99, 0.05 slightly above and gives 0.1. True ties go to the even digit, 2.5 to 2 and 0.375 to
// 0.38, except that 0.5 with no digit left goes up to 1.
TEST(Flt2decLayout, ExactStrs) {
  struct FixedCase {
    double v;
    usize frac;
    const char* want;
  } fixed[] = {
      {1.5, 0, "2"},       {2.5, 0, "2"},         {0.5, 0, "1"},       {1.0, 3, "1.000"},
      {0.001, 2, "0.00"},  {1e-10, 3, "0.000"},   {0.0, 2, "0.00"},    {0.125, 2, "0.12"},
      {0.375, 2, "0.38"},  {9.995, 2, "9.99"},    {9.5, 0, "10"},      {0.95, 1, "0.9"},
      {123456.0, 0, "123456"}, {1e-300, 0, "0"},  {0.05, 1, "0.1"},
  };
  for (const FixedCase& c : fixed) EXPECT_EQ(exact_fixed(c.v, Sign::Minus, c.frac), c.want) << c.v;
  // The value is not zero, so the plain Minus policy keeps its sign although the printed digits
  // are zeros.
  EXPECT_EQ(exact_fixed(-1e-10, Sign::Minus, 3), "-0.000");
  EXPECT_EQ(exact_fixed(-0.0, Sign::MinusRaw, 1), "-0.0");
  EXPECT_EQ(exact_fixed(NAN_, Sign::Minus, 3), "NaN");
  // Asking for more digits than fit the buffer pads with a zero run.
  EXPECT_EQ(exact_fixed(0.5, Sign::Minus, 40000), "0.5" + std::string(39999, '0'));

  // n counts significant digits. 9.99 at two of them carries into a new place, so the digits
  // become 1.0 and the exponent rises to 1. 1234.5 at four is a tie and stays at the even 1.234.
  struct ExpCase {
    double v;
    usize n;
    bool upper;
    const char* want;
  } exps[] = {
      {1.0, 3, false, "1.00e0"},   {0.0, 3, false, "0.00e0"},      {0.0, 1, false, "0e0"},
      {0.0, 2, true, "0.0E0"},     {1234.5, 2, false, "1.2e3"},    {1234.5, 4, false, "1.234e3"},
      {9.99, 2, true, "1.0E1"},    {1e100, 1, true, "1E100"},      {5e-324, 3, false, "4.94e-324"},
      {-INF, 3, false, "-inf"},
  };
  for (const ExpCase& c : exps) EXPECT_EQ(exact_exp(c.v, Sign::Minus, c.n, c.upper), c.want) << c.v;
  // More significant digits than any double has: padded with zeros.
  EXPECT_EQ(exact_exp(1.0, Sign::Minus, 2000, false), "1." + std::string(1999, '0') + "e0");
}

// The Num rows sit on both sides of changes in digit count, up to 65535, the largest unsigned
// 16-bit value.
TEST(Flt2decParts, LengthsAndWrites) {
  struct Case {
    Part part;
    const char* want;
  } cases[] = {
      {Part::Zero(3), "000"}, {Part::Zero(0), ""},   {Part::Num(0), "0"},   {Part::Num(9), "9"},
      {Part::Num(10), "10"},  {Part::Num(999), "999"}, {Part::Num(1000), "1000"},
      {Part::Num(9999), "9999"}, {Part::Num(10000), "10000"}, {Part::Num(65535), "65535"},
      {Part::Copy(Str("e-")), "e-"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.part.len(), std::strlen(c.want));
    u8 out[8] = {};
    tarn::Option<usize> n = c.part.write(out);
    ASSERT_TRUE(n.is_some());
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), n.unwrap()), c.want);
  }
  // Too short a buffer is reported, never overrun.
  Part ps[2] = {Part::Copy(Str("12")), Part::Zero(3)};
  tarn::core::fmt::Formatted f{Str("-"), Slice<const Part>(ps, 2)};
  EXPECT_EQ(f.len(), 6u);
  // One byte less than the sign, two copied digits and three zeros need.
  u8 small[5];
  EXPECT_TRUE(f.write(small).is_none());
  EXPECT_TRUE(Part::Num(12345).write(Slice<u8>(small, 4)).is_none());
  u8 exact[6];
  ASSERT_TRUE(f.write(exact).is_some());
  EXPECT_EQ(std::string(reinterpret_cast<char*>(exact), 6), "-12000");
}

using Flt2decDeathTest = ::testing::Test;

TEST_F(Flt2decDeathTest, LayoutPreconditionsPanic) {
  Part parts[6] = {Part::Zero(0), Part::Zero(0), Part::Zero(0),
                   Part::Zero(0), Part::Zero(0), Part::Zero(0)};
  u8 digits[17];
  // The pair starts with a zero for the leading-digit check. Its second byte alone is a valid
  // digit, so the call with five parts fails on the part count.
  u8 z[] = {'0', '1'};
  EXPECT_PANIC_DEATH(flt2dec::digits_to_dec_str(Bytes(), 1, 0, parts), "assertion failed: !buf.is_empty\\(\\)");
  EXPECT_PANIC_DEATH(flt2dec::digits_to_dec_str(Bytes(z, 2), 1, 0, parts), "assertion failed: buf\\[0\\] > b'0'");
  EXPECT_PANIC_DEATH(flt2dec::digits_to_exp_str(Bytes(z + 1, 1), 1, 0, false, Slice<Part>(parts, 5)),
               "assertion failed: parts.len\\(\\) >= 6");
  EXPECT_PANIC_DEATH(flt2dec::to_shortest_str(1.0, Sign::Minus, 0, Slice<u8>(digits, 16), parts),
               "assertion failed: buf.len\\(\\) >= MAX_SIG_DIGITS");
  EXPECT_PANIC_DEATH(flt2dec::to_shortest_exp_str(1.0, Sign::Minus, DecBounds{1, 0}, false, digits, parts),
               "assertion failed: dec_bounds.0 <= dec_bounds.1");
  EXPECT_PANIC_DEATH(flt2dec::to_exact_exp_str(1.0, Sign::Minus, 0, false, digits, parts),
               "assertion failed: ndigits > 0");
  // 1.0 decodes to exponent -54, whose bound is 21 + 40 = 61, and 17 bytes are short of both that
  // and the 30 digits asked for. Meeting either one is enough, which is why 2000 digits are
  // accepted with 1024 bytes above.
  EXPECT_PANIC_DEATH(flt2dec::to_exact_exp_str(1.0, Sign::Minus, 30, false, digits, parts),
               "assertion failed: buf.len\\(\\) >= ndigits \\|\\| buf.len\\(\\) >= maxlen");
  // Fixed mode has no such alternative: the full 61 bytes are required even with no fraction
  // digits asked for.
  EXPECT_PANIC_DEATH(flt2dec::to_exact_fixed_str(1.0, Sign::Minus, 0, digits, parts),
               "assertion failed: buf.len\\(\\) >= maxlen");
}

}  // namespace
