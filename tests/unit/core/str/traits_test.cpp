/*
 * Checks cutting text at byte offsets and parsing a bool from text. Most slicing cases share one
 * constant whose two-byte character makes offset 2 a bad cut. Fixed ranges come first, then a
 * sweep where the free function's result is the answer the members must match, then the panic
 * messages for bad ranges.
 */
#include <gtest/gtest.h>

#include <string>

#include "support/panic.hpp"
#include "support/prelude.hpp"

namespace {

namespace str = tarn::core::str;

// Six bytes in all, so offset 2 is the only one in 0..6 that is not a boundary.
const Str kHello("h\xC3\xA9llo");  // 'é' takes bytes 1..3

TEST(StrSlicing, GivesSubTextOnBoundaries) {
  EXPECT_EQ(str::slice(kHello, 0, 1), Str("h"));
  EXPECT_EQ(str::slice(kHello, 1, 3), Str("\xC3\xA9"));
  EXPECT_EQ(str::slice(kHello, 6, 6), Str(""));
  EXPECT_EQ(str::slice_from(kHello, 3), Str("llo"));
  EXPECT_EQ(str::slice_inclusive(kHello, 0, 2), Str("h\xC3\xA9"));
  // One range for each way to get none: an end inside a character, begin after end, and an end
  // past the length.
  EXPECT_TRUE(str::get(kHello, 0, 2).is_none());
  EXPECT_TRUE(str::get(kHello, 3, 1).is_none());
  EXPECT_TRUE(str::get(kHello, 0, 7).is_none());
  EXPECT_EQ(*str::get(kHello, 3, 6), Str("llo"));
}

// The members give what the functions give, on `Str` and on `String`.
TEST(StrSlicing, MembersAgreeWithTheFunctions) {
  String owned = String::from(kHello);
  // Running to 7, one past the length, brings in out-of-range and reversed pairs too.
  for (usize b = 0; b <= 7; ++b)
    for (usize e = 0; e <= 7; ++e) {
      Option<Str> want = str::get(kHello, b, e);
      EXPECT_EQ(kHello.get(b, e), want) << b << ".." << e;
      EXPECT_EQ(owned.get(b, e), want) << b << ".." << e;
      if (want.is_none()) {
        EXPECT_NE(support::panic_message([&] { return kHello.slice(b, e).len(); }), "<no panic>");
        continue;
      }
      EXPECT_EQ(kHello.slice(b, e), *want);
      EXPECT_EQ(owned.slice(b, e), *want);
      // The end is implied here, so the results are comparable only when e is the full length.
      if (e == kHello.len()) {
        EXPECT_EQ(owned.slice_from(b), *want);
      }
      if (b == 0) {
        EXPECT_EQ(kHello.slice_to(e), *want);
      }
    }
  EXPECT_EQ(support::panic_message([&] { return owned.slice_to(2).len(); }),
            "byte index 2 is not a char boundary; it is inside '\xC3\xA9' (bytes 1..3) of `h\xC3\xA9llo`");
}

TEST(StrSlicingDeath, NamesTheFault) {
  EXPECT_PANIC_DEATH(str::slice(kHello, 0, 2),
               "byte index 2 is not a char boundary; it is inside '\xC3\xA9' \\(bytes 1\\.\\.3\\) "
               "of `h\xC3\xA9llo`'");
  EXPECT_PANIC_DEATH(str::slice(kHello, 2, 3), "byte index 2 is not a char boundary");
  // A character that is not printable shows in its escaped form.
  static const Str zw("a\xE2\x80\x8B");  // U+200B ZERO WIDTH SPACE
  // The pattern is a regex inside a C++ literal, so four backslashes match the single one printed.
  EXPECT_PANIC_DEATH(str::slice(zw, 0, 2), "inside '\\\\u\\{200b\\}' \\(bytes 1\\.\\.4\\)");
  EXPECT_PANIC_DEATH(str::slice(kHello, 0, 10), "byte index 10 is out of bounds of `h\xC3\xA9llo`'");
  // This range is also reversed, yet the bounds message must win.
  EXPECT_PANIC_DEATH(str::slice(kHello, 7, 3), "byte index 7 is out of bounds of");
  EXPECT_PANIC_DEATH(str::slice(kHello, 3, 1), "begin <= end \\(3 <= 1\\) when slicing `h\xC3\xA9llo`'");
  // Turning this inclusive end into an exclusive one would wrap to 0.
  EXPECT_PANIC_DEATH(str::slice_inclusive(kHello, 0, static_cast<usize>(-1)),
               "attempted to index str up to maximum usize");
}

TEST(StrSlicingDeath, QuotesAtMost256BytesCutToABoundary) {
  // 255 ASCII bytes then 'é' straddles byte 256: the quote stops at 255.
  static std::string text = std::string(255, 'a') + "\xC3\xA9" + std::string(43, 'b');
  Str s(text.data(), text.size());
  std::string quoted = std::string(255, 'a');
  EXPECT_PANIC_DEATH(str::slice(s, 0, 400), "out of bounds of `" + quoted + "`\\[\\.\\.\\.\\]'");
  static std::string plain(300, 'c');
  Str p(plain.data(), plain.size());
  // All ASCII, so byte 256 is a boundary and the quote keeps all 256 bytes.
  EXPECT_PANIC_DEATH(str::slice(p, 5, 2), "when slicing `" + std::string(256, 'c') + "`\\[\\.\\.\\.\\]'");
}

TEST(ParseBool, AcceptsOnlyTheTwoWords) {
  EXPECT_EQ(str::parse_bool("true").value(), true);
  EXPECT_EQ(str::parse_bool("false").value(), false);
  // Near misses show that neither case nor trailing space is forgiven.
  for (Str s : {Str(""), Str("True"), Str("1"), Str("true "), Str("fals")})
    EXPECT_TRUE(str::parse_bool(s).is_err());
  EXPECT_EQ(str::ParseBoolError::message(), Str("provided string was not `true` or `false`"));
  EXPECT_EQ(str::ParseBoolError::description(), Str("failed to parse bool"));
}

}  // namespace
