/*
 * These tests check how String turns bytes and UTF-16 units into text, who may write to its bytes,
 * and what happens when it is formatted from its own contents. The lossy UTF-8 conversion is
 * compared with ICU as an independent model, first over every two-byte input and then over random
 * longer ones. Fixed cases pin down borrowing, the borders between valid and broken parts, and the
 * error details. The access rules are checked at compile time, the rest at run time.
 */
#include <gtest/gtest.h>
#include <unicode/ustring.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "support/prelude.hpp"

namespace {

namespace str = tarn::core::str;

// The result only points into v, so the vector must outlive it and whatever borrows from it. A
// temporary argument lasts to the end of the full expression, which is enough where the conversion
// yields an owned string.
Bytes bytes_of(const std::vector<uint8_t>& v) { return Bytes(v.data(), v.size()); }

// ICU's conversion with U+FFFD substitution, back to UTF-8.
std::string icu_lossy(const std::vector<uint8_t>& in) {
  // Each input byte yields at most one UTF-16 unit, substitutions included, so this size leaves
  // room to spare and is never zero.
  std::vector<UChar> u16(in.size() * 2 + 4);
  int32_t len16 = 0, subs = 0;
  UErrorCode err = U_ZERO_ERROR;
  u_strFromUTF8WithSub(u16.data(), static_cast<int32_t>(u16.size()), &len16,
                       reinterpret_cast<const char*>(in.data()), static_cast<int32_t>(in.size()),
                       0xFFFD, &subs, &err);
  EXPECT_TRUE(U_SUCCESS(err));
  // A UTF-16 unit needs at most three bytes in UTF-8, and there are no more units than input
  // bytes. FF FF becomes two U+FFFD, which is six bytes.
  std::string out(in.size() * 3 + 4, '\0');
  int32_t len8 = 0;
  // ICU functions do nothing when handed a failure code, so each conversion starts with a fresh
  // status.
  err = U_ZERO_ERROR;
  u_strToUTF8(out.data(), static_cast<int32_t>(out.size()), &len8, u16.data(), len16, &err);
  EXPECT_TRUE(U_SUCCESS(err));
  // Without this the zero padding behind the converted text would take part in the comparison.
  out.resize(static_cast<size_t>(len8));
  return out;
}

std::string ours(const std::vector<uint8_t>& in) {
  auto cow = String::from_utf8_lossy(bytes_of(in));
  // The view points into cow or, if nothing was replaced, into the input, so the text is copied
  // out before returning.
  Str s = cow.as_str();
  return std::string(s.data(), s.len());
}

TEST(FromUtf8Lossy, MatchesIcuSubstitutionOnAllTwoByteInputs) {
  // x carries both bytes, the first in its high half: 0xC3A9 tests the valid pair C3 A9, and
  // 0xC328 a lead byte without its continuation.
  for (uint32_t x = 0; x < (1u << 16); ++x) {
    std::vector<uint8_t> in = {static_cast<uint8_t>(x >> 8), static_cast<uint8_t>(x)};
    ASSERT_EQ(ours(in), icu_lossy(in)) << x;
  }
}

TEST(FromUtf8Lossy, MatchesIcuSubstitutionOnRandomInputs) {
  // The fixed seed gives the same inputs on every run, so a failure can be repeated.
  std::mt19937 rng(7);
  // Bytes near the range edges make broken sequences common.
  const uint8_t alphabet[] = {'a', 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xC2,
                              0xDF, 0xE0, 0xE1, 0xED, 0xEF, 0xF0, 0xF1, 0xF4, 0xF5, 0xFF};
  for (int iter = 0; iter < 100000; ++iter) {
    // Lengths run from 0 to 11, which covers the empty input and leaves room for several sequences
    // in a row.
    std::vector<uint8_t> in(rng() % 12);
    for (auto& b : in) b = alphabet[rng() % sizeof alphabet];
    ASSERT_EQ(ours(in), icu_lossy(in));
  }
}

TEST(FromUtf8Lossy, BorrowsValidInputAndReplacesMaximalPrefixes) {
  std::vector<uint8_t> ok = {'h', 0xC3, 0xA9};
  auto cow = String::from_utf8_lossy(bytes_of(ok));
  EXPECT_TRUE(cow.is_borrowed());
  // The equal address shows that valid input is viewed in place, not copied.
  EXPECT_EQ(cow.as_str().data(), reinterpret_cast<const char*>(ok.data()));
  EXPECT_TRUE(String::from_utf8_lossy(Bytes()).is_borrowed());

  // F0 90 80 begins a valid four-byte sequence, so the three bytes together become one U+FFFD. The
  // literal is split because the b would otherwise be read as part of the hex escape.
  EXPECT_EQ(ours({'a', 0xF0, 0x90, 0x80, 'b'}), "a\xEF\xBF\xBD" "b");
  // FF can begin no sequence, so each one is replaced on its own.
  EXPECT_EQ(ours({0xFF, 0xFF}), "\xEF\xBF\xBD\xEF\xBF\xBD");
  auto owned = String::from_utf8_lossy(bytes_of({0xFF}));
  EXPECT_TRUE(owned.is_owned());
  EXPECT_EQ(owned.into_owned(), Str("\xEF\xBF\xBD"));
}

TEST(Utf8LossyChunks, SplitIntoValidAndBrokenParts) {
  // A chunk is a valid run followed by the broken bytes that ended it. FF and the cut-off E2 82
  // touch each other, so the third chunk has an empty valid part.
  std::vector<uint8_t> in = {'a', 0xF0, 0x90, 0x80, 'b', 0xFF, 0xE2, 0x82};
  auto it = str::Utf8Lossy::from_bytes(bytes_of(in)).chunks();
  std::vector<std::pair<std::string, std::vector<uint8_t>>> got;
  for (auto c = it.next(); c.is_some(); c = it.next())
    got.push_back({std::string(c->valid.data(), c->valid.len()),
                   std::vector<uint8_t>(c->broken.begin(), c->broken.end())});
  decltype(got) want = {{"a", {0xF0, 0x90, 0x80}}, {"b", {0xFF}}, {"", {0xE2, 0x82}}};
  EXPECT_EQ(got, want);

  auto empty = str::Utf8Lossy::from_bytes(Bytes()).chunks();
  EXPECT_TRUE(empty.next().is_none());
  auto whole = str::Utf8Lossy::from_str("xy").chunks();
  auto c = whole.next();
  ASSERT_TRUE(c.is_some());
  EXPECT_EQ(c->valid, Str("xy"));
  // Text that is valid to its end comes as one chunk with nothing broken, and the walk then stops.
  EXPECT_TRUE(c->broken.is_empty());
  EXPECT_TRUE(whole.next().is_none());
}

TEST(StringFromUtf8, GivesTheVectorBackOnFailure) {
  Vec<u8> good = {'o', 'k'};
  auto r = String::from_utf8(static_cast<Vec<u8>&&>(good));
  ASSERT_TRUE(r.is_ok());
  EXPECT_EQ(r.value(), Str("ok"));

  Vec<u8> bad = {'a', 'b', 0xE2, 0x82};
  const u8* buf = bad.as_ptr();
  auto e = String::from_utf8(static_cast<Vec<u8>&&>(bad));
  ASSERT_TRUE(e.is_err());
  // Two bytes, a and b, precede the bad sequence. E2 82 is cut short by the end of input rather
  // than wrong, so no error length is given.
  EXPECT_EQ(e.error().utf8_error().valid_up_to(), 2u);
  EXPECT_TRUE(e.error().utf8_error().error_len().is_none());
  Vec<u8> back = e.error().into_bytes();
  EXPECT_EQ(back.as_ptr(), buf);  // the same block, not a copy
  EXPECT_EQ(back.len(), 4u);
  EXPECT_EQ(back[3], 0x82);
}

TEST(StringFromUtf16, StopsAtTheFirstLoneSurrogate) {
  // D83D DE00 is a surrogate pair: 0x10000 + 0xF400 + 0x200 = 0x1F600, four bytes in UTF-8.
  const u16 smile[] = {0x68, 0xD83D, 0xDE00};
  auto r = String::from_utf16(Slice<const u16>(smile, 3));
  ASSERT_TRUE(r.is_ok());
  EXPECT_EQ(r.value(), Str("h\xF0\x9F\x98\x80"));
  // Here D83D is followed by a plain A. The lossy form replaces that one unit and keeps the A.
  const u16 lone[] = {0x68, 0xD83D, 0x41};
  EXPECT_TRUE(String::from_utf16(Slice<const u16>(lone, 3)).is_err());
  EXPECT_EQ(String::from_utf16_lossy(Slice<const u16>(lone, 3)), Str("h\xEF\xBF\xBD" "A"));
  EXPECT_TRUE(String::from_utf16(Slice<const u16>()).is_ok());
  EXPECT_EQ(tarn::alloc::string::FromUtf16Error::message(), Str("invalid utf-16: lone surrogate found"));
}

}  // namespace

namespace {

// A const string's bytes are read-only; the mutable way in is `as_mut_vec`.
template <class S>
concept BytesWrite = requires(S& s) { s.as_bytes()[0] = u8('x'); };
template <class S>
concept PtrWrites = requires(S& s) { *s.as_ptr() = u8('x'); };
template <class S>
concept VecWrites = requires(S& s) { s.as_mut_vec()[0] = u8('x'); };
template <class S>
concept VecIterWrites = requires(S& s) { *s.as_mut_vec().begin() = u8('x'); };

TEST(StringConst, ConstStringBytesAreReadOnly) {
  // Bytes reached through as_bytes and as_ptr are read-only even when the String itself is
  // mutable.
  static_assert(!BytesWrite<const String> && !BytesWrite<String>);
  static_assert(!PtrWrites<const String> && !PtrWrites<String>);
  static_assert(!VecWrites<const String> && VecWrites<String>);
  static_assert(!VecIterWrites<const String> && VecIterWrites<String>);

  String s = String::from("abc");
  s.as_mut_vec()[0] = u8('x');
  EXPECT_EQ(s, "xbc");
}

}  // namespace

// Formatting a string's own text into it: the padding and earlier pieces
// grow the string before the argument's bytes are copied (freed memory
// before the fix; ASan shows it), and the result is what formatting a copy
// gives.
TEST(StringSink, ArgumentsMayViewTheStringWrittenInto) {
  struct Case {
    const char* start;
    tarn::core::fmt::Result (*run)(tarn::String& s, tarn::Str view);
  } cases[] = {
      {"abc", [](tarn::String& s, tarn::Str v) { return tarn::write(s, "{:>3000}", v); }},
      {"abc", [](tarn::String& s, tarn::Str v) { return tarn::write(s, "{:-^70}", v); }},
      {"xyz", [](tarn::String& s, tarn::Str v) { return tarn::write(s, "{}{:?}{}", v, v, v); }},
      {"héllo wörld", [](tarn::String& s, tarn::Str v) { return tarn::write(s, "{}", v); }},
      {"q", [](tarn::String& s, tarn::Str v) { return tarn::write(s, "[{:?}] and {}", v, v); }},
  };
  for (const Case& c : cases) {
    tarn::String s = tarn::String::from(tarn::Str(c.start, std::strlen(c.start)));
    // With no spare capacity, the write has to grow the block while the view still refers to the
    // old one.
    s.shrink_to_fit();
    tarn::String model = s.clone();
    // The model is formatted from a separate string, so its argument never overlaps its target.
    tarn::String copy = s.clone();
    ASSERT_TRUE(c.run(s, s.as_str()).is_ok());
    ASSERT_TRUE(c.run(model, copy.as_str()).is_ok());
    EXPECT_EQ(std::string(s.as_str().data(), s.len()), std::string(model.as_str().data(), model.len()))
        << c.start;
    // A string that already had room grows as before.
    tarn::String roomy = tarn::String::from(tarn::Str(c.start, std::strlen(c.start)));
    // The longest result is 3 + 3000 bytes, so this room suffices and the block must stay where it
    // is.
    roomy.reserve(5000);
    const tarn::u8* block = roomy.as_ptr();
    ASSERT_TRUE(c.run(roomy, roomy.as_str()).is_ok());
    EXPECT_EQ(roomy.as_ptr(), block);
    EXPECT_EQ(std::string(roomy.as_str().data(), roomy.len()), std::string(model.as_str().data(), model.len()));
  }
}
