// Display and Debug forms of the text and number-parsing types.
#include <gtest/gtest.h>

#include <string>

#include "support/prelude.hpp"

namespace {

namespace str = tarn::core::str;
namespace ch = tarn::core::char_;
namespace num = tarn::core::num;
namespace d2f = tarn::core::num::dec2flt;
namespace pat = tarn::core::str::pattern;

// Copies by length, so a zero byte in the text would not cut the comparison short.
std::string S(const String& s) { return std::string(s.as_str().data(), s.len()); }

// The length is passed separately and leaves out the terminating zero of the literal.
Bytes B(const char* s, size_t n) { return Bytes(reinterpret_cast<const u8*>(s), n); }

TEST(TextForms, Utf8Errors) {
  // E2 82 begins a three-byte sequence that the input cuts off. More bytes could still complete
  // it, so there is no error length and the text says "incomplete".
  auto cut = str::from_utf8(B("ab\xE2\x82", 4)).unwrap_err();
  EXPECT_EQ(S(tarn::format("{}", cut)), "incomplete utf-8 byte sequence from index 2");
  EXPECT_EQ(S(tarn::format("{:?}", cut)), "Utf8Error { valid_up_to: 2, error_len: None }");
  // FF can never occur in UTF-8, so the error has a definite length of one byte.
  auto bad = str::from_utf8(B("\xFF", 1)).unwrap_err();
  EXPECT_EQ(S(tarn::format("{}", bad)), "invalid utf-8 sequence of 1 bytes from index 0");
  EXPECT_EQ(S(tarn::format("{:?}", bad)), "Utf8Error { valid_up_to: 0, error_len: Some(1) }");

  Vec<u8> v = {'a', 0xFF};
  // The vector is given up to the call, and the error keeps its bytes, which is why the Debug form
  // can list 97 and 255.
  auto e = String::from_utf8(static_cast<Vec<u8>&&>(v)).unwrap_err();
  EXPECT_EQ(S(tarn::format("{}", e)), "invalid utf-8 sequence of 1 bytes from index 1");
  EXPECT_EQ(S(tarn::format("{:?}", e)),
            "FromUtf8Error { bytes: [97, 255], error: Utf8Error { valid_up_to: 1, error_len: Some(1) } }");
  tarn::alloc::string::FromUtf16Error u16e;
  EXPECT_EQ(S(tarn::format("{}", u16e)), "invalid utf-16: lone surrogate found");
  EXPECT_EQ(S(tarn::format("{:?}", u16e)), "FromUtf16Error(())");
  // A high surrogate on its own. Display writes the code in hexadecimal and Debug in decimal, and
  // 0xD83D is 55357.
  ch::DecodeUtf16Error de{0xD83D};
  EXPECT_EQ(S(tarn::format("{}", de)), "unpaired surrogate found: d83d");
  EXPECT_EQ(S(tarn::format("{:?}", de)), "DecodeUtf16Error { code: 55357 }");
}

TEST(TextForms, SmallParseErrors) {
  str::ParseBoolError pb;
  EXPECT_EQ(S(tarn::format("{}", pb)), "provided string was not `true` or `false`");
  EXPECT_EQ(S(tarn::format("{:?}", pb)), "ParseBoolError { _priv: () }");
  // Exactly one character is accepted, so empty text and two characters fail with different
  // errors.
  EXPECT_EQ(S(tarn::format("{:?}", ch::from_str("").unwrap_err())), "ParseCharError { kind: EmptyString }");
  EXPECT_EQ(S(tarn::format("{}", ch::from_str("ab").unwrap_err())), "too many characters in string");
  EXPECT_EQ(S(tarn::format("{:?}", ch::CharTryFromError{})), "CharTryFromError(())");
  EXPECT_EQ(S(tarn::format("{}", ch::CharTryFromError{})), "converted integer out of range for `char`");
  EXPECT_EQ(S(tarn::format("{:?}", str::encode_utf16("x"))), "EncodeUtf16 { .. }");
}

TEST(TextForms, LossyDisplayAndDebug) {
  // F0 90 80 is a four-byte sequence lacking its last byte, and the three bytes together become a
  // single replacement character. The literal is split because "b" would otherwise be read as part
  // of the hex escape.
  auto l = str::Utf8Lossy::from_bytes(B("a\xF0\x90\x80" "b", 5));
  EXPECT_EQ(S(tarn::format("{}", l)), "a\xEF\xBF\xBD" "b");
  // Debug replaces nothing: it writes each broken byte as an escape, so the original input can
  // still be read from it.
  EXPECT_EQ(S(tarn::format("{:?}", str::Utf8Lossy::from_bytes(B("\xFF", 1)))), "\"\\xff\"");
  EXPECT_EQ(S(tarn::format("{:?}", str::Utf8Lossy::from_bytes(B("a\"\n\xE2\x82", 5)))),
            "\"a\\\"\\n\\xe2\\x82\"");
  // Valid input pads; broken input does not.
  EXPECT_EQ(S(tarn::format("[{:>5}]", str::Utf8Lossy::from_str("ab"))), "[   ab]");
  EXPECT_EQ(S(tarn::format("[{:>5}]", str::Utf8Lossy::from_bytes(B("a\xFF", 2)))), "[a\xEF\xBF\xBD]");
  // Empty input counts as valid and is therefore padded to the full width.
  EXPECT_EQ(S(tarn::format("[{:>3}]", str::Utf8Lossy::from_bytes(Bytes()))), "[   ]");
}

// Display batches the replacements of adjacent broken sequences; the text is
// the lossy conversion's, for runs shorter and longer than a batch.
TEST(TextForms, LossyDisplayMatchesTheConversionOnLongBrokenRuns) {
  // Lengths 63, 64 and 65 lie on both sides of a power of two. The fifth text puts valid letters
  // between two broken runs and ends in a cut-off sequence, and the last one repeats a lead byte
  // that never gets its continuation.
  std::string runs[] = {
      std::string(63, '\xFF'), std::string(64, '\xFF'), std::string(65, '\xFF'), std::string(200, '\xFF'),
      std::string(100, '\xFF') + "ok" + std::string(130, '\x80') + "\xE2\x82",
      "caf\xC3\xA9" + std::string(70, '\xC3'),
  };
  for (const std::string& in : runs) {
    Bytes b = B(in.data(), in.size());
    auto cow = String::from_utf8_lossy(b);
    std::string want(cow.as_str().data(), cow.as_str().len());
    EXPECT_EQ(S(tarn::format("{}", str::Utf8Lossy::from_bytes(b))), want) << in.size();
    // Every text here is far longer than five characters, so the width must add nothing.
    EXPECT_EQ(S(tarn::format("[{:>5}]", str::Utf8Lossy::from_bytes(b))), "[" + want + "]");
  }
}

TEST(NumberForms, ErrorsPadAndName) {
  auto e = num::from_str<tarn::i32>("x").unwrap_err();
  EXPECT_EQ(S(tarn::format("{}", e)), "invalid digit found in string");
  EXPECT_EQ(S(tarn::format("{:?}", e)), "ParseIntError { kind: InvalidDigit }");
  // The precision cuts the text to the six characters of "cannot", and the width then adds two
  // spaces on the right to reach eight.
  EXPECT_EQ(S(tarn::format("[{:<8.6}]", num::from_str<tarn::u8>("").unwrap_err())), "[cannot  ]");
  EXPECT_EQ(S(tarn::format("{:?}", num::TryFromIntError{})), "TryFromIntError(())");
  EXPECT_EQ(S(tarn::format("{}", num::TryFromIntError{})), "out of range integral type conversion attempted");
  auto fe = d2f::from_str<double>("x").unwrap_err();
  EXPECT_EQ(S(tarn::format("{}", fe)), "invalid float literal");
  EXPECT_EQ(S(tarn::format("{:?}", fe)), "ParseFloatError { kind: Invalid }");
  EXPECT_EQ(S(tarn::format("{:?}", num::IntErrorKind::NegOverflow)), "NegOverflow");
}

TEST(NumberForms, FloatBlocks) {
  // The digits appear as ASCII codes, 49 and 50 for "12" and 53 for "5". The exponent is the
  // written 3, not adjusted for the digit after the point.
  EXPECT_EQ(S(tarn::format("{:?}", d2f::parse::parse_decimal("12.5e3"))),
            "Valid(Decimal { integral: [49, 50], fractional: [53], exp: 3 })");
  EXPECT_EQ(S(tarn::format("{:?}", d2f::parse::parse_decimal("x"))), "Invalid");
  // An exponent this far above the 308 of the largest double has an outcome of its own instead of
  // a Valid decimal.
  EXPECT_EQ(S(tarn::format("{:?}", d2f::parse::parse_decimal("1e100000000000000000"))), "ShortcutToInf");
  EXPECT_EQ(S(tarn::format("{:?}", d2f::parse::extract_sign("-1").sign)), "Negative");
  EXPECT_EQ(S(tarn::format("{:?}", d2f::rawfp::Unpacked::new_(5, -3))), "Unpacked { sig: 5, k: -3 }");
}

TEST(SearchForms, SearcherState) {
  // "ab" is the long-period case: period max(1, 1) + 1, memories all ones,
  // byteset bits 33 ('a' & 63) and 34 ('b' & 63).
  pat::StrSearcher s("abab", "ab");
  // Nothing has been searched yet, so position and end still span the four bytes of the haystack.
  // The byteset is 2^33 + 2^34 = 25769803776.
  EXPECT_EQ(S(tarn::format("{:?}", s)),
            "StrSearcher { haystack: \"abab\", needle: \"ab\", searcher: TwoWay(TwoWaySearcher { "
            "crit_pos: 1, crit_pos_back: 1, period: 2, byteset: 25769803776, position: 0, end: 4, "
            "memory: 18446744073709551615, memory_back: 18446744073709551615 }) }");
  // An empty needle is handled by a separate searcher. Both match flags start as true because an
  // empty match is possible at either end.
  pat::StrSearcher e("a", "");
  EXPECT_EQ(S(tarn::format("{:?}", e)),
            "StrSearcher { haystack: \"a\", needle: \"\", searcher: Empty(EmptyNeedle { position: 0, "
            "end: 1, is_match_fw: true, is_match_bw: true }) }");
  // The needle takes two bytes in UTF-8, so the haystack is three bytes long and finger_back
  // starts at 3. The encoding buffer has room for four bytes, and the unused ones print as zero.
  pat::CharSearcher c("x\xC3\xA9", U'\u00E9');
  EXPECT_EQ(S(tarn::format("{:?}", c)),
            "CharSearcher { haystack: \"x\xC3\xA9\", finger: 0, finger_back: 3, needle: '\xC3\xA9', "
            "utf8_size: 2, utf8_encoded: [195, 169, 0, 0] }");
  EXPECT_EQ(S(tarn::format("{:?}", pat::SearchStep::match(1, 3))), "Match(1, 3)");
  EXPECT_EQ(S(tarn::format("{:?}", pat::SearchStep::reject(0, 1))), "Reject(0, 1)");
  EXPECT_EQ(S(tarn::format("{:?}", pat::SearchStep::done())), "Done");
}

}  // namespace
