/*
 * Checks digits in a radix, the making of a character from a number or a string, UTF-8 and UTF-16
 * coding, and the Unicode and ASCII class predicates. Tables of inputs with their expected answers
 * drive the digit, decoding and class tests. The coding tests lean on each other: encoder output
 * is fed back through from_str and the UTF-16 decoder, so a broken decoder also shows up as an
 * encoding failure. For ASCII, the Unicode predicates are compared with the lookup tables
 * directly, over the whole range.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/panic.hpp"
#include "support/prelude.hpp"

namespace {

namespace ch = tarn::core::char_;

// A digit counts only when its value is below the radix: z is 10 + 25 = 35, so it passes with 36
// and fails with 10. The punctuation rows sit right outside the ranges of digits and letters,
// where an off-by-one comparison would let them in.
TEST(ToDigit, FollowsTheRadix) {
  struct Case {
    Char c;
    u32 radix;
    int want;  // -1: none
  } cases[] = {
      {U'z', 36, 35}, {U'z', 10, -1}, {U'Z', 36, 35}, {U'9', 10, 9}, {U'8', 8, -1},
      {U'7', 8, 7},   {U'a', 16, 10}, {U'F', 16, 15}, {U'g', 16, -1}, {U'0', 2, 0},
      {U'/', 10, -1}, {U':', 36, -1}, {U'@', 36, -1}, {U'[', 36, -1}, {U'`', 36, -1},
      {U'{', 36, -1}, {U'\u0660', 10, -1}, {U'a', 10, -1}, {U'1', 1, -1}, {U'0', 0, -1},
  };
  for (const Case& c : cases) {
    auto d = ch::to_digit(c.c, c.radix);
    EXPECT_EQ(d.is_some() ? static_cast<int>(*d) : -1, c.want)
        << static_cast<u32>(c.c) << " radix " << c.radix;
  }
}

TEST(ToDigitDeath, RadixAbove36Panics) {
  // The last argument is a pattern, so the parentheses of the message are escaped.
  EXPECT_PANIC_DEATH((void)ch::to_digit(U'1', 37), "to_digit: radix is too high \\(maximum 36\\)");
}

// The lists hold both edges of each valid range, 0 to 0xD7FF and 0xE000 to 0x10FFFF, with the
// surrogates between them refused.
TEST(CharConvert, ScalarValuesOnly) {
  for (u32 v : {0u, 0x41u, 0xD7FFu, 0xE000u, 0x10FFFFu}) EXPECT_TRUE(ch::try_from_u32(v).is_ok()) << v;
  for (u32 v : {0xD800u, 0xDBFFu, 0xDC00u, 0xDFFFu, 0x110000u, 0xFFFFFFFFu})
    EXPECT_TRUE(ch::try_from_u32(v).is_err()) << v;
  EXPECT_EQ(ch::CharTryFromError::message(), Str("converted integer out of range for `char`"));
}

TEST(CharConvert, ParsesExactlyOneCharacter) {
  // Three UTF-8 bytes but one character: the limit counts characters, not bytes.
  EXPECT_EQ(ch::from_str("\xE2\x82\xAC").value(), U'\u20AC');
  EXPECT_EQ(ch::from_str("x").value(), U'x');
  auto empty = ch::from_str("");
  ASSERT_TRUE(empty.is_err());
  EXPECT_EQ(empty.error().kind, ch::CharErrorKind::EmptyString);
  EXPECT_EQ(empty.error().message(), Str("cannot parse char from empty string"));
  auto two = ch::from_str("ab");
  ASSERT_TRUE(two.is_err());
  EXPECT_EQ(two.error().kind, ch::CharErrorKind::TooManyChars);
  EXPECT_EQ(two.error().message(), Str("too many characters in string"));
}

std::vector<long> decode(std::vector<u16> units) {
  // Characters as themselves, errors as minus the surrogate code.
  std::vector<long> out;
  // The slice points into the by-value parameter, which lives until the return, so the units stay
  // valid for the whole loop.
  auto it = ch::decode_utf16(Slice<const u16>(units.data(), units.size()));
  // The outer Option marks the end, the inner result a bad unit; an error doesn't stop the loop.
  // {0xD83D, 0x0041} gives -0xD83D and then 0x41.
  for (auto r = it.next(); r.is_some(); r = it.next())
    out.push_back(r->is_ok() ? static_cast<long>(r->value()) : -static_cast<long>(r->error().code));
  return out;
}

// The pair 0xD83D, 0xDE00 adds up as 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. A high surrogate
// without its partner must not swallow the next unit: in {0xD800, 0xD800, 0xDC00} the second
// 0xD800 still opens a pair.
TEST(DecodeUtf16, PairsAndUnpairedSurrogates) {
  struct Case {
    std::vector<u16> in;
    std::vector<long> want;
  } cases[] = {
      {{}, {}},
      {{0xD83D, 0xDE00}, {0x1F600}},
      {{0xD83D, 0x0041}, {-0xD83D, 0x41}},
      {{0xDC00}, {-0xDC00}},
      {{0xD800}, {-0xD800}},
      {{0xD800, 0xD800, 0xDC00}, {-0xD800, 0x10000}},
      {{0xDBFF, 0xDFFF, 0xE000, 0xD7FF}, {0x10FFFF, 0xE000, 0xD7FF}},
      {{0xDE00, 0xD83D}, {-0xDE00, -0xD83D}},
  };
  for (const Case& c : cases) EXPECT_EQ(decode(c.in), c.want);
}

TEST(Encode, LengthsAndUnitsAgreeWithDecoding) {
  // First and last value of each UTF-8 length, one to four bytes; UTF-16 needs a second unit from
  // 0x10000 on.
  for (u32 v : {0x0u, 0x7Fu, 0x80u, 0x7FFu, 0x800u, 0xFFFFu, 0x10000u, 0x10FFFFu}) {
    u8 buf[4];
    usize n = ch::encode_utf8_raw(static_cast<Char>(v), buf);
    EXPECT_EQ(n, ch::len_utf8(static_cast<Char>(v)));
    // Only the first n bytes have been written, so the view must stop there.
    auto c = ch::from_str(Str(buf, n));
    ASSERT_TRUE(c.is_ok()) << v;
    EXPECT_EQ(static_cast<u32>(c.value()), v);
    u16 units[2];
    usize m = ch::encode_utf16_raw(static_cast<Char>(v), units);
    EXPECT_EQ(m, ch::len_utf16(static_cast<Char>(v)));
    EXPECT_EQ(decode(std::vector<u16>(units, units + m)), std::vector<long>{static_cast<long>(v)});
  }
}

}  // namespace

namespace {

TEST(CharProperties, UnicodePredicates) {
  struct Case {
    Char c;
    // Filled by position, so the order here must match the columns in the rows.
    bool alphabetic, numeric, whitespace, lower, upper, control;
  } cases[] = {
      {U'a', true, false, false, true, false, false},
      {U'Z', true, false, false, false, true, false},
      {U'5', false, true, false, false, false, false},
      {U'_', false, false, false, false, false, false},
      {U' ', false, false, true, false, false, false},
      {U'\x0B', false, false, true, false, false, true},  // vertical tab: Unicode white space
      {U'\x7F', false, false, false, false, false, true},
      {U'\u0085', false, false, true, false, false, true},
      {U'\u00A0', false, false, true, false, false, false},
      {U'\u2028', false, false, true, false, false, false},
      {U'\u00DF', true, false, false, true, false, false},   // sharp s
      {U'\u03A3', true, false, false, false, true, false},   // capital sigma
      {U'\u0663', false, true, false, false, false, false},  // Arabic-Indic three
      {U'\u216B', true, true, false, false, true, false},    // Roman numeral twelve
      {U'\u00BD', false, true, false, false, false, false},  // one half
      {U'\u4E2D', true, false, false, false, false, false},
      {U'\U0001F600', false, false, false, false, false, false},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(ch::is_alphabetic(k.c), k.alphabetic) << std::hex << static_cast<u32>(k.c);
    EXPECT_EQ(ch::is_numeric(k.c), k.numeric) << std::hex << static_cast<u32>(k.c);
    EXPECT_EQ(ch::is_alphanumeric(k.c), k.alphabetic || k.numeric) << std::hex << static_cast<u32>(k.c);
    EXPECT_EQ(ch::is_whitespace(k.c), k.whitespace) << std::hex << static_cast<u32>(k.c);
    EXPECT_EQ(ch::is_lowercase(k.c), k.lower) << std::hex << static_cast<u32>(k.c);
    EXPECT_EQ(ch::is_uppercase(k.c), k.upper) << std::hex << static_cast<u32>(k.c);
    EXPECT_EQ(ch::is_control(k.c), k.control) << std::hex << static_cast<u32>(k.c);
  }
}

// The ASCII fast answers agree with the tables for every ASCII character.
TEST(CharProperties, AsciiAnswersAgreeWithTheTables) {
  namespace ud = tarn::core::unicode::unicode_data;
  for (Char c = 0; c < 0x80; ++c) {
    EXPECT_EQ(ch::is_alphabetic(c), ud::alphabetic::lookup(c)) << static_cast<u32>(c);
    EXPECT_EQ(ch::is_numeric(c), ud::n::lookup(c)) << static_cast<u32>(c);
    EXPECT_EQ(ch::is_whitespace(c), ud::white_space::lookup(c)) << static_cast<u32>(c);
    EXPECT_EQ(ch::is_lowercase(c), ud::lowercase::lookup(c)) << static_cast<u32>(c);
    EXPECT_EQ(ch::is_uppercase(c), ud::uppercase::lookup(c)) << static_cast<u32>(c);
  }
}

// The vertical tab is a control but not white space here, although the Unicode test above counts
// it as white space; the form feed is both. U+00E9 has an empty string, so each predicate must
// refuse it.
TEST(CharProperties, AsciiClasses) {
  struct Case {
    Char c;
    const char* classes;  // a alphabetic, d digit, x hex digit, p punctuation, g graphic, w whitespace, c control
  } cases[] = {
      {U'a', "axg"}, {U'G', "ag"}, {U'F', "axg"}, {U'7', "dxg"}, {U'!', "pg"}, {U'~', "pg"},
      {U' ', "w"},    {U'\t', "wc"}, {U'\x0B', "c"}, {U'\x0C', "wc"}, {U'\x7F', "c"}, {U'\u00E9', ""},
  };
  for (const Case& k : cases) {
    std::string want = k.classes;
    auto has = [&](char x) { return want.find(x) != std::string::npos; };
    EXPECT_EQ(ch::is_ascii_alphabetic(k.c), has('a')) << static_cast<u32>(k.c);
    EXPECT_EQ(ch::is_ascii_digit(k.c), has('d')) << static_cast<u32>(k.c);
    EXPECT_EQ(ch::is_ascii_alphanumeric(k.c), has('a') || has('d')) << static_cast<u32>(k.c);
    EXPECT_EQ(ch::is_ascii_hexdigit(k.c), has('x')) << static_cast<u32>(k.c);
    EXPECT_EQ(ch::is_ascii_punctuation(k.c), has('p')) << static_cast<u32>(k.c);
    // Punctuation is graphic too, so a p is enough even without a g.
    EXPECT_EQ(ch::is_ascii_graphic(k.c), has('g') || has('p')) << static_cast<u32>(k.c);
    EXPECT_EQ(ch::is_ascii_whitespace(k.c), has('w')) << static_cast<u32>(k.c);
    EXPECT_EQ(ch::is_ascii_control(k.c), has('c')) << static_cast<u32>(k.c);
    EXPECT_EQ(ch::is_ascii(k.c), k.c < 0x80) << static_cast<u32>(k.c);
  }
  EXPECT_TRUE(ch::is_ascii_uppercase(U'Q') && !ch::is_ascii_uppercase(U'q'));
  // U+00DF is a lowercase letter in Unicode but lies outside ASCII.
  EXPECT_TRUE(ch::is_ascii_lowercase(U'q') && !ch::is_ascii_lowercase(U'\u00DF'));
}

}  // namespace
