// C strings: construction rules, the errors that return the caller's bytes,
// indexing and comparison.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/panic.hpp"
#include "support/prelude.hpp"

using tarn::std::ffi::CStr;
using tarn::std::ffi::CString;
using Kind = tarn::std::ffi::FromBytesWithNulErrorKind;

namespace {

Vec<u8> vec_of(std::vector<u8> b) { return Vec<u8>::from_slice(Bytes(b.data(), b.size())); }
std::vector<u8> bytes_of(Bytes b) { return std::vector<u8>(b.begin(), b.end()); }
std::string str(const String& s) { return std::string(s.as_str().data(), s.len()); }

TEST(CString, NewAppendsOneNulAndRejectsInteriorNul) {
  struct Case {
    std::vector<u8> in;
    bool ok;
    usize pos;
  } cases[] = {
      {{}, true, 0},
      {{'a', 'b'}, true, 0},
      {{'a', 0, 'b'}, false, 1},
      {{0}, false, 0},
      {{'x', 'y', 0}, false, 2},
  };
  for (const Case& c : cases) {
    // `new_` appends the terminator itself, so a NUL anywhere in the input is an error, even at
    // the end: {'x', 'y', 0} fails at position 2.
    auto r = CString::new_(vec_of(c.in));
    ASSERT_EQ(r.is_ok(), c.ok);
    if (c.ok) {
      std::vector<u8> want = c.in;
      want.push_back(0);
      EXPECT_EQ(bytes_of(r.value().as_bytes_with_nul()), want);
      EXPECT_EQ(r.value().len_with_nul(), c.in.size() + 1);
    } else {
      EXPECT_EQ(r.error().nul_position(), c.pos);
      // The error gives the input back unchanged, so a caller loses nothing by a failed
      // conversion.
      EXPECT_EQ(bytes_of(r.error().into_vec().as_slice()), c.in);
    }
  }
}

TEST(CString, NewFromEveryByteSource) {
  EXPECT_STREQ(CString::new_("lit").unwrap().as_ptr(), "lit");
  EXPECT_STREQ(CString::new_(Str("str")).unwrap().as_ptr(), "str");
  EXPECT_STREQ(CString::new_(String::from("own")).unwrap().as_ptr(), "own");
  // This array has no terminator; its length comes from the view alone.
  const u8 raw[] = {'b', 'y'};
  EXPECT_STREQ(CString::new_(Bytes(raw, 2)).unwrap().as_ptr(), "by");
  CString dflt;
  EXPECT_EQ(dflt.len_with_nul(), 1u);
  EXPECT_STREQ(dflt.as_ptr(), "");
}

TEST(CString, FromVecWithNul) {
  struct Case {
    std::vector<u8> in;
    bool ok;
    Kind kind;
  } cases[] = {
      {{0}, true, {}},
      {{'a', 0}, true, {}},
      {{'a', 'b'}, false, Kind::not_nul_terminated()},
      {{}, false, Kind::not_nul_terminated()},
      {{'a', 0, 'b', 0}, false, Kind::interior_nul(1)},
  };
  for (const Case& c : cases) {
    // Here the terminator must already be the last byte, the reverse of `new_`. {'a', 'b'} and the
    // empty vector lack it, and {'a', 0, 'b', 0} has an earlier one at index 1.
    auto r = CString::from_vec_with_nul(vec_of(c.in));
    ASSERT_EQ(r.is_ok(), c.ok);
    if (c.ok) {
      // The bytes come out as they went in: no second NUL is added.
      EXPECT_EQ(bytes_of(r.value().as_bytes_with_nul()), c.in);
    } else {
      EXPECT_TRUE(r.error().error_kind == c.kind);
      EXPECT_EQ(bytes_of(r.error().into_bytes().as_slice()), c.in);
    }
  }
}

TEST(CStr, FromBytesWithNul) {
  struct Case {
    std::vector<u8> in;
    bool ok;
    Kind kind;
    const char* description;
  } cases[] = {
      {{0}, true, {}, ""},
      {{'h', 'i', 0}, true, {}, ""},
      {{'a', 'b'}, false, Kind::not_nul_terminated(), "data provided is not nul terminated"},
      {{}, false, Kind::not_nul_terminated(), "data provided is not nul terminated"},
      {{'a', 0, 'b', 0}, false, Kind::interior_nul(1),
       "data provided contains an interior nul byte"},
      {{0, 0}, false, Kind::interior_nul(0), "data provided contains an interior nul byte"},
  };
  for (const Case& c : cases) {
    auto r = CStr::from_bytes_with_nul(Bytes(c.in.data(), c.in.size()));
    ASSERT_EQ(r.is_ok(), c.ok);
    if (c.ok) {
      // A successful row holds at least the NUL, so the subtraction cannot wrap.
      EXPECT_EQ(r.value().to_bytes().len(), c.in.size() - 1);
      // The same address shows that the CStr is a view of the caller's bytes, not a copy, so they
      // must outlive it.
      EXPECT_EQ(r.value().to_bytes_with_nul().ptr, c.in.data());
    } else {
      EXPECT_TRUE(r.error().kind == c.kind);
      EXPECT_EQ(std::string(r.error().description().data(), r.error().description().len()),
                c.description);
    }
  }
}

TEST(CString, IntoStringKeepsTheCStringOnBadUtf8) {
  auto ok = CString::new_("héllo").unwrap().into_string();
  ASSERT_TRUE(ok.is_ok());
  EXPECT_TRUE(ok.value() == Str("héllo"));

  auto bad = CString::new_(vec_of({'a', 0x80, 'b'})).unwrap().into_string();
  ASSERT_TRUE(bad.is_err());
  // 0x80 is a continuation byte with no lead byte before it, so only the "a" is valid and the
  // count is 1.
  EXPECT_EQ(bad.error().utf8_error().valid_up_to(), 1u);
  // The error still owns the whole C string, including the bad byte and the terminator.
  CString back = bad.error().into_cstring();
  EXPECT_EQ(bytes_of(back.as_bytes_with_nul()), (std::vector<u8>{'a', 0x80, 'b', 0}));
}

TEST(CString, RawRoundTripAndByteViews) {
  // `into_raw` gives the array to the caller, and `from_raw` must take it back for it to be freed.
  char* raw = CString::new_("round").unwrap().into_raw();
  EXPECT_STREQ(raw, "round");
  CString back = CString::from_raw(raw);
  EXPECT_EQ(back.len_with_nul(), 6u);
  // `into_bytes` takes the array away from its CString, so it works on a clone and leaves `back`
  // whole for the next conversion.
  Vec<u8> no_nul = back.clone().into_bytes();
  EXPECT_EQ(no_nul.len(), 5u);
  Vec<u8> with_nul = back.into_bytes_with_nul();
  EXPECT_EQ(with_nul.len(), 6u);
  EXPECT_EQ(with_nul[5], 0);
}

TEST(CStr, IndexFrom) {
  CString s = CString::new_("ab").unwrap();
  // A suffix ends at the same NUL, so it is a C string without copying. It points into `s`, which
  // must stay alive.
  CStr tail = s.as_c_str().index_from(1);
  EXPECT_STREQ(tail.as_ptr(), "b");
  CStr empty = s.as_c_str().index_from(2);
  EXPECT_EQ(empty.to_bytes().len(), 0u);
  // The bound counts the NUL: "ab" has length 3. Index 2 still leaves the terminator, while index
  // 3 would leave nothing to end the string.
  EXPECT_PANIC_DEATH(s.as_c_str().index_from(3), "index out of bounds: the len is 3 but the index is 3");
}

TEST(CStr, ComparisonIgnoresTheNul) {
  CString a = CString::new_("ab").unwrap(), b = CString::new_("abc").unwrap(),
          c = CString::new_("ab").unwrap();
  EXPECT_TRUE(a.as_c_str() == c.as_c_str());
  EXPECT_FALSE(a.as_c_str() == b.as_c_str());
  // A prefix sorts before the longer string, and "b" sorts after "abc" because the first byte
  // decides.
  EXPECT_TRUE(a.as_c_str() < b.as_c_str());
  EXPECT_TRUE(CString::new_("b").unwrap().as_c_str() > b.as_c_str());
  EXPECT_TRUE(CStr() == CString().as_c_str());
  EXPECT_STREQ(CStr::from_ptr("zz").to_owned().as_ptr(), "zz");
}

TEST(CStr, LossyAndStrictText) {
  CString bad = CString::new_(vec_of({'o', 0xFF, 'k'})).unwrap();
  EXPECT_TRUE(bad.as_c_str().to_str().is_err());
  auto lossy = bad.as_c_str().to_string_lossy();
  // 0xFF occurs nowhere in UTF-8, so the text has to be rebuilt with U+FFFD in its place and is
  // owned. Valid bytes are lent as they are.
  EXPECT_FALSE(lossy.is_borrowed());
  EXPECT_TRUE(lossy == Str("o\xEF\xBF\xBDk"));
  CString good = CString::new_("ok").unwrap();
  EXPECT_TRUE(good.as_c_str().to_string_lossy().is_borrowed());
}

// A char array is not text of its whole size: it must be turned into a view
// of the bytes meant, or it does not compile.
template <class A>
concept CStringFrom = requires(A&& a) { CString::new_(static_cast<A&&>(a)); };
// Taken whole, a 16-byte buffer would bring its unused bytes along, and a NUL among them is an
// interior NUL to `new_`.
static_assert(!CStringFrom<char (&)[16]>);
static_assert(CStringFrom<Str> && CStringFrom<Bytes> && CStringFrom<String>);

TEST(CString, CharBufferConvertsAsTheViewItIsGiven) {
  char buf[16] = "abc";
  // `from_c` stops at the first NUL, so 3 of the 16 bytes are taken and the length with the
  // terminator is 4.
  CString s = CString::new_(Str::from_c(buf)).unwrap();
  EXPECT_EQ(s.len_with_nul(), 4u);
  EXPECT_STREQ(s.as_ptr(), "abc");
  CString two = CString::new_(Bytes(reinterpret_cast<const u8*>(buf), 2)).unwrap();
  EXPECT_STREQ(two.as_ptr(), "ab");
}

TEST(BoxedCStr, DefaultCopyAndBackToCString) {
  Box<CStr> empty;
  EXPECT_EQ(empty.as_c_str().to_bytes_with_nul().len(), 1u);
  EXPECT_EQ(empty.as_c_str().to_bytes_with_nul()[0], 0);

  CString owner = CString::new_("copy me").unwrap();
  Box<CStr> copy = Box<CStr>::from(owner.as_c_str());
  EXPECT_NE(copy.as_c_str().as_ptr(), owner.as_ptr());  // its own array
  EXPECT_TRUE(copy.as_c_str() == owner.as_c_str());
  EXPECT_EQ(str(tarn::format("{:?}", copy)), "\"copy me\"");

  // No copy either way between a CString and its boxed form.
  CString s = CString::new_("round").unwrap();
  // The address is kept only for comparison: one array passes from `s` to `boxed` to `back`, and
  // the pointer must be the same at each stop.
  const char* p = s.as_ptr();
  Box<CStr> boxed = s.into_boxed_c_str();
  EXPECT_EQ(boxed.as_c_str().as_ptr(), p);
  CString back = static_cast<Box<CStr>&&>(boxed).into_c_string();
  EXPECT_EQ(back.as_ptr(), p);
  EXPECT_STREQ(back.as_ptr(), "round");
}

}  // namespace

namespace {

// These concepts hold when the assignment compiles, so their negation states that a view is
// read-only.
template <class S>
concept BytesWrite = requires(S& s) { s.as_bytes()[0] = u8('x'); };
template <class S>
concept NulBytesWrite = requires(S& s) { s.as_bytes_with_nul()[0] = u8('x'); };
template <class S>
concept PtrWrites = requires(S& s) { *s.as_ptr() = 'x'; };

TEST(CStringConst, BytesAreReadOnly) {
  static_assert(!BytesWrite<const CString> && !NulBytesWrite<const CString> && !PtrWrites<const CString>);
  static_assert(!PtrWrites<const CStr>);
  // A type with writable views shows that the concepts can hold. Without it, an expression that
  // never compiles would satisfy the negative assertions too.
  struct Writable {
    tarn::Slice<u8> as_bytes() const { return {}; }
    char* as_ptr() const { return nullptr; }
  };
  static_assert(BytesWrite<Writable> && PtrWrites<Writable>);

  const CString c = CString::new_(Str("ab")).unwrap();
  EXPECT_EQ(c.as_bytes_with_nul().len(), 3u);
}

}  // namespace

namespace {

// Every way a CString gives its array away leaves the empty C string behind.
TEST(CString, EmptiedValuesAreTheEmptyCString) {
  // Each row empties the string in its own way, and the loop then puts the same checks to what is
  // left.
  struct Case {
    const char* how;
    void (*empty)(CString&);
  } cases[] = {
      {"moved from", [](CString& s) { CString taken(static_cast<CString&&>(s)); }},
      {"moved from by assignment",
       [](CString& s) {
         CString other = CString::new_("other").unwrap();
         other = static_cast<CString&&>(s);
       }},
      {"into_raw", [](CString& s) { CString back = CString::from_raw(s.into_raw()); }},
      {"into_bytes_with_nul", [](CString& s) { EXPECT_EQ(s.into_bytes_with_nul().len(), 6u); }},
      {"into_bytes", [](CString& s) { EXPECT_EQ(s.into_bytes().len(), 5u); }},
      {"into_boxed_c_str", [](CString& s) { Box<CStr> b = s.into_boxed_c_str(); }},
      {"into_string", [](CString& s) { EXPECT_EQ(str(s.into_string().unwrap()), "full!"); }},
  };
  for (const Case& c : cases) {
    // The text has 5 bytes, hence the 5 and 6 expected by the rows that take the bytes without and
    // with the NUL.
    CString s = CString::new_("full!").unwrap();
    c.empty(s);
    EXPECT_TRUE(s.as_bytes().is_empty()) << c.how;
    EXPECT_EQ(bytes_of(s.as_bytes_with_nul()), std::vector<u8>{0}) << c.how;
    EXPECT_EQ(s.len_with_nul(), 1u) << c.how;
    // The pointer must remain fit to pass to C code after the array is gone: not null, and
    // pointing at a NUL.
    ASSERT_NE(s.as_ptr(), nullptr) << c.how;
    EXPECT_STREQ(s.as_ptr(), "") << c.how;
    EXPECT_TRUE(s.as_c_str().to_bytes().is_empty()) << c.how;
    EXPECT_EQ(str(tarn::format("{:?}", s)), "\"\"") << c.how;
    EXPECT_TRUE(s == CString()) << c.how;
    EXPECT_TRUE(s.clone() == CString()) << c.how;
  }
}

// An emptied value can be emptied again, each way giving the empty C string
// in storage of its own (ASan sees a bad free or a leak).
TEST(CString, EmptiedValuesGiveAwayTheEmptyCString) {
  CString a = CString::new_("x").unwrap();
  CString taken(static_cast<CString&&>(a));
  // `a` gave its array away in the move, so this must produce an array that `from_raw` can own and
  // free.
  char* raw = a.into_raw();
  EXPECT_STREQ(raw, "");
  CString back = CString::from_raw(raw);
  EXPECT_EQ(back.len_with_nul(), 1u);

  CString b(static_cast<CString&&>(back));
  // `back` was moved from just above, and each of the four conversions in a row starts from the
  // value the previous one emptied.
  EXPECT_EQ(bytes_of(back.into_bytes_with_nul().as_slice()), std::vector<u8>{0});
  EXPECT_TRUE(back.into_bytes().is_empty());
  EXPECT_EQ(str(back.into_string().unwrap()), "");
  Box<CStr> boxed = back.into_boxed_c_str();
  EXPECT_EQ(bytes_of(boxed.as_c_str().to_bytes_with_nul()), std::vector<u8>{0});

  // A boxed CStr moved from is the empty C string too.
  Box<CStr> moved(static_cast<Box<CStr>&&>(boxed));
  // Reading `boxed` after the move is intended: what stays behind must be a valid empty C string,
  // which is then converted once more.
  EXPECT_EQ(bytes_of(boxed.as_c_str().to_bytes_with_nul()), std::vector<u8>{0});
  EXPECT_STREQ(boxed.as_c_str().as_ptr(), "");
  CString from_box = static_cast<Box<CStr>&&>(boxed).into_c_string();
  EXPECT_TRUE(from_box.as_bytes().is_empty());
}

}  // namespace
