// Integer and pointer formatting.
#include <gtest/gtest.h>

#include <charconv>
#include <cstdint>
#include <limits>
#include <random>
#include <type_traits>
#include <string>

#include "support/panic.hpp"
#include "support/prelude.hpp"

namespace fmt = tarn::core::fmt;
using tarn::i128;
using tarn::i16;
using tarn::i8;
using tarn::u128;

namespace {

std::string str(const String& s) { return std::string(reinterpret_cast<const char*>(s.as_ptr()), s.len()); }

}  // namespace

TEST(Integers, DecimalBoundaries) {
  struct Case {
    String got;
    const char* want;
  };
  // The minimum values matter because their magnitude does not fit the signed type: i8 holds -128
  // but not 128. 9999 and 10000 sit on either side of a change in digit count. With {:08} the sign
  // counts toward the width, so -42 gets five zeros, not six.
  const Case cases[] = {
      {tarn::format("{}", u8{0}), "0"},
      {tarn::format("{}", u8{255}), "255"},
      {tarn::format("{}", i8{-128}), "-128"},
      {tarn::format("{}", i16{-32768}), "-32768"},
      {tarn::format("{}", std::numeric_limits<u32>::max()), "4294967295"},
      {tarn::format("{}", std::numeric_limits<i32>::min()), "-2147483648"},
      {tarn::format("{}", std::numeric_limits<i64>::min()), "-9223372036854775808"},
      {tarn::format("{}", std::numeric_limits<u64>::max()), "18446744073709551615"},
      {tarn::format("{}", 9999), "9999"},
      {tarn::format("{}", 10000), "10000"},
      {tarn::format("{}", ~u128{0}), "340282366920938463463374607431768211455"},
      {tarn::format("{}", u128{10000000000000000000ull}), "10000000000000000000"},
      {tarn::format("{}", u128{10000000000000000000ull} * 10000000000000000000ull),
       "100000000000000000000000000000000000000"},
      {tarn::format("{}", static_cast<i128>(u128{1} << 127)), "-170141183460469231731687303715884105728"},
      {tarn::format("{}", i128{-1}), "-1"},
      {tarn::format("{:08}|{:08}", 42, -42), "00000042|-0000042"},
      {tarn::format("{:+}", u128{0}), "+0"},
      {tarn::format("{}", 1ull), "1"},
      {tarn::format("{}", static_cast<long long>(-7)), "-7"},
  };
  for (const Case& c : cases) EXPECT_EQ(str(c.got), c.want);
}

namespace {

// The reference rendering: std::to_chars for up to 64 bits, plain division
// for 128 bits.
template <class T>
std::string reference(T v, int base) {
  // The branch is chosen at compile time, so std::to_chars and std::make_unsigned_t are never
  // instantiated for the 128-bit types.
  if constexpr (sizeof(T) == 16) {
    using U = u128;
    bool neg = false;
    U mag;
    // Only decimal i128 carries a minus sign; the other bases show the raw two's complement bits.
    // The type test is needed because a u128 with its top bit set also turns negative when cast to
    // i128.
    if (base == 10 && static_cast<i128>(v) < 0 && std::is_same_v<T, i128>) {
      neg = true;
      // Negating in unsigned arithmetic also covers the minimum: for -2^127 the bits are 2^127,
      // and inverting them and adding 1 gives 2^127 again, with no signed overflow.
      mag = ~static_cast<U>(v) + 1;
    } else {
      mag = static_cast<U>(v);
    }
    std::string out;
    // The body runs at least once so that zero yields "0" and not an empty string. Digits come out
    // lowest first, hence the insertion at the front.
    do {
      out.insert(out.begin(), "0123456789abcdef"[static_cast<int>(mag % static_cast<U>(base))]);
      mag /= static_cast<U>(base);
    } while (mag != 0);
    return neg ? "-" + out : out;
  } else {
    // The longest text is 64 binary digits, so 80 characters always suffice.
    char buf[80];
    std::to_chars_result r;
    // std::to_chars would write a negative number in base 16 with a minus sign. Casting to the
    // unsigned type of the same width gives the bit pattern instead, so i8 -1 becomes "ff".
    if (base == 10)
      r = std::to_chars(buf, buf + sizeof buf, v, base);
    else
      r = std::to_chars(buf, buf + sizeof buf, static_cast<std::make_unsigned_t<T>>(v), base);
    return std::string(buf, r.ptr);
  }
}

// Checks one value in every integer form. A failed ASSERT leaves only this function, so the
// caller's loop goes on to its next value.
template <class T>
void compare_all_radixes(T v) {
  std::string dec = reference(v, 10), hex = reference(v, 16), oct = reference(v, 8),
              bin = reference(v, 2);
  // The upper-case text is derived from the lower-case one by changing letters alone; the "0x"
  // prefix is added only in the last check, so it is never upper-cased here.
  std::string upper = hex;
  for (char& c : upper)
    if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
  ASSERT_EQ(str(tarn::format("{}", v)), dec);
  ASSERT_EQ(str(tarn::format("{:?}", v)), dec);
  ASSERT_EQ(str(tarn::format("{:x}", v)), hex);
  ASSERT_EQ(str(tarn::format("{:X}", v)), upper);
  ASSERT_EQ(str(tarn::format("{:o}", v)), oct);
  ASSERT_EQ(str(tarn::format("{:b}", v)), bin);
  ASSERT_EQ(str(tarn::format("{:#x}", v)), "0x" + hex);
}

template <class T>
void differential(std::mt19937_64& rng) {
  using L = std::numeric_limits<T>;
  // For unsigned types some entries coincide, such as T(-1) with the maximum and L::min() with 0.
  // The repeats are harmless and let one list serve signed and unsigned types.
  const T edges[] = {T(0), T(1), T(9), T(10), T(99), T(100), L::max(), L::min(), T(L::max() - 1),
                     T(L::min() + 1), T(L::max() / 2), T(-1)};
  for (T v : edges) compare_all_radixes(v);
  for (int i = 0; i < 2000; ++i) {
    u128 bits = (static_cast<u128>(rng()) << 64) | rng();
    // Random values of every magnitude, not just full-width ones.
    unsigned shift = static_cast<unsigned>(rng() % (sizeof(T) * 8));
    compare_all_radixes(static_cast<T>(bits >> shift));
    compare_all_radixes(static_cast<T>(bits));
  }
}

}  // namespace

TEST(Integers, DifferentialAgainstReference) {
  // The fixed seed makes a failure repeatable. One generator is passed by reference through all
  // the calls, so adding or reordering a type changes the random values that later types receive.
  std::mt19937_64 rng(20261220);
  differential<u8>(rng);
  differential<i8>(rng);
  differential<u16>(rng);
  differential<i16>(rng);
  differential<u32>(rng);
  differential<i32>(rng);
  differential<u64>(rng);
  differential<i64>(rng);
  // The long long types are listed besides u64 and i64 because they can be distinct types of the
  // same width, and then take their own overloads.
  differential<unsigned long long>(rng);
  differential<long long>(rng);
  differential<usize>(rng);
  differential<isize>(rng);
  differential<u128>(rng);
  differential<i128>(rng);
  // Decimal 128-bit values around each power of ten, where the two
  // divisions by 10^19 and the zero filling meet.
  u128 p = 1;
  // 10^38 is the largest power of ten below 2^128. The multiplication after the last pass wraps,
  // but the loop ends before that value is used.
  for (int k = 0; k <= 38; ++k, p *= 10) {
    compare_all_radixes(p);
    compare_all_radixes(p - 1);
    compare_all_radixes(p + 1);
    // 10^38 is also below 2^127, so the cast to i128 keeps the value and the product cannot
    // overflow.
    compare_all_radixes(static_cast<i128>(p) * -1);
  }
}

TEST(Integers, DivisionByTenToTheNineteenth) {
  // 10^19 still fits in 64 bits, so every remainder does too. The quotient may not: the largest
  // u128 divided by D is about 3.4 * 10^19, which is above 2^64.
  const u128 D = 10000000000000000000ull;
  std::mt19937_64 rng(7);
  // The values sit where the quotient or the upper 64-bit half changes. D * D - 1, for example,
  // has both quotient and remainder equal to D - 1.
  const u128 edges[] = {0, 1, D - 1, D, D + 1, ~u128{0} >> 64, (~u128{0} >> 64) + 1, D * D - 1, D * D,
                        ~u128{0}, u128{1} << 127, (u128{1} << 64) - 1, u128{1} << 64};
  auto check = [&](u128 n) {
    tarn::core::fmt::num::DivRem r = tarn::core::fmt::num::udiv_1e19(n);
    ASSERT_EQ(r.quot, n / D);
    ASSERT_EQ(u128{r.rem}, n % D);
  };
  for (u128 n : edges) check(n);
  // A shift of 0 to 127 spreads the values over all bit lengths; without it nearly all of them
  // would be close to full width.
  for (int i = 0; i < 20000; ++i) check(((static_cast<u128>(rng()) << 64) | rng()) >> (rng() % 128));
}

TEST(IntegersDeathTest, InternalGuards) {
  u8 buf[39];
  // The guard demands more than 19, so 19 is the nearest value that must fail. In the expected
  // pattern the asterisk is escaped because the text is matched as a regular expression.
  usize curr = 19;
  EXPECT_PANIC_DEATH(tarn::core::fmt::num::parse_u64_into(1, buf, &curr), "assertion failed: \\*curr > 19");
  EXPECT_PANIC_DEATH((void)tarn::core::fmt::num::radix_digit(tarn::core::fmt::num::Radix::Octal, 8),
               "number not in the range 0..=7: 8");
  EXPECT_EQ(tarn::core::fmt::num::radix_digit(tarn::core::fmt::num::Radix::UpperHex, 11), 'B');
}

TEST(Integers, RadixEdgeCases) {
  struct Case {
    String got;
    const char* want;
  };
  // Zero must still produce one digit in each base. Negative values show the bits of their own
  // width, so i8 -1 has two hex digits and i128 -1 has 32. In {:#06x} the prefix counts toward the
  // width and the zeros go after it, giving "0x00ff", while space padding stays outside the
  // prefix.
  const Case cases[] = {
      {tarn::format("{:x}|{:o}|{:b}", 0, 0, 0), "0|0|0"},
      {tarn::format("{:#x}|{:#o}|{:#b}", 0, 0, 0), "0x0|0o0|0b0"},
      {tarn::format("{:x}|{:b}", i8{-1}, i8{-1}), "ff|11111111"},
      {tarn::format("{:x}", i8{-128}), "80"},
      {tarn::format("{:x}", i128{-1}), "ffffffffffffffffffffffffffffffff"},
      {tarn::format("{:+x}|{:+#x}", 255, 255), "+ff|+0xff"},
      {tarn::format("{:#06x}|{:#6x}|{:<#6x}|", 255, 255, 255), "0x00ff|  0xff|0xff  |"},
      {tarn::format("{:x?}|{:X?}|{:#x?}", 255, 255, 255), "ff|FF|0xff"},
      {tarn::format("{:#?}", -5), "-5"},
  };
  for (const Case& c : cases) EXPECT_EQ(str(c.got), c.want);
}

TEST(Integers, DebugHexFlagsLowerWins) {
  String s;
  tarn::core::fmt::Formatter f{tarn::core::fmt::DynWrite(s)};
  // Both flags are set by hand to fix which one takes precedence: 255 must come out as "ff", not
  // "FF".
  f.set_flags(tarn::core::fmt::FLAG_DEBUG_LOWER_HEX | tarn::core::fmt::FLAG_DEBUG_UPPER_HEX);
  EXPECT_TRUE(tarn::core::fmt::call<tarn::core::fmt::Debug>(255, f).is_ok());
  EXPECT_EQ(str(s), "ff");
}

TEST(Integers, Exponent) {
  // The .* precision is read from an argument placed before the value, and these two are typed
  // usize for that purpose.
  const usize p2 = 2, p0 = 0;
  struct Case {
    String got;
    const char* want;
  };
  // Without a precision, trailing zeros are dropped (1200 gives 1.2e3); with one, they are filled
  // in (120 at .5 gives 1.20000e2). An exact half rounds up even after an even digit: 1005 at two
  // places is 1.005 and becomes 1.01. Zero padding goes between the sign and the digits.
  const Case cases[] = {
      {tarn::format("{:e}", 1234), "1.234e3"},
      {tarn::format("{:e}", 1200), "1.2e3"},
      {tarn::format("{:e}", 100), "1e2"},
      {tarn::format("{:e}", 0), "0e0"},
      {tarn::format("{:e}", 5), "5e0"},
      {tarn::format("{:.2e}", 1234), "1.23e3"},
      {tarn::format("{:.2e}", 1235), "1.24e3"},
      {tarn::format("{:.3e}", 1), "1.000e0"},
      {tarn::format("{:e}", -1234), "-1.234e3"},
      {tarn::format("{:E}", 1234), "1.234E3"},
      {tarn::format("{:+e}", 5), "+5e0"},
      // Rounding that carries into a new leading digit keeps the precision.
      {tarn::format("{:.1e}", 999), "1.0e3"},
      {tarn::format("{:.0e}", 95), "1e2"},
      {tarn::format("{:.2e}", 9999), "1.00e4"},
      {tarn::format("{:.0e}", 1234), "1e3"},
      {tarn::format("{:.*e}", p2, 1005), "1.01e3"},
      {tarn::format("{:.*e}", p0, 5), "5e0"},
      {tarn::format("{:.5e}", 120), "1.20000e2"},
      {tarn::format("{:e}", std::numeric_limits<u64>::max()), "1.8446744073709551615e19"},
      {tarn::format("{:e}", std::numeric_limits<i64>::min()), "-9.223372036854775808e18"},
      {tarn::format("{:e}", ~u128{0}), "3.40282366920938463463374607431768211455e38"},
      {tarn::format("{:.1e}", ~u128{0}), "3.4e38"},
      {tarn::format("{:e}", u128{1} << 127), "1.70141183460469231731687303715884105728e38"},
      {tarn::format("[{:10e}]", 1234), "[   1.234e3]"},
      {tarn::format("[{:<10e}]", 1234), "[1.234e3   ]"},
      {tarn::format("[{:010e}]", -1234), "[-001.234e3]"},
      {tarn::format("{:e}", 10000000000ull), "1e10"},
  };
  for (const Case& c : cases) EXPECT_EQ(str(c.got), c.want);
}

TEST(Pointers, Forms) {
  // The addresses are only printed, never read through, so they need not point at anything.
  void* p = reinterpret_cast<void*>(0x1000);
  const int* q = reinterpret_cast<const int*>(0xdeadbeef);
  struct Case {
    String got;
    const char* want;
  };
  // Without a width, {:#p} fills to 18 characters, the prefix plus 16 digits of a 64-bit address.
  // An explicit width wins: {:#10p} gives 10 characters in all.
  const Case cases[] = {
      {tarn::format("{:p}", p), "0x1000"},
      {tarn::format("{:#p}", p), "0x0000000000001000"},
      {tarn::format("{:#10p}", p), "0x00001000"},
      {tarn::format("{:?}", q), "0xdeadbeef"},
      {tarn::format("[{:>10p}]", p), "[    0x1000]"},
      {tarn::format("[{:*<10p}]", p), "[0x1000****]"},
      {tarn::format("{:p}", static_cast<void*>(nullptr)), "0x0"},
  };
  for (const Case& c : cases) EXPECT_EQ(str(c.got), c.want);
  // The formatter's width and flags come back unchanged.
  String s;
  tarn::core::fmt::Formatter f{tarn::core::fmt::DynWrite(s)};
  // The alternate form is the one that pads to a full address without being asked. If that padding
  // stayed in f, it would affect whatever is formatted next, so both flags and width are checked
  // afterwards.
  f.set_flags(tarn::core::fmt::FLAG_ALTERNATE);
  EXPECT_TRUE(tarn::core::fmt::call<tarn::core::fmt::Pointer>(p, f).is_ok());
  EXPECT_EQ(f.flags(), u32{tarn::core::fmt::FLAG_ALTERNATE});
  EXPECT_TRUE(f.width().is_none());
}

// Every digit count at its edges, and a lone placeholder's String allocated
// at exactly the text's length (past the stack buffer too).
TEST(Integers, EveryDigitCountAndExactCapacity) {
  u64 p = 1;
  for (int k = 0; k <= 19; ++k, p *= 10) {
    // At k = 19, p * 2 - 1 exceeds 64 bits and wraps to 1553255926290448383. The expected text is
    // made from the same wrapped v, so the comparison still holds.
    for (u64 v : {p - 1, p, p + 1, p * 2 - 1}) {
      char want[24];
      auto r = std::to_chars(want, want + sizeof want, v);
      String s = tarn::format("{}", v);
      EXPECT_EQ(str(s), std::string(want, r.ptr)) << v;
      EXPECT_EQ(s.capacity(), s.len()) << v;
    }
    // Stops before the step would multiply 10^19 by ten, which does not fit in u64.
    if (k == 19) break;
  }
  EXPECT_EQ(str(tarn::format("{}", std::numeric_limits<u64>::max())), "18446744073709551615");
  // 127, 128 and 129 lie around the size up to which the exact capacity is checked; the longer
  // texts are checked for content alone.
  for (usize n : {0u, 1u, 127u, 128u, 129u, 300u, 5000u}) {
    std::string text(n, 'x');
    String s = tarn::format("{}", Str(text.data(), text.size()));
    EXPECT_EQ(str(s), text);
    if (n <= 128) {
      EXPECT_EQ(s.capacity(), n);
    }
  }
  // Any other template too, where the pieces-based hint would be 0 or more
  // than needed; past the stack buffer the String grows on the heap.
  EXPECT_EQ(tarn::format("a{}b{}c", 1, 2).capacity(), 5u);
  // The width sets the length here: 13 asterisks and the three characters of -42 make 16.
  EXPECT_EQ(tarn::format("{:*>16}", -42).capacity(), 16u);
  EXPECT_EQ(str(tarn::format("{:*>16}", -42)), "*************-42");
  EXPECT_EQ(tarn::format("{} items", 3).capacity(), 7u);
  std::string long_text(300, 'y');
  String big = tarn::format("<{}>", Str(long_text.data(), long_text.size()));
  EXPECT_EQ(str(big), "<" + long_text + ">");
  // Only a lower bound, since a String that grew on the heap may keep spare room.
  EXPECT_GE(big.capacity(), big.len());
}
