// Platform strings: byte-exact storage, UTF-8 only on request, lossy views.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/prelude.hpp"

using tarn::std::ffi::OsStr;
using tarn::std::ffi::OsString;
using tarn::std::sys_common::wtf8::CodePoint;
using tarn::std::sys_common::wtf8::Wtf8Buf;

namespace {

OsString os(std::vector<u8> b) { return OsString::from_vec(Vec<u8>::from_slice(Bytes(b.data(), b.size()))); }
std::string str(Str s) { return std::string(s.data(), s.len()); }

TEST(OsString, IntoStringReturnsTheBytesOnFailure) {
  auto good = os({'h', 'i'}).into_string();
  ASSERT_TRUE(good.is_ok());
  EXPECT_TRUE(good.value() == Str("hi"));
  // 0xC3 opens a two-byte sequence that never gets its second byte, so this is not UTF-8. The
  // error is the original string itself.
  auto bad = os({'a', 0xC3}).into_string();
  ASSERT_TRUE(bad.is_err());
  EXPECT_TRUE(bad.error() == os({'a', 0xC3}));
}

TEST(OsString, FromTextAndComparesWithText) {
  OsString lit = OsString::from("x'y");
  EXPECT_TRUE(lit == Str("x'y"));
  // Comparison must work with the text on either side, as a Str and as a literal.
  EXPECT_TRUE(Str("x'y") == lit);
  EXPECT_TRUE(lit == "x'y");
  EXPECT_TRUE("x'y" == lit);
  EXPECT_FALSE(lit == "x'");
  EXPECT_TRUE(OsString::from(String::from(Str("s"))) == "s");
  EXPECT_TRUE(OsString::from(Str("t")) == "t");
}

TEST(OsStr, LossyConversion) {
  struct Case {
    std::vector<u8> in;
    const char* out;
    bool borrowed;
  } cases[] = {
      {{}, "", true},
      {{'a', 'b'}, "ab", true},
      {{'f', 'o', 0x80, '"'}, "fo\xEF\xBF\xBD\"", false},
      {{0xE2, 0x82}, "\xEF\xBF\xBD", false},            // truncated sequence at the end
      {{0xED, 0xA0, 0x80}, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD", false},  // surrogate
      {{0xF0, 0x9F, 0x98, 0x80}, "\xF0\x9F\x98\x80", true},
  };
  for (const Case& c : cases) {
    OsString s = os(c.in);
    // The lossy form borrows exactly when the bytes are valid UTF-8, so one column also predicts
    // `to_str`. The cut-off {0xE2, 0x82} becomes one U+FFFD, but the surrogate's three bytes
    // become three, because 0xA0 may not follow 0xED.
    auto l = s.as_os_str().to_string_lossy();
    EXPECT_EQ(str(l.as_str()), c.out);
    EXPECT_EQ(l.is_borrowed(), c.borrowed);
    EXPECT_EQ(s.as_os_str().to_str().is_some(), c.borrowed);
  }
}


}  // namespace

namespace {

TEST(OsString, GrowthAndAsciiCase) {
  OsString s;
  EXPECT_EQ(s.capacity(), 0u);
  s.push(Str("Ab"));
  s.push(OsStr::from_str("Ç9"));
  EXPECT_TRUE(s == Str("AbÇ9"));
  EXPECT_FALSE(s.as_os_str().is_ascii());
  // Only ASCII letters change case; the two bytes of "Ç" stay as they are in both directions.
  EXPECT_TRUE(s.as_os_str().to_ascii_lowercase() == Str("abÇ9"));
  EXPECT_TRUE(s.as_os_str().to_ascii_uppercase() == Str("ABÇ9"));
  s.reserve(100);
  // `reserve` counts from the current length: 5 bytes are stored, so at least 105 must fit.
  EXPECT_GE(s.capacity(), s.len() + 100);
  s.shrink_to_fit();
  EXPECT_EQ(s.capacity(), s.len());
  s.clear();
  s.shrink_to_fit();
  EXPECT_EQ(s.capacity(), 0u);

  OsString grown = OsString::with_capacity(64);
  grown.push(Str("xyz"));
  // Boxing gives up the spare room: of 64 reserved bytes, the 3 in use remain.
  tarn::Box<OsStr> boxed = grown.into_boxed_os_str();
  EXPECT_EQ(boxed.len(), 3u);
  EXPECT_TRUE(*boxed == Str("xyz"));
  OsString boxed_back = boxed.into_os_string();
  EXPECT_TRUE(boxed_back == Str("xyz"));
  EXPECT_EQ(boxed_back.capacity(), 3u);  // the box's block, taken as it is
  EXPECT_EQ(tarn::Box<OsStr>().len(), 0u);
  EXPECT_TRUE(tarn::Box<OsStr>::from(OsStr::from_str("c")).into_os_string() == "c");
  OsString target = OsString::from(Str("old contents"));
  // `clone_into` replaces the old contents of the target and does not append to them.
  OsStr::from_str("new").clone_into(target);
  EXPECT_TRUE(target == Str("new"));
  EXPECT_TRUE(OsStr::from_str("a") < OsStr::from_str("ab"));
}

TEST(OsStr, DisplayPadsWhollyValidBytesOnly) {
  struct Case {
    std::vector<u8> in;
    const char* out;
  } cases[] = {
      {{'a', 'b'}, "[   ab]"},
      {{}, "[     ]"},
      {{'a', 0xFF}, "[a\xEF\xBF\xBD]"},  // lossy: no padding
  };
  for (const Case& c : cases) {
    OsString s = os(c.in);
    EXPECT_EQ(str(tarn::format("[{:>5}]", s.as_os_str()).as_str()), c.out);
    EXPECT_EQ(str(tarn::format("[{:>5}]", s).as_str()), c.out);
  }
  // Six columns less two letters leave four fill characters, two on each side.
  EXPECT_EQ(str(tarn::format("[{:*^6}]", OsStr::from_str("ab")).as_str()), "[**ab**]");
}

TEST(OsStr, AsciiCaseInPlaceThroughAMutableView) {
  struct Case {
    const char* in;
    bool upper;
    const char* out;
  } cases[] = {
      {"MiXeD 9 \xC3\x87", false, "mixed 9 \xC3\x87"},
      {"MiXeD 9 \xC3\xA7", true, "MIXED 9 \xC3\xA7"},
      {"", true, ""},
  };
  for (const Case& c : cases) {
    OsString s = OsString::from(Str::from_c(c.in));
    // The address is compared after the change to show that the bytes were altered in place.
    const u8* before = s.as_bytes().ptr;
    tarn::std::ffi::OsStrMut view = s.as_mut_os_str();
    if (c.upper)
      view.make_ascii_uppercase();
    else
      view.make_ascii_lowercase();
    EXPECT_TRUE(s == Str::from_c(c.out)) << c.in;
    EXPECT_EQ(s.as_bytes().ptr, before);
  }
  u8 raw[] = {'A', 0x80, 'z'};
  // The view also accepts bytes that are not UTF-8: 0x80 is no ASCII letter, so it is kept.
  tarn::std::ffi::OsStrMut::from_bytes_mut(Slice<u8>(raw, 3)).make_ascii_lowercase();
  EXPECT_EQ(raw[0], 'a');
  EXPECT_EQ(raw[1], 0x80);
  EXPECT_EQ(raw[2], 'z');
}

TEST(Wtf8, SurrogatesEncodeAndDisplayLossy) {
  Wtf8Buf w = Wtf8Buf::from_str("a");
  // 0xD800 is a lone surrogate. It gets the three-byte pattern ED A0 80, which UTF-8 forbids, so
  // `as_str` gives none below.
  w.push_code_point_unchecked(CodePoint{0xD800});
  w.push_code_point_unchecked(CodePoint{0x1F600});
  Bytes b = w.as_slice().as_bytes();
  std::vector<u8> got(b.begin(), b.end());
  EXPECT_EQ(got, (std::vector<u8>{'a', 0xED, 0xA0, 0x80, 0xF0, 0x9F, 0x98, 0x80}));
  EXPECT_TRUE(w.as_slice().as_str().is_none());
  // The argument is a byte offset: the surrogate starts after the one-byte "a".
  EXPECT_EQ(w.as_slice().surrogate_at(1), 0xD800);
  // The surrogate is replaced as a unit, giving one U+FFFD where the OsStr conversion above gives
  // three for the same bytes.
  EXPECT_TRUE(w.as_slice().to_string_lossy() == Str("a\xEF\xBF\xBD\xF0\x9F\x98\x80"));
  EXPECT_TRUE(Wtf8Buf::from_str("plain").as_slice().as_str().is_some());
}

}  // namespace

namespace {

// OS strings and paths hand out only read-only views of their bytes.
template <class S>
concept BytesWrite = requires(S& s) { s.as_bytes()[0] = u8('x'); };
// Checks writing through the iterator separately, since a view could guard indexing and still hand
// out writable iterators.
template <class S>
concept IterWrites = requires(S& s) { *s.as_bytes().begin() = u8('x'); };

TEST(OsStringConst, BytesAreReadOnly) {
  using tarn::std::path::PathBuf;
  static_assert(!BytesWrite<const OsString> && !IterWrites<const OsString>);
  static_assert(!BytesWrite<const PathBuf> && !IterWrites<const PathBuf>);
  static_assert(!BytesWrite<const OsStr>);
  // The same forms compile where the view is writable.
  struct Writable {
    tarn::Slice<u8> as_bytes() const { return {}; }
  };
  // Shows that both concepts can be met, so the negative results above come from constness and not
  // from an expression that never compiles.
  static_assert(BytesWrite<Writable> && IterWrites<Writable>);

  OsString o = os({'a', 'b'});
  const OsString& co = o;
  std::string seen;
  for (const u8& b : co.as_bytes()) seen += char(b);
  EXPECT_EQ(seen, "ab");
}

}  // namespace
