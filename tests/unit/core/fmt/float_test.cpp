// Display, Debug, LowerExp and UpperExp of f32 and f64 through the engine.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <string>

#include "support/prelude.hpp"

namespace fmt = tarn::core::fmt;
using tarn::f32;
using tarn::f64;

namespace {

std::string str(const String& s) { return std::string(reinterpret_cast<const char*>(s.as_ptr()), s.len()); }

const f64 INF = std::numeric_limits<f64>::infinity();
const f64 NAN_ = std::numeric_limits<f64>::quiet_NaN();

struct Case {
  String got;
  std::string want;
};

void check(const Case* cases, size_t n) {
  for (size_t i = 0; i < n; ++i) EXPECT_EQ(str(cases[i].got), cases[i].want) << "case " << i;
}

TEST(FloatFormat, Display) {
  const Case cases[] = {
      {tarn::format("{}", 1.0), "1"},
      {tarn::format("{}", 0.1), "0.1"},
      {tarn::format("{}", 1e21), "1000000000000000000000"},
      {tarn::format("{}", 1e-7), "0.0000001"},
      {tarn::format("{}", -0.0), "0"},
      {tarn::format("{}", -1.5), "-1.5"},
      {tarn::format("{}", NAN_), "NaN"},
      {tarn::format("{:+}", NAN_), "NaN"},
      {tarn::format("{}", INF), "inf"},
      {tarn::format("{}", -INF), "-inf"},
      {tarn::format("{:+}", 0.0), "+0"},
      {tarn::format("{:+}", 1.0), "+1"},
      {tarn::format("{:+}", -0.0), "+0"},
      {tarn::format("{}", 0.1f), "0.1"},
      {tarn::format("{}", f64(0.1f)), "0.10000000149011612"},
      {tarn::format("{}", std::numeric_limits<f64>::max()), "17976931348623157" + std::string(292, '0')},
      {tarn::format("{}", std::numeric_limits<f64>::denorm_min()), "0." + std::string(323, '0') + "5"},
      {tarn::format("{}", 123456.789f), "123456.79"},
  };
  check(cases, std::size(cases));
}

TEST(FloatFormat, Debug) {
  const Case cases[] = {
      {tarn::format("{:?}", 1.0), "1.0"},
      {tarn::format("{:?}", -0.0), "-0.0"},
      {tarn::format("{:?}", 0.0), "0.0"},
      {tarn::format("{:+?}", 0.0), "+0.0"},
      {tarn::format("{:+?}", -0.0), "-0.0"},
      {tarn::format("{:?}", 0.1), "0.1"},
      {tarn::format("{:?}", 1e21), "1000000000000000000000.0"},
      {tarn::format("{:?}", 1.0f), "1.0"},
      {tarn::format("{:?}", NAN_), "NaN"},
      {tarn::format("{:?}", -INF), "-inf"},
      {tarn::format("{:.2?}", -0.0), "-0.00"},
      {tarn::format("{:.3?}", 2.0), "2.000"},
  };
  check(cases, std::size(cases));
}

TEST(FloatFormat, Precision) {
  const Case cases[] = {
      {tarn::format("{:.0}", 1.5), "2"},
      {tarn::format("{:.0}", 2.5), "2"},
      {tarn::format("{:.0}", 0.5), "1"},  // no digit left: the tie rounds up
      {tarn::format("{:.0}", -0.5), "-1"},
      {tarn::format("{:.3}", 1.0), "1.000"},
      {tarn::format("{:.2}", 0.001), "0.00"},
      {tarn::format("{:.3}", 1e-10), "0.000"},
      {tarn::format("{:.3}", -1e-10), "-0.000"},
      {tarn::format("{:.1}", -0.0), "0.0"},
      {tarn::format("{:+.1}", 0.0), "+0.0"},
      {tarn::format("{:.2}", NAN_), "NaN"},
      {tarn::format("{:.1}", INF), "inf"},
      {tarn::format("{:.20}", 0.1), "0.10000000000000000555"},
      {tarn::format("{:.3}", 0.1f), "0.100"},
      {tarn::format("{:.10}", 0.1f), "0.1000000015"},
      {tarn::format("{:.0}", 0x1p100), "1267650600228229401496703205376"},
      {tarn::format("{:.2}", 1e23), "99999999999999991611392.00"},
  };
  check(cases, std::size(cases));
  // Far past the exact digits the output is padded with zeros, not stored.
  EXPECT_EQ(str(tarn::format("{:.5000}", 0.25)), "0.25" + std::string(4998, '0'));
}

TEST(FloatFormat, Exponent) {
  const Case cases[] = {
      {tarn::format("{:e}", 1234.5), "1.2345e3"},
      {tarn::format("{:e}", 0.00012), "1.2e-4"},
      {tarn::format("{:e}", 1.0), "1e0"},
      {tarn::format("{:e}", 0.0), "0e0"},
      {tarn::format("{:e}", -0.0), "0e0"},
      {tarn::format("{:.2e}", 1.0), "1.00e0"},
      {tarn::format("{:.2e}", 0.0), "0.00e0"},
      {tarn::format("{:.0e}", 0.0), "0e0"},
      {tarn::format("{:.0e}", 2.5), "2e0"},
      {tarn::format("{:.0e}", 3.5), "4e0"},
      {tarn::format("{:E}", 1e100), "1E100"},
      {tarn::format("{:.1E}", 1e-100), "1.0E-100"},
      {tarn::format("{:e}", 5e-324), "5e-324"},
      {tarn::format("{:e}", std::numeric_limits<f64>::max()), "1.7976931348623157e308"},
      {tarn::format("{:+e}", 1.0), "+1e0"},
      {tarn::format("{:e}", -INF), "-inf"},
      {tarn::format("{:E}", NAN_), "NaN"},
      {tarn::format("{:e}", 0.1f), "1e-1"},
      {tarn::format("{:e}", 1e-45f), "1e-45"},
      {tarn::format("{:.3e}", 123456.0f), "1.235e5"},
  };
  check(cases, std::size(cases));
}

TEST(FloatFormat, Padding) {
  const Case cases[] = {
      {tarn::format("{:08}", -1.5), "-00001.5"},
      {tarn::format("{:8}", -1.5), "    -1.5"},
      {tarn::format("{:<8}", -1.5), "-1.5    "},
      {tarn::format("{:^8}", -1.5), "  -1.5  "},
      {tarn::format("{:*>7.2}", 3.14159), "***3.14"},
      {tarn::format("{:+08.2}", 3.14159), "+0003.14"},
      {tarn::format("{:08?}", -0.0), "-00000.0"},
      {tarn::format("{:010e}", -1234.5), "-01.2345e3"},
      {tarn::format("{:3}", 1234.5), "1234.5"},
      {tarn::format("{:#}", 1.0), "1"},  // alternate has no effect
      {tarn::format("{:06}", INF), "000inf"},
      {tarn::format("{:>6}", NAN_), "   NaN"},
  };
  check(cases, std::size(cases));
}

// The engine's output with a precision against glibc printf, through format.
TEST(FloatFormat, PrecisionMatchesPrintf) {
  std::mt19937_64 rng(8);
  for (int i = 0; i < 2000; ++i) {
    f64 v = std::ldexp(double(rng() >> 11), int(rng() % 120) - 90) * ((rng() & 1) ? -1 : 1);
    char want[512];
    std::snprintf(want, sizeof want, "%.6f", v);
    ASSERT_EQ(str(tarn::format("{:.6}", v)), want) << v;
    // Display of the shortest digits must read back to the same value.
    ASSERT_EQ(std::strtod(str(tarn::format("{}", v)).c_str(), nullptr), v);
    ASSERT_EQ(std::strtod(str(tarn::format("{:e}", v)).c_str(), nullptr), v);
  }
}

// Without a width, shortest output is rendered in one buffer; a width of 1
// (never more than the text) takes the parts layout. Both must agree, for
// every magnitude, both widths and every sign policy.
template <class F, class Bits>
void check_one_pass(Bits bits) {
  F v = std::bit_cast<F>(bits);
  ASSERT_EQ(str(tarn::format("{}", v)), str(tarn::format("{:1}", v))) << std::hexfloat << v;
  ASSERT_EQ(str(tarn::format("{:+}", v)), str(tarn::format("{:+1}", v))) << std::hexfloat << v;
  ASSERT_EQ(str(tarn::format("{:?}", v)), str(tarn::format("{:1?}", v))) << std::hexfloat << v;
  ASSERT_EQ(str(tarn::format("{:+?}", v)), str(tarn::format("{:+1?}", v))) << std::hexfloat << v;
  ASSERT_EQ(str(tarn::format("{:e}", v)), str(tarn::format("{:1e}", v))) << std::hexfloat << v;
  ASSERT_EQ(str(tarn::format("{:+E}", v)), str(tarn::format("{:+1E}", v))) << std::hexfloat << v;
}

TEST(FloatFormat, OnePassShortestMatchesPartsLayout) {
  std::mt19937_64 rng(9);
  for (int i = 0; i < 20000; ++i) {
    check_one_pass<f64>(u64(rng()));
    check_one_pass<f32>(u32(rng()));
    // Everyday magnitudes: every position of the point, and the exponents
    // where the text just fits the one-pass buffer or just does not.
    f64 m = std::ldexp(double(rng() >> 11), -53) + 1;
    check_one_pass<f64>(std::bit_cast<u64>(m * std::pow(10.0, int(rng() % 140) - 70)));
  }
  for (f64 v : {0.0, -0.0, INF, -INF, NAN_, 5e-324, 1e-7, 1e21, 1e22, 1e23, 1.7976931348623157e308, 0.1, 1.5e-45})
    check_one_pass<f64>(std::bit_cast<u64>(v));
}

// Records output and fails the write call numbered `fail_at`.
struct FailingSink {
  std::string out;
  int calls = 0;
  int fail_at;
  fmt::Result write_str(Str s) {
    if (calls++ == fail_at) return fmt::ERR;
    out.append(s.data(), s.len());
    return fmt::OK;
  }
};

TEST(FloatFormat, SinkFailuresAreReported) {
  for (int fail_at = 0; fail_at < 4; ++fail_at) {
    FailingSink sink{"", 0, fail_at};
    EXPECT_TRUE(tarn::write(sink, "{:08.3}", -12.5).is_err()) << fail_at;
  }
  FailingSink ok{"", 0, -1};
  EXPECT_TRUE(tarn::write(ok, "{:08.3}", -12.5).is_ok());
  EXPECT_EQ(ok.out, "-012.500");
}

}  // namespace

namespace {

// `{:.p}` without width takes the integer fixed-precision path where it
// applies; a width of 1 never pads these texts and always takes the digit
// generators and the parts layout, so the two must give the same bytes.
// printf's exact rounding (ties to even) is a second, independent oracle; it
// differs only where the tie has no digit before it: 0.5 at precision 0,
// which rounds up here.
void check_fixed(f64 v, int p, bool variants = true) {
  std::string fast = str(tarn::format("{:.*}", usize(p), v));
  ASSERT_EQ(fast, str(tarn::format("{:1.*}", usize(p), v))) << std::hexfloat << v << " ." << p;
  if (std::isfinite(v) && v != 0 && std::fabs(v) < 1e30 && !(p == 0 && std::fabs(v) == 0.5)) {
    char want[400];
    std::snprintf(want, sizeof want, "%.*f", p, v);
    ASSERT_EQ(fast, want) << std::hexfloat << v << " ." << p;
  }
  if (!variants) return;
  ASSERT_EQ(str(tarn::format("{:+.*}", usize(p), v)), str(tarn::format("{:+1.*}", usize(p), v)))
      << std::hexfloat << v << " ." << p;
  ASSERT_EQ(str(tarn::format("{:.*?}", usize(p), v)), str(tarn::format("{:1.*?}", usize(p), v)))
      << std::hexfloat << v << " ." << p;
  f32 w = f32(v);
  ASSERT_EQ(str(tarn::format("{:.*}", usize(p), w)), str(tarn::format("{:1.*}", usize(p), w)))
      << std::hexfloat << w << " ." << p;
}

void check_fixed_around(f64 v, int p) {
  for (f64 x : {v, std::nextafter(v, 0.0), std::nextafter(v, INF), -v}) check_fixed(x, p);
}

TEST(FloatFormat, FixedPrecisionMatchesDigitGenerators) {
  const struct {
    f64 v;
    int p;
    const char* want;
  } known[] = {
      {0.0078125, 6, "0.007812"},  // a tie at the sixth digit: to even
      {0.0234375, 6, "0.023438"},
      {0.5, 0, "1"},  // a tie with no digit before it goes up
      {-0.5, 0, "-1"},
      {1.5, 0, "2"},
      {2.5, 0, "2"},
      {0.125, 2, "0.12"},
      {0.375, 2, "0.38"},
      {9.9999999, 3, "10.000"},
      {0.9999999, 6, "1.000000"},
      {-1e-9, 6, "-0.000000"},
      {5e-324, 17, "0.00000000000000000"},
      {18446744073709549568.0, 1, "18446744073709549568.0"},  // the last double below 2^64
      {18446744073709551616.0, 2, "18446744073709551616.00"},  // 2^64: the generators' path
      {123.456, 17, "123.45600000000000307"},
      {1e21, 0, "1000000000000000000000"},
  };
  for (const auto& k : known) {
    EXPECT_EQ(str(tarn::format("{:.*}", usize(k.p), k.v)), k.want) << k.v << " ." << k.p;
    check_fixed(k.v, k.p);
  }

  std::mt19937_64 rng(17);
  for (int i = 0; i < 1000000; ++i) {
    // Every precision; a few bit patterns of any size (mostly declined),
    // the rest of the magnitudes the path takes; signs, Debug and f32 on
    // every eighth.
    int p = i % 18;
    bool variants = i % 8 == 0;
    if (i % 16 == 1) {
      check_fixed(std::bit_cast<f64>(u64(rng())), p, variants);
    } else {
      f64 m = std::ldexp(f64(rng() >> 11), -53) + 1;
      check_fixed(std::ldexp(m, int(rng() % 140) - 70), p, variants);
    }
  }

  for (int p = 0; p <= 17; ++p) {
    // Exact ties at p digits are the odd multiples of 2^-(p+1): small ones,
    // ones with a full mantissa, and both neighbours of each.
    for (u64 odd = 1; odd < 400; odd += 2) check_fixed_around(std::ldexp(f64(odd), -(p + 1)), p);
    for (int i = 0; i < 2000; ++i) {
      u64 odd = (rng() >> (11 + rng() % 50)) | 1;
      check_fixed_around(std::ldexp(f64(odd), -(p + 1)), p);
    }
    // Powers of ten and two across the whole range the path takes, and past it.
    for (int e = -30; e <= 25; ++e) check_fixed_around(std::pow(10.0, e), p);
    for (int e = -80; e <= 70; ++e) check_fixed_around(std::ldexp(1.0, e), p);
    // Subnormals, the ends of the range, and what the path declines.
    for (u64 bits = 1; bits < 200; ++bits) check_fixed(std::bit_cast<f64>(bits), p);
    for (int i = 0; i < 200; ++i) check_fixed(std::bit_cast<f64>(u64(rng()) >> 12), p);
    for (f64 v : {0.0, -0.0, INF, -INF, NAN_, 2.2250738585072014e-308, 1.7976931348623157e308, 9.223372036854775808e18,
                  18446744073709549568.0, 18446744073709551616.0, 1e300, 0.1, 0.7})
      check_fixed_around(v, p);
  }
}

}  // namespace
