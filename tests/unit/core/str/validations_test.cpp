/*
 * Holds the scalar and decoding side of the str functions to known answers. The bulk tests build a
 * byte string, run it through the validator and through the plain reference validator, and demand
 * the same verdict, offset and error length. Inputs run from exhaustive short strings to long
 * random text, so both the byte rules and the handling of long runs are exercised. The remaining
 * tests use fixed cases for the public conversions, for walking characters from either end and for
 * UTF-16 output.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "core/str/utf8_reference.hpp"
#include "support/prelude.hpp"

namespace {

namespace str = tarn::core::str;

// Compares the validator with the reference on one input; returns a
// description of the first disagreement, or "" when they agree.
std::string disagreement(const uint8_t* p, size_t n) {
  ref_utf8::Outcome want = ref_utf8::validate(p, n);
  auto got = str::run_utf8_validation(Bytes(p, n));
  // The verdicts are settled first because error() is read further down, which makes sense only
  // when both sides rejected the input.
  if (want.ok != got.is_ok()) return want.ok ? "rejected valid input" : "accepted invalid input";
  if (want.ok) return "";
  const auto& e = got.error();
  if (e.valid_up_to() != want.valid_up_to) return "valid_up_to differs";
  // An input cut short has no error length, and the reference writes that as -1, so none is mapped
  // to the same number before comparing.
  int len = e.error_len().is_some() ? *e.error_len() : -1;
  if (len != want.error_len) return "error_len differs";
  return "";
}

std::string hex(const uint8_t* p, size_t n) {
  std::string s;
  // Room for two hex digits, a space and the terminating zero that snprintf writes.
  char b[4];
  for (size_t i = 0; i < n; ++i) {
    snprintf(b, sizeof b, "%02X ", p[i]);
    s += b;
  }
  return s;
}

TEST(Utf8Validation, AgreesWithReferenceOnAllShortInputs) {
  uint8_t buf[3];
  for (uint32_t x = 0; x < 256; ++x) {
    buf[0] = static_cast<uint8_t>(x);
    ASSERT_EQ(disagreement(buf, 1), "") << hex(buf, 1);
  }
  // The counter is unpacked high byte first, so x = 0xC3A9 tests the bytes C3 A9. Going through
  // all 65,536 values covers each two-byte string once.
  for (uint32_t x = 0; x < (1u << 16); ++x) {
    buf[0] = static_cast<uint8_t>(x >> 8);
    buf[1] = static_cast<uint8_t>(x);
    ASSERT_EQ(disagreement(buf, 2), "") << hex(buf, 2);
  }
  for (uint32_t x = 0; x < (1u << 24); ++x) {
    buf[0] = static_cast<uint8_t>(x >> 16);
    buf[1] = static_cast<uint8_t>(x >> 8);
    buf[2] = static_cast<uint8_t>(x);
    ASSERT_EQ(disagreement(buf, 3), "") << hex(buf, 3);
  }
}

// All four-byte strings would be over four billion inputs. Limiting the last two bytes to 16
// values each gives 256 * 256 * 16 * 16 = 16,777,216, the same number as the full three-byte
// sweep.
TEST(Utf8Validation, AgreesWithReferenceOnStructuredFourByteInputs) {
  // Every lead and second byte, with the later bytes drawn from the values
  // at and around each range edge.
  const uint8_t edges[] = {0x00, 0x41, 0x7F, 0x80, 0x81, 0x8F, 0x90, 0x9F,
                           0xA0, 0xBF, 0xC0, 0xC2, 0xE0, 0xF0, 0xF4, 0xFF};
  uint8_t buf[4];
  for (int a = 0; a < 256; ++a)
    for (int b = 0; b < 256; ++b)
      for (uint8_t c : edges)
        for (uint8_t d : edges) {
          buf[0] = static_cast<uint8_t>(a);
          buf[1] = static_cast<uint8_t>(b);
          buf[2] = c;
          buf[3] = d;
          ASSERT_EQ(disagreement(buf, 4), "") << hex(buf, 4);
        }
}

TEST(Utf8Validation, AgreesWithReferenceOnLongMixedInputsAtEveryAlignment) {
  // Long ASCII runs reach the two-word loop; the occasional sequence or
  // stray byte checks that it hands over at the right index.
  std::mt19937_64 rng(12345);
  const std::vector<std::vector<uint8_t>> pieces = {
      {'a'}, {'z'}, {0xC3, 0xA9}, {0xE2, 0x82, 0xAC}, {0xF0, 0x9F, 0x98, 0x80},
      {0x80}, {0xFF}, {0xE2, 0x82}, {0xED, 0xA0, 0x80}, {0xF4, 0x90, 0x80, 0x80}};
  // The text can pass its target length by at most three bytes: from 298 of 299, a four-byte piece
  // gives 302. With the largest shift of 15 that is 317, well inside the 528 bytes here.
  std::vector<uint8_t> storage(512 + 16);
  for (int iter = 0; iter < 20000; ++iter) {
    std::vector<uint8_t> text;
    size_t len = rng() % 300;
    while (text.size() < len) {
      unsigned r = rng() % 1000;
      if (r < 960) {
        text.push_back(static_cast<uint8_t>('a' + rng() % 26));
      } else {
        // Out of 1000 draws, 960 to 989 pick one of the well-formed multi-byte pieces at indexes 2
        // to 4, and 990 to 999 pick from the whole list, faults included. Errors stay rare enough
        // that many texts get far before the first one.
        const auto& p = pieces[(r < 990 ? 2 + rng() % 3 : rng() % pieces.size())];
        text.insert(text.end(), p.begin(), p.end());
      }
    }
    size_t align = rng() % 16;
    // An empty vector may have a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (!text.empty()) std::memcpy(storage.data() + align, text.data(), text.size());
    ASSERT_EQ(disagreement(storage.data() + align, text.size()), "")
        << hex(text.data(), text.size());
  }
}

TEST(Utf8Validation, FaultAnywhereInALongNonAsciiRun) {
  // Long runs of multi-byte text keep the validator inside its automaton
  // blocks; a fault planted at each offset must still be named exactly.
  std::string base;
  const char* pieces[] = {"\xD0\xBC", "\xE6\x97\xA5", "\xF0\x9F\x98\x80", " ", "\xC3\xA9"};
  // Stepping by 7 modulo 5 visits the pieces in the order 0, 2, 4, 1, 3, so two-, three- and
  // four-byte characters and the space keep alternating.
  for (int i = 0; base.size() < 700; ++i) base += pieces[(i * 7) % 5];
  const uint8_t faults[] = {0xFF, 0x80, 0xC0, 0xE0, 0xED, 0xF4, 'a'};
  for (size_t pos = 0; pos < base.size(); ++pos) {
    // Some replacements leave the text valid, such as 'a' over a space or 0x80 over the second
    // byte of D0 BC. The reference decides each case, so no expected answer is written here.
    for (uint8_t f : faults) {
      std::string t = base;
      t[pos] = static_cast<char>(f);
      const uint8_t* p = reinterpret_cast<const uint8_t*>(t.data());
      ASSERT_EQ(disagreement(p, t.size()), "") << pos << " " << int(f);
      // And cut short right after the fault.
      ASSERT_EQ(disagreement(p, pos + 1), "") << pos << " " << int(f);
    }
  }
}

// The error length counts the bytes that could still have begun a good sequence, with a minimum of
// one. E2 82 41 gives 2 because E2 82 is a proper start, while ED A0 80 gives 1 because A0 may not
// follow ED.
TEST(Utf8Validation, ReportsPositionsOfNamedFaults) {
  struct Case {
    std::vector<uint8_t> bytes;
    size_t valid_up_to;
    int error_len;  // -1: none
  } cases[] = {
      {{0xC0, 0x80}, 0, 1},              // overlong NUL
      {{0xED, 0xA0, 0x80}, 0, 1},        // encoded surrogate
      {{0xF4, 0x90, 0x80, 0x80}, 0, 1},  // above U+10FFFF
      {{0xE2, 0x82, 0x41}, 0, 2},
      {{0xF0, 0x9F, 0x98, 0x41}, 0, 3},
      {{'a', 'b', 0xE2, 0x82}, 2, -1},   // cut short at the end
      {{0xFF}, 0, 1},
      {{'h', 0xC3, 0xA9, 0xF5}, 3, 1},
  };
  for (const Case& c : cases) {
    auto r = str::from_utf8(Bytes(c.bytes.data(), c.bytes.size()));
    ASSERT_TRUE(r.is_err()) << hex(c.bytes.data(), c.bytes.size());
    EXPECT_EQ(r.error().valid_up_to(), c.valid_up_to) << hex(c.bytes.data(), c.bytes.size());
    int len = r.error().error_len().is_some() ? *r.error().error_len() : -1;
    EXPECT_EQ(len, c.error_len) << hex(c.bytes.data(), c.bytes.size());
  }
}

TEST(Utf8Validation, AcceptsEmptyAndAccentedText) {
  EXPECT_TRUE(str::from_utf8(Bytes()).is_ok());
  const char* s = "h\xC3\xA9llo";
  auto r = str::from_utf8(Bytes(reinterpret_cast<const uint8_t*>(s), 6));
  ASSERT_TRUE(r.is_ok());
  EXPECT_EQ(r.value(), Str("h\xC3\xA9llo"));
}

TEST(Utf8Validation, FindsTrailingBadByteWhateverTheAlignment) {
  // The 16-byte alignment makes off the true misalignment of p. The last round uses bytes 15 to
  // 114, so the buffer is large enough.
  alignas(16) uint8_t storage[128];
  for (size_t off = 0; off < 16; ++off) {
    uint8_t* p = storage + off;
    std::memset(p, 'x', 100);
    p[99] = 0x80;
    auto r = str::from_utf8(Bytes(p, 100));
    ASSERT_TRUE(r.is_err()) << off;
    EXPECT_EQ(r.error().valid_up_to(), 99u) << off;
    EXPECT_EQ(r.error().error_len(), Option<u8>(Some(u8{1}))) << off;
  }
}

TEST(Utf8Validation, MutableViewKeepsTheBytes) {
  uint8_t b[] = {'o', 'k'};
  auto r = str::from_utf8_mut(Slice<u8>(b, 2));
  ASSERT_TRUE(r.is_ok());
  // The same pointer must come back, which shows that the view refers to the caller's bytes and
  // not to a copy.
  EXPECT_EQ(r.value().ptr, b);
  EXPECT_EQ(r.value().as_str(), Str("ok"));
  uint8_t bad[] = {'o', 0xC3};
  EXPECT_TRUE(str::from_utf8_mut(Slice<u8>(bad, 2)).is_err());
}

TEST(Utf8Decoding, CharsRoundTripForwardAndBackward) {
  const char* s = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z";
  Str t = Str::from_c(s);
  std::vector<char32_t> fw, bw;
  auto it = str::chars(t);
  for (auto c = it.next(); c.is_some(); c = it.next()) fw.push_back(*c);
  auto it2 = str::chars(t);
  // Characters arrive last first, so each goes in at the front and the result can be compared with
  // the same list as the forward walk.
  for (auto c = it2.next_back(); c.is_some(); c = it2.next_back()) bw.insert(bw.begin(), *c);
  std::vector<char32_t> want = {U'a', U'\u00E9', U'\u20AC', U'\U0001F600', U'z'};
  EXPECT_EQ(fw, want);
  EXPECT_EQ(bw, want);
}

TEST(Utf8Decoding, EncodeUtf16PairsAstralCharacters) {
  auto it = str::encode_utf16(Str("a\xF0\x9F\x98\x80"));
  std::vector<uint16_t> units;
  for (auto u = it.next(); u.is_some(); u = it.next()) units.push_back(*u);
  // U+1F600 less 0x10000 is 0xF600. Its upper ten bits, 0x3D, added to 0xD800 give D83D, and its
  // lower ten, 0x200, added to 0xDC00 give DE00.
  EXPECT_EQ(units, (std::vector<uint16_t>{0x61, 0xD83D, 0xDE00}));
  EXPECT_EQ(str::EncodeUtf16::debug_text(), Str("EncodeUtf16 { .. }"));
}

}  // namespace
