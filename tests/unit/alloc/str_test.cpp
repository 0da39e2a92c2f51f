// Whole-text case conversion: the final-sigma rule, growth past the initial
// capacity, and agreement with the per-character mapping on every character.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "support/prelude.hpp"

namespace {

using tarn::alloc::str::to_lowercase;
using tarn::alloc::str::to_uppercase;

std::string s(const String& x) { return std::string(x.as_str().data(), x.len()); }
Str view(const std::string& x) { return Str(x.data(), x.size()); }

std::string utf8(Char c) {
  tarn::u8 buf[4];
  usize n = String::encode_utf8(c, buf);
  return std::string(reinterpret_cast<const char*>(buf), n);
}

TEST(StrCase, Conversions) {
  struct Case {
    const char* in;
    const char* lower;
    const char* upper;
  };
  const Case cases[] = {
      {"", "", ""},
      {"Hello, World!", "hello, world!", "HELLO, WORLD!"},
      {"@[`{", "@[`{", "@[`{"},  // the neighbours of the ASCII letters
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789", "abcdefghijklmnopqrstuvwxyz0123456789",
       "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"},
      {"straße", "straße", "STRASSE"},
      {"ß", "ß", "SS"},
      {"İstanbul", "i\u0307stanbul", "İSTANBUL"},
      {"ÀÉÎõü", "àéîõü", "ÀÉÎÕÜ"},
      {"\u1F80", "\u1F80", "\u1F08\u0399"},
      {"\u0390", "\u0390", "\u0399\u0308\u0301"},
      {"ﬀ", "ﬀ", "FF"},
      {"\u212A", "k", "\u212A"},  // three bytes become one
      {"mixed ASCII then Ωμέγα, then ASCII again", "mixed ascii then ωμέγα, then ascii again",
       "MIXED ASCII THEN ΩΜΈΓΑ, THEN ASCII AGAIN"},
      {"\U0001E900\U0001E922", "\U0001E922\U0001E922", "\U0001E900\U0001E900"},
      // Runs of uncased three-byte characters around cased ones in the BMP.
      {"東京Ａｂ東ⓐⒷ京", "東京ａｂ東ⓐⓑ京", "東京ＡＢ東ⒶⒷ京"},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(s(to_lowercase(Str::from_c(k.in))), k.lower) << k.in;
    EXPECT_EQ(s(to_uppercase(Str::from_c(k.in))), k.upper) << k.in;
    // The members of `Str` and `String`.
    String owned = String::from(Str::from_c(k.in));
    EXPECT_EQ(s(Str::from_c(k.in).to_lowercase()), k.lower) << k.in;
    EXPECT_EQ(s(Str::from_c(k.in).to_uppercase()), k.upper) << k.in;
    EXPECT_EQ(s(owned.to_lowercase()), k.lower) << k.in;
    EXPECT_EQ(s(owned.to_uppercase()), k.upper) << k.in;
  }
}

// ASCII case changes touch the 52 ASCII letters only, whatever surrounds
// them: a copy from `Str` or `String`, or the `String` itself in place.
TEST(StrCase, AsciiCaseChangesOnlyAsciiLetters) {
  auto model = [](std::string t, bool upper) {
    for (char& c : t) {
      if (!upper && c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
      if (upper && c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    }
    return t;
  };
  const char* const cases[] = {
      "",
      "Hello, World!",
      "@[`{ AZaz 09",  // the letters' neighbours stay
      "Gr\xC3\xBC\xC3\x9F"
      "e J\xC3\x9Crgen",                    // ü, ß, Ü are not ASCII
      "\xC3\x80\xC3\xA0 \xCE\xA3\xCF\x83",  // nor À à Σ σ
      "\xE6\x97\xA5\xE6\x9C\xAC"
      "abc\xF0\x9F\x98\x80"
      "XYZ",
      "\xE2\x84\xAA",  // KELVIN SIGN: lowercase k in Unicode, untouched here
  };
  for (const char* c : cases) {
    Str in = Str::from_c(c);
    std::string lower = model(c, false), upper = model(c, true);
    EXPECT_EQ(s(tarn::alloc::str::to_ascii_lowercase(in)), lower) << c;
    EXPECT_EQ(s(tarn::alloc::str::to_ascii_uppercase(in)), upper) << c;
    EXPECT_EQ(s(in.to_ascii_lowercase()), lower) << c;
    EXPECT_EQ(s(in.to_ascii_uppercase()), upper) << c;
    String owned = String::from(in);
    EXPECT_EQ(s(owned.to_ascii_lowercase()), lower) << c;
    EXPECT_EQ(s(owned.to_ascii_uppercase()), upper) << c;
    EXPECT_EQ(s(owned), c);  // the copies left it alone
    owned.make_ascii_uppercase();
    EXPECT_EQ(s(owned), upper) << c;
    owned.make_ascii_lowercase();
    EXPECT_EQ(s(owned), lower) << c;
  }
}

TEST(StrCase, FinalSigma) {
  struct Case {
    const char* in;
    const char* lower;
  };
  const Case cases[] = {
      {"Σ", "σ"},
      {"ΣΣ", "σς"},
      {"AΣ", "aς"},
      {"AΣB", "aσb"},
      {"A'Σ", "a'ς"},
      {"AΣ'B", "aσ'b"},
      {"AΣ'", "aς'"},
      {"1Σ", "1σ"},
      {"'Σ", "'σ"},
      {"ΑΣ ΟΔΟΣ", "ας οδος"},
      {"ΟΔΟΣ.", "οδος."},
      {"A\u0301Σ", "a\u0301ς"},   // a combining mark is case-ignorable
      {"AΣ\u0301", "aς\u0301"},
      {"AΣ\u0301B", "aσ\u0301b"},
      {"AΣ1", "aς"  "1"},          // a digit after is neither: still final
  };
  for (const Case& k : cases) EXPECT_EQ(s(to_lowercase(Str::from_c(k.in))), k.lower) << k.in;
}

TEST(StrCase, CapacityStartsAtInputLengthAndGrowsWhenNeeded) {
  String same = to_lowercase("ABC\u00C0");
  EXPECT_EQ(same.capacity(), 5u);
  String grown = to_uppercase("ßßßß");  // 8 bytes in, 8 out
  EXPECT_EQ(s(grown), "SSSSSSSS");
  String longer = to_lowercase("İİ");  // 4 bytes in, 6 out
  EXPECT_EQ(s(longer), "i\u0307i\u0307");
  EXPECT_GE(longer.capacity(), 6u);
}

// Every character on its own, and inside ASCII words (so both the word-wise
// ASCII path and the table path see it), must match the character mapping.
TEST(StrCase, AgreesWithTheCharacterMappingEverywhere) {
  size_t mismatches = 0;
  for (uint32_t c = 0; c < 0x110000; ++c) {
    if (c >= 0xD800 && c < 0xE000) continue;
    Char ch = static_cast<Char>(c);
    if (c == 0x3A3) continue;  // context-dependent, covered above
    std::string lower, upper;
    auto lo = tarn::core::char_::to_lowercase(ch);
    for (Option<Char> x = lo.next(); x.is_some(); x = lo.next()) lower += utf8(x.unwrap());
    auto up = tarn::core::char_::to_uppercase(ch);
    for (Option<Char> x = up.next(); x.is_some(); x = up.next()) upper += utf8(x.unwrap());
    std::string in = "abcdEFGH" + utf8(ch) + "IJKLmnop";
    if (s(to_lowercase(view(in))) != "abcdefgh" + lower + "ijklmnop" ||
        s(to_uppercase(view(in))) != "ABCDEFGH" + upper + "IJKLMNOP") {
      if (++mismatches <= 5) ADD_FAILURE() << "U+" << std::hex << c;
    }
  }
  EXPECT_EQ(mismatches, 0u);
}

// Text is UTF-8 by contract, but a cut-off sequence at the very end (from an
// unchecked conversion) must not be read past: the buffers are exactly sized
// so that AddressSanitizer sees any overrun.
TEST(StrCase, ACutOffSequenceAtTheEndIsNotReadPast) {
  for (std::string tail : {"\xCE", "\xE2\x84", "\xF0\x9E\xA4", "\xF0", "\xE6\x9D\xB1\xE4\xBA\xAC"}) {
    std::string text = "AbC" + tail;
    std::unique_ptr<tarn::u8[]> exact(new tarn::u8[text.size()]);
    memcpy(exact.get(), text.data(), text.size());
    Str cut = Str::from_utf8_unchecked(Bytes(exact.get(), text.size()));
    EXPECT_EQ(s(to_lowercase(cut)).substr(0, 3), "abc");
    EXPECT_EQ(s(to_uppercase(cut)).substr(0, 3), "ABC");
  }
}

}  // namespace
