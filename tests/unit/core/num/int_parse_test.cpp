/*
 * Checks integer parsing by turning each outcome into text and comparing strings. describe renders
 * a parse result as its decimal value or as "err" with the number of the error kind, and oracle
 * derives the same text from std::from_chars, so a single comparison covers both value and error.
 * check_random sends random input through both for the types up to 64 bits, while a fixed table
 * covers the edges and the 128-bit types. The remaining tests pin the radix panic, the non-zero
 * types, the error texts and the checked conversions between integer types.
 */
#include <gtest/gtest.h>

#include <charconv>
#include <random>
#include <string>

#include "support/panic.hpp"
#include "support/prelude.hpp"

namespace {

namespace num = tarn::core::num;
using num::IntErrorKind;

template <class T>
std::string describe(const Result<T, num::ParseIntError>& r) {
  // The number is the enumerator's own value: 0 for empty text, 1 for an invalid digit, 2 and 3
  // for overflow above and below. Reordering IntErrorKind would change the expected strings in
  // oracle and in the table.
  if (r.is_err()) return "err " + std::to_string(static_cast<int>(r.error().kind()));
  if constexpr (sizeof(T) == 16) {
    // No std::to_string for 128-bit values.
    tarn::u128 v = static_cast<tarn::u128>(r.value());
    bool neg = r.value() < 0;
    // Negates in unsigned arithmetic, because the smallest i128 has no positive counterpart. Its
    // bits are 2^127 as a u128, and ~v + 1 gives 2^127 again, the right magnitude.
    if (neg) v = ~v + 1;
    std::string s;
    // The body runs once even for zero, which therefore prints as "0" and not as an empty string.
    do {
      s.insert(s.begin(), static_cast<char>('0' + static_cast<int>(v % 10)));
      v /= 10;
    } while (v);
    return (neg ? "-" : "") + s;
  } else {
    return std::to_string(r.value());
  }
}

// The outcome std::from_chars implies: the valid prefix decides overflow,
// then the first byte that is not a digit is an invalid digit.
template <class T>
std::string oracle(const std::string& text, int radix) {
  if (text.empty()) return "err 0";
  if ((text[0] == '+' || text[0] == '-') && text.size() == 1) return "err 1";
  std::string digits = text;
  bool neg = false;
  // std::from_chars accepts no leading plus, so it is removed here. A minus is removed for signed
  // types only; in unsigned ones it stays and counts as an invalid digit, which makes "-5" as u8
  // "err 1".
  if (digits[0] == '+') {
    digits.erase(0, 1);
  } else if (digits[0] == '-' && std::is_signed_v<T>) {
    neg = true;
    digits.erase(0, 1);
  }
  size_t k = 0;
  auto valid = [&](char c) {
    // Setting bit 0x20 folds ASCII upper case to lower, so 'F' and 'f' both give 15. Other
    // characters give 99, which is no digit in any radix up to 36.
    int d = c >= '0' && c <= '9' ? c - '0'
            : (c | 0x20) >= 'a' && (c | 0x20) <= 'z' ? (c | 0x20) - 'a' + 10
                                                     : 99;
    return d < radix;
  };
  while (k < digits.size() && valid(digits[k])) ++k;
  // Covers text such as "+-5", where the byte after the sign is already invalid, and keeps an
  // empty prefix away from std::from_chars.
  if (k == 0) return "err 1";
  // The minus goes back on before the conversion, because "-128" fits i8 while 128 alone does not.
  std::string prefix = (neg ? "-" : "") + digits.substr(0, k);
  T v{};
  auto res = std::from_chars(prefix.data(), prefix.data() + prefix.size(), v, radix);
  // Overflow is decided before the rest of the text is looked at. "99999999999a" as i32 is
  // therefore "err 2", but as u64 the prefix fits and the trailing letter makes it "err 1".
  if (res.ec == std::errc::result_out_of_range) return neg ? "err 3" : "err 2";
  EXPECT_EQ(res.ptr, prefix.data() + prefix.size()) << prefix;
  if (k < digits.size()) return "err 1";
  return std::to_string(v);
}

template <class T>
void check_random(unsigned seed) {
  std::mt19937 rng(seed);
  const std::string alphabet = "0123456789+-azAZ9fF ";
  for (int iter = 0; iter < 40000; ++iter) {
    // About a quarter of the rounds take a radix from 2 to 36 and the others use 10.
    int radix = rng() % 4 == 0 ? 2 + static_cast<int>(rng() % 35) : 10;
    std::string s;
    if (rng() % 3 == 0) s += "+-"[rng() % 2];
    // Lengths run from 0 to 44, so empty text occurs, as do numbers well past the 20 digits of the
    // largest u64.
    size_t len = rng() % 45;
    for (size_t i = 0; i < len; ++i) {
      // Mostly digits so that long values reach the overflow boundary.
      s += rng() % 16 ? static_cast<char>('0' + rng() % 10) : alphabet[rng() % alphabet.size()];
    }
    auto got = num::from_str_radix<T>(Str(s.data(), s.size()), static_cast<u32>(radix));
    // A mismatch leaves only this call, so the other types are still tried.
    ASSERT_EQ(describe(got), oracle<T>(s, radix)) << s << " radix " << radix;
  }
}

// The 128-bit types are absent because oracle ends in std::to_string, which has no overload for
// them.
TEST(IntParse, AgreesWithFromCharsOnRandomText) {
  check_random<tarn::i8>(1);
  check_random<tarn::u8>(2);
  check_random<tarn::i16>(3);
  check_random<tarn::u16>(4);
  check_random<tarn::i32>(5);
  check_random<tarn::u32>(6);
  check_random<tarn::i64>(7);
  check_random<tarn::u64>(8);
  check_random<tarn::isize>(9);
  check_random<tarn::usize>(10);
}

TEST(IntParse, EdgesOfEveryWidth) {
  struct Case {
    const char* text;
    u32 radix;
    // One expected text per type. Neighbouring rows sit on either side of a limit, as 127 and 128
    // do for i8. The long row of zeros ending in 1 must parse as 1, so length alone may not decide
    // overflow, and "-0" is 0 for signed types but an invalid digit for unsigned ones.
    std::string i8, u8, i32, u64, i128, u128;
  } cases[] = {
      {"", 10, "err 0", "err 0", "err 0", "err 0", "err 0", "err 0"},
      {"+", 10, "err 1", "err 1", "err 1", "err 1", "err 1", "err 1"},
      {"-", 10, "err 1", "err 1", "err 1", "err 1", "err 1", "err 1"},
      {"-5", 10, "-5", "err 1", "-5", "err 1", "-5", "err 1"},
      {"+5", 10, "5", "5", "5", "5", "5", "5"},
      {"127", 10, "127", "127", "127", "127", "127", "127"},
      {"128", 10, "err 2", "128", "128", "128", "128", "128"},
      {"-128", 10, "-128", "err 1", "-128", "err 1", "-128", "err 1"},
      {"-129", 10, "err 3", "err 1", "-129", "err 1", "-129", "err 1"},
      {"256", 10, "err 2", "err 2", "256", "256", "256", "256"},
      {"99999999999a", 10, "err 2", "err 2", "err 2", "err 1", "err 1", "err 1"},
      {"1a", 10, "err 1", "err 1", "err 1", "err 1", "err 1", "err 1"},
      {"Ff", 16, "err 2", "255", "255", "255", "255", "255"},
      {"z", 36, "35", "35", "35", "35", "35", "35"},
      {"8", 8, "err 1", "err 1", "err 1", "err 1", "err 1", "err 1"},
      {"-0", 10, "0", "err 1", "0", "err 1", "0", "err 1"},
      {"00000000000000000000000000000000000000000000000001", 10, "1", "1", "1", "1", "1", "1"},
      {"18446744073709551615", 10, "err 2", "err 2", "err 2", "18446744073709551615",
       "18446744073709551615", "18446744073709551615"},
      {"18446744073709551616", 10, "err 2", "err 2", "err 2", "err 2", "18446744073709551616",
       "18446744073709551616"},
      {"170141183460469231731687303715884105727", 10, "err 2", "err 2", "err 2", "err 2",
       "170141183460469231731687303715884105727", "170141183460469231731687303715884105727"},
      {"170141183460469231731687303715884105728", 10, "err 2", "err 2", "err 2", "err 2", "err 2",
       "170141183460469231731687303715884105728"},
      {"-170141183460469231731687303715884105728", 10, "err 3", "err 1", "err 3", "err 1",
       "-170141183460469231731687303715884105728", "err 1"},
      {"-170141183460469231731687303715884105729", 10, "err 3", "err 1", "err 3", "err 1", "err 3",
       "err 1"},
      {"340282366920938463463374607431768211455", 10, "err 2", "err 2", "err 2", "err 2", "err 2",
       "340282366920938463463374607431768211455"},
      {"340282366920938463463374607431768211456", 10, "err 2", "err 2", "err 2", "err 2", "err 2",
       "err 2"},
      {"-80000000000000000000000000000000", 16, "err 3", "err 1", "err 3", "err 1",
       "-170141183460469231731687303715884105728", "err 1"},
      {"11111111", 2, "err 2", "255", "255", "255", "255", "255"},
  };
  for (const Case& c : cases) {
    Str s = Str::from_c(c.text);
    EXPECT_EQ(describe(num::from_str_radix<tarn::i8>(s, c.radix)), c.i8) << c.text;
    EXPECT_EQ(describe(num::from_str_radix<tarn::u8>(s, c.radix)), c.u8) << c.text;
    EXPECT_EQ(describe(num::from_str_radix<tarn::i32>(s, c.radix)), c.i32) << c.text;
    EXPECT_EQ(describe(num::from_str_radix<tarn::u64>(s, c.radix)), c.u64) << c.text;
    EXPECT_EQ(describe(num::from_str_radix<tarn::i128>(s, c.radix)), c.i128) << c.text;
    EXPECT_EQ(describe(num::from_str_radix<tarn::u128>(s, c.radix)), c.u128) << c.text;
  }
}

TEST(IntParseDeath, BadRadixPanicsBeforeAnyOtherCheck) {
  // Empty text would normally return the Empty error, so a panic here shows that the radix is
  // checked first.
  EXPECT_PANIC_DEATH((void)num::from_str_radix<tarn::i32>("", 1),
               "from_str_radix_int: must lie in the range `\\[2, 36\\]` - found 1");
  EXPECT_PANIC_DEATH((void)num::from_str_radix<tarn::u8>("1", 37),
               "from_str_radix_int: must lie in the range `\\[2, 36\\]` - found 37");
}

TEST(IntParse, NonZeroTypesRejectZero) {
  // Zero is judged by the parsed value and not by the spelling, so extra zeros or a sign make no
  // difference.
  for (Str s : {Str("0"), Str("00"), Str("+0")}) {
    auto r = num::nonzero_from_str<tarn::u32>(s);
    ASSERT_TRUE(r.is_err());
    EXPECT_EQ(r.error().kind(), IntErrorKind::Zero);
    EXPECT_EQ(r.error().description(), Str("number would be zero for non-zero type"));
  }
  auto neg0 = num::nonzero_from_str<tarn::i32>("-0");
  ASSERT_TRUE(neg0.is_err());
  EXPECT_EQ(neg0.error().kind(), IntErrorKind::Zero);
  EXPECT_EQ(num::nonzero_from_str<tarn::i8>("-128").value().get(), -128);
  // An ordinary parse error passes through the non-zero wrapper with its kind unchanged.
  EXPECT_EQ(num::nonzero_from_str<tarn::u8>("256").error().kind(), IntErrorKind::PosOverflow);
  EXPECT_EQ(num::nonzero_from_str<tarn::u128>("7").value().get(), 7u);
}

TEST(IntParse, ErrorTexts) {
  struct Case {
    IntErrorKind kind;
    const char* text;
  } cases[] = {
      {IntErrorKind::Empty, "cannot parse integer from empty string"},
      {IntErrorKind::InvalidDigit, "invalid digit found in string"},
      {IntErrorKind::PosOverflow, "number too large to fit in target type"},
      {IntErrorKind::NegOverflow, "number too small to fit in target type"},
      {IntErrorKind::Zero, "number would be zero for non-zero type"},
  };
  for (const Case& c : cases) EXPECT_EQ(num::ParseIntError{c.kind}.description(), Str::from_c(c.text));
  EXPECT_EQ(num::TryFromIntError::description(), Str("out of range integral type conversion attempted"));
}

TEST(TryFromInt, RangeChecks) {
  EXPECT_EQ(num::try_from<tarn::u8>(255).value(), 255);
  EXPECT_TRUE(num::try_from<tarn::u8>(256).is_err());
  // The value must be compared as a number: cast to u8, -1 would wrap to 255 and seem to fit.
  EXPECT_TRUE(num::try_from<tarn::u8>(-1).is_err());
  EXPECT_TRUE(num::try_from<tarn::i8>(128u).is_err());
  EXPECT_EQ(num::try_from<tarn::i8>(-128).value(), -128);
  EXPECT_TRUE(num::try_from<tarn::u64>(tarn::i64{-1}).is_err());
  // The mirror case, in which the largest u64 would become -1 if it were converted before the
  // check.
  EXPECT_TRUE(num::try_from<tarn::i64>(~tarn::u64{0}).is_err());
  // 4000000000 is above the i32 maximum of 2147483647 but below 2^32, so it fits u32.
  EXPECT_EQ(num::try_from<tarn::u32>(tarn::i64{4000000000}).value(), 4000000000u);
}

}  // namespace
