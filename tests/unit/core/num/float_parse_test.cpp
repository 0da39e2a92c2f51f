/*
 * Holds the whole text-to-float conversion to the C library's strtod and strtof by comparing bit
 * patterns. The inputs run from named values through seeded random decimals to halfway points,
 * range limits and texts of about 100000 digits. The check helpers first require the parse to
 * succeed, so they suit valid numbers only; words and rejected texts are tested separately.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "support/prelude.hpp"

namespace {

namespace d2f = tarn::core::num::dec2flt;
using tarn::core::num::FloatErrorKind;

// Comparing bits tells -0 from 0, which == treats as equal.
uint64_t bits(double x) {
  uint64_t b;
  std::memcpy(&b, &x, 8);
  return b;
}
uint32_t bits(float x) {
  uint32_t b;
  std::memcpy(&b, &x, 4);
  return b;
}

// The result must be bit-identical to glibc's correctly rounded strtod.
void check64(const std::string& s) {
  auto r = d2f::from_str<double>(Str(s.data(), s.size()));
  // A failed ASSERT leaves only this helper, so the caller's loop goes on and may report further
  // inputs.
  ASSERT_TRUE(r.is_ok()) << s;
  double want = std::strtod(s.c_str(), nullptr);
  ASSERT_EQ(bits(r.value()), bits(want)) << s << " got " << r.value() << " want " << want;
}
void check32(const std::string& s) {
  auto r = d2f::from_str<float>(Str(s.data(), s.size()));
  ASSERT_TRUE(r.is_ok()) << s;
  // strtof rounds once from the text; narrowing strtod's result would round twice and could give a
  // different float.
  float want = std::strtof(s.c_str(), nullptr);
  ASSERT_EQ(bits(r.value()), bits(want)) << s << " got " << r.value() << " want " << want;
}
void check_both(const std::string& s) {
  check64(s);
  check32(s);
}

TEST(FloatParse, NamedValues) {
  // Both widths see each text, so 1e308 is finite as double and infinite as float.
  // 9007199254740993 is 2^53 + 1, a tie; the two values near 2.47e-324 lie on either side of half
  // the smallest subnormal; and zero digits must give zero however large the exponent.
  for (const char* s :
       {"0", "-0", "1", "+1", "0.1", "3.14159", "1e308", "1.7976931348623157e308",
        "1.7976931348623158e308", "1.7976931348623159e308", "2e308", "1e309", "4.9e-324",
        "2.4703282292062327e-324", "2.4703282292062328e-324", "2.2250738585072011e-308",
        "2.2250738585072014e-308", "1e-400", "123456789012345678901234567890", "9007199254740993",
        "9007199254740992.5", "1e22", "1e23", "8.41e21", "3.4028235e38", "3.4028236e38",
        "1.4e-45", "7e-46", "7.1e-46", "1.17549435e-38", "0.000000000000000000000000001",
        "000000.0000e0000", "1.", ".1", "1e-5", "5e-324", "1e+000000000000000002",
        "0e99999999999999999999", "0.0e-99999999999999999999", "123.456e-2"}) {
    check_both(s);
  }
}

TEST(FloatParse, SpecialWordsAndErrors) {
  for (const char* s : {"inf", "INF", "Infinity", "+iNfInItY", "-inf"}) {
    auto r = d2f::from_str<double>(Str::from_c(s));
    ASSERT_TRUE(r.is_ok()) << s;
    EXPECT_TRUE(std::isinf(r.value())) << s;
    EXPECT_EQ(std::signbit(r.value()), s[0] == '-') << s;
  }
  for (const char* s : {"nan", "NaN", "-NAN", "+nan"}) {
    auto r = d2f::from_str<float>(Str::from_c(s));
    ASSERT_TRUE(r.is_ok()) << s;
    // Only NaN-ness is checked; sign and payload are left open.
    EXPECT_TRUE(std::isnan(r.value())) << s;
  }
  auto empty = d2f::from_str<double>("");
  ASSERT_TRUE(empty.is_err());
  EXPECT_EQ(empty.error().kind, FloatErrorKind::Empty);
  EXPECT_EQ(empty.error().description(), Str("cannot parse float from empty string"));
  // Several of these have a prefix that strtod would accept, such as "1 " or "1.2.3", so the
  // expected result is stated here instead of being taken from the C library. The whole text must
  // match.
  for (const char* s : {"+", "-", ".", "e", "1e", "1.2.3", " 1", "1 ", "infinit", "nana", "0x10",
                        "1e+-5", "--1", "in", "1_000"}) {
    auto r = d2f::from_str<double>(Str::from_c(s));
    ASSERT_TRUE(r.is_err()) << s;
    EXPECT_EQ(r.error().kind, FloatErrorKind::Invalid) << s;
    EXPECT_EQ(r.error().description(), Str("invalid float literal"));
  }
}

std::string random_digits(std::mt19937_64& rng, size_t n) {
  std::string s;
  for (size_t i = 0; i < n; ++i) s += static_cast<char>('0' + rng() % 10);
  return s;
}

TEST(FloatParse, AgreesWithStrtodOnRandomDecimals) {
  std::mt19937_64 rng(2024);
  for (int iter = 0; iter < 200000; ++iter) {
    size_t len = 1 + rng() % 20;
    // Every tenth mantissa has 20 to 79 digits, mostly more than a 64-bit integer can hold.
    if (iter % 10 == 0) len = 20 + rng() % 60;
    std::string mant = random_digits(rng, len);
    std::string s = mant;
    // The point may land before the first digit or after the last, so forms like ".12" and "12."
    // are covered too.
    if (rng() % 2) s.insert(rng() % (s.size() + 1), ".");
    // Exponents from -360 to 339 pass both ends of the double range; the float check below uses
    // -60 to 39 for the same reason.
    int exp = static_cast<int>(rng() % 700) - 360;
    s += "e" + std::to_string(exp);
    check64(s);
    if (iter % 2 == 0) {
      std::string t = mant + "e" + std::to_string(static_cast<int>(rng() % 100) - 60);
      check32(t);
    }
  }
}

TEST(FloatParse, AgreesWithStrtodOnVeryLongMantissas) {
  std::mt19937_64 rng(77);
  for (int iter = 0; iter < 3000; ++iter) {
    size_t len = 300 + rng() % 1200;
    std::string s = random_digits(rng, len);
    // Taking off the length cancels the size of the digit run, so the values stay around the
    // double range instead of all overflowing.
    int exp = static_cast<int>(rng() % 700) - 360 - static_cast<int>(len);
    check64(s + "e" + std::to_string(exp));
    check32(s + "e" + std::to_string(static_cast<int>(rng() % 100) - 60 - static_cast<int>(len)));
  }
}

// Exact decimal expansions of points halfway between neighbouring floats,
// and the same points nudged by one unit in a far digit: the hardest inputs.
TEST(FloatParse, HalfwayPointsAndTheirNeighbours) {
  std::mt19937_64 rng(11);
  // Needs a mantissa with a decimal point, a non-zero last digit and an exponent. From 1.5e0 it
  // makes 1.5 followed by zeros and a 1, and 1.49999999999e0.
  auto variants = [](std::string exact) {
    std::vector<std::string> out = {exact};
    size_t e = exact.find('e');
    std::string mant = exact.substr(0, e), tail = exact.substr(e);
    out.push_back(mant + "0000000000000000000001" + tail);  // just above
    // Just below: decrement the last digit (it is never 0 in an exact
    // expansion of a binary fraction ending in 5).
    std::string below = mant;
    below.back() = static_cast<char>(below.back() - 1);
    out.push_back(below + "9999999999" + tail);
    return out;
  };
  char buf[1200];
  for (int iter = 0; iter < 4000; ++iter) {
    double x;
    // A third of the patterns are below 2^53, which gives subnormals and the smallest normals. The
    // mask clears the sign and the lowest exponent bit, so the exponent is never all ones and
    // infinity and NaN cannot occur.
    uint64_t b = rng() % 3 == 0 ? rng() % (uint64_t{1} << 53) : rng() & 0x7FEFFFFFFFFFFFFFull;
    std::memcpy(&x, &b, 8);
    // The midpoint needs one bit more than a double has, so this relies on long double being
    // wider.
    long double h = (static_cast<long double>(x) + static_cast<long double>(std::nextafter(x, INFINITY))) / 2;
    std::snprintf(buf, sizeof buf, "%.770Le", h);
    // Drop the trailing zeros so the expansion ends in its last digit.
    std::string s = buf;
    size_t e = s.find('e');
    // The search runs backwards from the character before the exponent, so zeros inside the
    // exponent are not touched.
    size_t last = s.find_last_not_of('0', e - 1);
    s = s.substr(0, last + 1) + s.substr(e);
    for (const std::string& v : variants(s)) check64(v);

    float y;
    uint32_t c = static_cast<uint32_t>(rng()) & 0x7F7FFFFFu;
    std::memcpy(&y, &c, 4);
    // A float midpoint needs 25 significant bits, so double holds it exactly.
    double hf = (static_cast<double>(y) + static_cast<double>(std::nextafter(y, INFINITY))) / 2;
    std::snprintf(buf, sizeof buf, "%.200e", hf);
    s = buf;
    e = s.find('e');
    last = s.find_last_not_of('0', e - 1);
    s = s.substr(0, last + 1) + s.substr(e);
    for (const std::string& v : variants(s)) check32(v);
  }
}

TEST(FloatParse, BoundariesOfOverflowAndUnderflow) {
  // Around the largest finite value, the smallest normal and the smallest
  // subnormal, with mantissas of every length up to 25 digits.
  for (const char* base : {"17976931348623157", "17976931348623158", "17976931348623159",
                           "22250738585072011", "22250738585072014", "49406564584124654",
                           "24703282292062327", "24703282292062328", "34028234663852886",
                           "34028235677973366", "14012984643248170", "70064923216240854",
                           "11754942106924411"}) {
    std::string b = base;
    for (int shift = -2; shift <= 2; ++shift)
      for (size_t len = 1; len <= b.size(); ++len) {
        std::string m = b.substr(0, len);
        for (const char* e : {"e-324", "e-323", "e308", "e307", "e-308", "e-307", "e38", "e-45",
                              "e-46", "e-38"}) {
          std::string s = m.substr(0, 1) + "." + m.substr(1) + e;
          // Skips the letter e and slides the exponent by up to two either way: "e-324" with shift
          // 2 gives -322.
          int ev = std::atoi(e + 1) + shift;
          // With a single digit this gives a text such as "1.e-322", so a point with nothing after
          // it is covered as well.
          s = m.substr(0, 1) + "." + m.substr(1) + "e" + std::to_string(ev);
          check_both(s);
        }
      }
  }
}

TEST(FloatParse, HugeInputsStayCorrectWithoutPanicking) {
  // 2^-1075 written out exactly is a tie (rounds to zero); any non-zero
  // digit far beyond the 767th pushes it up to the smallest subnormal.
  char buf[1200];
  std::snprintf(buf, sizeof buf, "%.800Le", std::ldexp(1.0L, -1075));
  std::string exact = buf;
  size_t e = exact.find('e');
  std::string mant = exact.substr(0, exact.find_last_not_of('0', e - 1) + 1);
  std::string tail = exact.substr(e);
  // The tie is between 0 and the smallest subnormal, and zero is the even one.
  check64(mant + tail);
  // The late 1 lifts the value above the tie, so digits this far out must still affect rounding;
  // zeros alone, in the next line, must not.
  check64(mant + std::string(5000, '0') + "1" + tail);
  check64(mant + std::string(5000, '0') + tail);
  // Digits and exponent cancel to exactly 1, although 10^400 alone would overflow.
  check64("1" + std::string(400, '0') + "e-400");
  // The 1 stands at 10^-100001, so the value is 0.1.
  check64("0." + std::string(100000, '0') + "1e100000");
  // Just below 1, and so close that it rounds to 1.
  check64(std::string(100000, '9') + "e-100000");
  // About 1.1e319, which overflows to infinity despite the negative exponent.
  check64(std::string(350, '1') + "e-30");
}

}  // namespace
