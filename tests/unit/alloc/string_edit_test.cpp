// Editing a String in place, against std::string doing the same; text that
// views the string itself; boundary panics naming the caller; replacing,
// repeating, joining; comparison and concatenation as C++ writes them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/panic.hpp"
#include "support/prelude.hpp"

namespace str = tarn::str;

namespace {

// Copies by length into a std::string, so results compare by content and a temporary argument may
// die afterwards. The String overload goes through this one.
std::string own(Str s) { return std::string(s.data(), s.len()); }
std::string own(const String& s) { return own(s.as_str()); }
String make(const std::string& s) { return String::from(Str(s.data(), s.size())); }
// A string whose buffer is full, so the next growth moves it.
String full(const std::string& s) {
  String out = make(s);
  out.shrink_to_fit();
  return out;
}

// The text is 13 bytes long and its characters start at 0, 1, 3, 4, 5, 6, 7 and 10. The offsets in
// the tests below depend on this layout, so changing the text means changing them too.
const std::string kText = "h\xC3\xA9llo \xE6\x97\xA5\xE6\x9C\xAC";  // é at 1..3, 日本 at 7..13

TEST(StringEdit, InsertAgreesWithStdString) {
  // All of these are character boundaries, from the start to the end of the text. Both string
  // types count in bytes, so one index serves both.
  const usize at[] = {0, 1, 3, 6, 7, 10, 13};
  // The inserted texts are 0, 1, 2 and 5 bytes long, so the tail is shifted by nothing, by one
  // byte and by more than one.
  const char* const what[] = {"", "x", "\xC3\xB6", "\xF0\x9F\x98\x80!"};
  for (usize i : at)
    for (const char* w : what) {
      std::string want = kText;
      want.insert(i, w);
      String s = full(kText);
      s.insert_str(i, Str::from_c(w));
      EXPECT_EQ(own(s), want) << i << " " << w;
    }
  for (usize i : at) {
    std::string want = kText;
    want.insert(i, "\xE2\x82\xAC");
    String s = full(kText);
    // One character is given here, but it takes three bytes in UTF-8, the same three that the
    // model inserts.
    s.insert(i, U'\u20AC');
    EXPECT_EQ(own(s), want);
  }
}

// The inserted text may be the string itself or a part of it, whether or
// not the buffer moves.
TEST(StringEdit, InsertAndAppendTheStringItself) {
  // Without spare room the insertion has to move the block. With it the bytes shift inside the
  // same block, so the source may be moved by the very operation that reads it.
  for (bool roomy : {false, true}) {
    for (usize i : {0u, 1u, 3u, 13u}) {
      String s = full(kText);
      if (roomy) s.reserve(100);
      std::string want = kText;
      want.insert(i, kText.substr(3, 4));
      // The source is "llo " at 3..7. For insertion at 0, 1 or 3, opening a four-byte gap shifts
      // it to 7..11; at 13 it stays where it was.
      s.insert_str(i, str::slice(s.as_str(), 3, 7));
      EXPECT_EQ(own(s), want) << i << " roomy " << roomy;
    }
    String s = full(kText);
    if (roomy) s.reserve(100);
    s.push_str(s.as_str());
    EXPECT_EQ(own(s), kText + kText);
    String r = full(kText);
    if (roomy) r.reserve(100);
    std::string want = kText;
    // std::string takes a position and a length, `replace_range` a begin and an end, so (1, 2) and
    // (1, 3) name the same bytes. The replaced character is itself part of the inserted text, so
    // it must be read before it is lost. The result has 13 - 2 + 13 = 24 bytes.
    want.replace(1, 2, kText);
    r.replace_range(1, 3, r.as_str());
    EXPECT_EQ(own(r), want);
  }
}

TEST(StringEdit, ReplaceRangeAgreesWithStdString) {
  // A half-open byte range and its replacement. Equal ends make it a plain insertion, and an empty
  // replacement a plain deletion; the table also has replacements shorter and longer than the
  // range.
  struct Case {
    usize begin, end;
    const char* with;
  };
  const Case cases[] = {{0, 0, "x"},  {0, 1, ""},           {1, 3, "e"},  {1, 3, "\xE2\x82\xAC\xE2\x82\xAC"},
                        {7, 13, "!"}, {0, 13, ""},          {13, 13, "z"}, {3, 7, "\xF0\x9F\x98\x80"}};
  for (const Case& c : cases) {
    std::string want = kText;
    want.replace(c.begin, c.end - c.begin, c.with);
    String s = full(kText);
    s.replace_range(c.begin, c.end, Str::from_c(c.with));
    EXPECT_EQ(own(s), want) << c.begin << ".." << c.end;
  }
}

TEST(StringEdit, RemovePopTruncateSplitOff) {
  String s = make(kText);
  // The argument is a byte offset, but a whole character goes: both bytes of the one at 1, leaving
  // 11.
  EXPECT_EQ(s.remove(1), U'\u00E9');
  EXPECT_EQ(own(s), "hllo \xE6\x97\xA5\xE6\x9C\xAC");
  EXPECT_EQ(s.remove(0), U'h');
  EXPECT_EQ(*s.pop(), U'\u672C');
  EXPECT_EQ(own(s), "llo \xE6\x97\xA5");
  // Bytes 0..3 stay in `s` and the rest moves to the new string. The cut falls just before the
  // space.
  String tail = s.split_off(3);
  EXPECT_EQ(own(s), "llo");
  EXPECT_EQ(own(tail), " \xE6\x97\xA5");
  tail.truncate(1);
  EXPECT_EQ(own(tail), " ");
  tail.truncate(99);  // past the end: nothing to do
  EXPECT_EQ(own(tail), " ");
  String e;
  EXPECT_TRUE(e.pop().is_none());
  // On an empty string offset 0 is also the end, which is a valid place to split and gives two
  // empty strings.
  EXPECT_EQ(own(e.split_off(0)), "");
}

TEST(StringEdit, RetainKeepsChosenCharacters) {
  struct Case {
    const char* in;
    const char* out;
  };
  // Vowels (ASCII and accented) go.
  const Case cases[] = {{"", ""},
                        {"aeiou", ""},
                        {"bcd", "bcd"},
                        {"h\xC3\xA9llo w\xC3\xB6rld", "hll wrld"},
                        {"日a\xE6\x9C\xAC", "\xE6\x97\xA5\xE6\x9C\xAC"}};
  auto consonant = [](Char c) {
    for (Char v : {U'a', U'e', U'i', U'o', U'u', U'\u00E9', U'\u00F6'})
      if (c == v) return false;
    return true;
  };
  for (const Case& c : cases) {
    String s = String::from(Str::from_c(c.in));
    s.retain(consonant);
    EXPECT_EQ(own(s), c.out);
  }
  // A panic in the predicate leaves valid text: what was kept, then the rest.
  String s = String::from("abécd");
  auto message = support::panic_message([&] {
    s.retain([](Char c) {
      // By this point 'a' has been dropped and two characters kept. The one that panics and the
      // 'd' never judged must both remain, which gives "bécd".
      if (c == U'c') tarn::core::panicking::panic("stop");
      return c != U'a';
    });
  });
  EXPECT_EQ(message, "stop");
  EXPECT_EQ(own(s), "bécd");
}

TEST(StringEdit, DrainTakesOutARange) {
  struct Case {
    usize begin, end;
    // Held as whole characters because the drain yields characters, while `begin` and `end` count
    // bytes.
    std::u32string taken;
  };
  const Case cases[] = {{0, 0, U""}, {0, 3, U"h\u00E9"}, {3, 7, U"llo "}, {7, 13, U"\u65E5\u672C"}, {0, 13, U"h\u00E9llo \u65E5\u672C"}};
  for (const Case& c : cases) {
    String s = make(kText);
    std::u32string got;
    // The drain is a temporary that lives until the loop ends, and `s` is looked at after that,
    // once the gap has been closed.
    for (Char ch : s.drain(c.begin, c.end)) got.push_back(ch);
    EXPECT_EQ(got, c.taken);
    std::string want = kText;
    want.erase(c.begin, c.end - c.begin);
    EXPECT_EQ(own(s), want);
    // Dropped unread, or read from the back, it still closes the gap.
    String t = make(kText);
    {
      auto d = t.drain(c.begin, c.end);
      // An empty range has no last character to unwrap, so there the drain is dropped unread. In
      // the other cases one character is taken from the back and the rest is left to the
      // destructor.
      if (!c.taken.empty()) {
        EXPECT_EQ(*d.next_back(), c.taken.back());
      }
    }
    EXPECT_EQ(own(t), want);
  }
}

TEST(StringEditDeath, BoundariesPanicAtTheCaller) {
  // 'é' is bytes 1..3: byte 2 is inside it.
  const std::string inside = "byte index 2 is not a char boundary; it is inside '\xC3\xA9' \\(bytes 1\\.\\.3\\)";
  // The report names the line of the call, here.
  auto at_line = [&](int line) {
    // The `.*` skips the remainder of the message up to the location. The file path is spelled
    // out, so moving or renaming this file means changing it here.
    return "panicked at '" + inside + ".*', tests/unit/alloc/string_edit_test\\.cpp:" + std::to_string(line) + ":";
  };
  // The call and `__LINE__` have to stay on one source line, or the expected number no longer
  // matches the reported one.
  EXPECT_PANIC_DEATH(make(kText).insert(2, U'x'), at_line(__LINE__));
  EXPECT_PANIC_DEATH(make(kText).insert_str(2, "x"), at_line(__LINE__));
  EXPECT_PANIC_DEATH(make(kText).remove(2), at_line(__LINE__));
  EXPECT_PANIC_DEATH(make(kText).truncate(2), at_line(__LINE__));
  EXPECT_PANIC_DEATH((void)make(kText).split_off(2), at_line(__LINE__));
  // The begin is a valid boundary and the end is not; in the drain below it is the other way
  // round. Both ends of a range are checked.
  EXPECT_PANIC_DEATH(make(kText).replace_range(0, 2, "x"), at_line(__LINE__));
  EXPECT_PANIC_DEATH(make(kText).drain(2, 3), at_line(__LINE__));
  EXPECT_PANIC_DEATH(make(kText).insert(14, U'x'), "byte index 14 is out of bounds of");
  EXPECT_PANIC_DEATH(make(kText).replace_range(3, 1, ""), "begin <= end \\(3 <= 1\\)");
  // Offset 13 is a valid boundary, so inserting there works, but no character starts at it and
  // there is nothing to remove.
  EXPECT_PANIC_DEATH(make(kText).remove(13), "cannot remove a char from the end of a string");
}

TEST(StrBuild, ReplaceAgreesWithAStdStringLoop) {
  // `n` limits the number of replacements, and the largest size_t stands for no limit. `last`
  // marks the end of the input already copied, so whatever follows the final replacement is added
  // unchanged.
  auto model = [](std::string h, const std::string& from, const std::string& to, size_t n) {
    std::string out;
    size_t last = 0, k = 0;
    if (from.empty()) {  // between every two characters and at both ends
      for (size_t i = 0; i <= h.size() && k < n; ++i) {
        // Bytes of the form 10xxxxxx continue a character, so nothing may be inserted before them.
        // For "aaaa" with "--" and a limit of 2, the loop gives "--a--" and the rest follows:
        // "--a--aaa".
        if (i < h.size() && (static_cast<unsigned char>(h[i]) & 0xC0) == 0x80) continue;
        out += h.substr(last, i - last) + to;
        last = i;
        ++k;
      }
      return out + h.substr(last);
    }
    // The search resumes behind the previous match, so matches do not overlap: "aa" is found twice
    // in "aaaa", not three times.
    for (size_t at = h.find(from); at != std::string::npos && k < n; at = h.find(from, last), ++k) {
      out += h.substr(last, at - last) + to;
      last = at + from.size();
    }
    return out + h.substr(last);
  };
  for (const char* h : {"", "a,b,,c", "aaaa", "h\xC3\xA9llo", "\xE6\x97\xA5\xE6\x9C\xAC\xE6\x97\xA5"})
    for (const char* from : {",", "", "aa", "\xE6\x97\xA5", "\xC3\xA9"})
      for (const char* to : {"", "--", "\xC3\xB6"}) {
        Str hs = Str::from_c(h), fs = Str::from_c(from), ts = Str::from_c(to);
        std::string all = model(h, from, to, size_t(-1));
        String owned = String::from(hs);
        EXPECT_EQ(own(str::replace(hs, fs, ts)), all) << h << " " << from;
        EXPECT_EQ(own(hs.replace(fs, ts)), all) << h << " " << from;
        EXPECT_EQ(own(owned.replace(std::string(from), std::string(to))), all) << h << " " << from;
        for (usize n : {0u, 1u, 2u}) {
          std::string some = model(h, from, to, n);
          EXPECT_EQ(own(str::replacen(hs, fs, ts, n)), some) << h << " " << from << " " << n;
          EXPECT_EQ(own(hs.replacen(fs, ts, n)), some) << h << " " << from << " " << n;
          EXPECT_EQ(own(owned.replacen(String::from(fs), ts, n)), some)
              << h << " " << from << " " << n;
        }
      }
  // The other pattern kinds.
  static const Char set[] = {U'a', U'\u00E9'};
  EXPECT_EQ(own(str::replace("h\xC3\xA9llo", set, "_")), "h_llo");
  // A predicate matches one character at a time, so the two adjacent digits give two marks instead
  // of one.
  EXPECT_EQ(own(str::replace("a1b22", [](Char c) { return c >= '0' && c <= '9'; }, "#")), "a#b##");
  EXPECT_EQ(own(str::replacen("x.y.z", U'.', "::", 1)), "x::y.z");
  EXPECT_EQ(own(Str("h\xC3\xA9llo").replace(set, "_")), "h_llo");
  EXPECT_EQ(own(String("a1b22").replace([](Char c) { return c >= '0' && c <= '9'; }, "#")),
            "a#b##");
  EXPECT_EQ(own(Str("x.y.z").replacen('.', std::string("::"), 1)), "x::y.z");
  EXPECT_EQ(own(Str("x.y.z").replace(".", "")), "xyz");
}

TEST(StrBuild, RepeatJoinConcat) {
  EXPECT_EQ(own(str::repeat("ab", 3)), "ababab");
  EXPECT_EQ(own(str::repeat("\xC3\xA9", 2)), "\xC3\xA9\xC3\xA9");
  EXPECT_EQ(own(str::repeat("ab", 0)), "");
  EXPECT_EQ(own(str::repeat("", 5)), "");
  EXPECT_EQ(own(Str("\xC3\xA9-").repeat(3)), "\xC3\xA9-\xC3\xA9-\xC3\xA9-");
  EXPECT_EQ(own(String("ab").repeat(0)), "");
  // The count times two bytes is one more than the largest usize and would wrap to 0. The
  // multiplication has to be checked, or a tiny buffer would be requested for a huge result.
  EXPECT_EQ(support::panic_message([] { return Str("ab").repeat(usize(-1) / 2 + 1).len(); }),
            "capacity overflow");

  Vec<String> owned;
  for (const char* p : {"a", "\xC3\xB6", "", "c"}) owned.push(String::from(Str::from_c(p)));
  // The empty third element still gets its separators, hence the two commas in a row.
  EXPECT_EQ(own(str::join(owned, ", ")), "a, \xC3\xB6, , c");
  EXPECT_EQ(own(str::concat(owned)), "aöc");
  const Str views[] = {"x", "y"};
  EXPECT_EQ(own(str::join(Slice<const Str>(views, 2), "/")), "x/y");
  EXPECT_EQ(own(str::join(Slice<const Str>(), "/")), "");
  Str mid = "m";
  EXPECT_EQ(own(str::join({"a", mid, owned[1].as_str()}, "-")), "a-m-ö");
  EXPECT_EQ(own(str::concat({"a", mid})), "am");
  std::vector<std::string> cxx = {"1", "2", "3"};
  EXPECT_EQ(own(str::join(cxx, "+")), "1+2+3");
  // Any iterator of texts, e.g. a split: a round trip.
  EXPECT_EQ(own(str::join(str::split("a::b::", "::"), "::")), "a::b::");
  // Runs of spaces and spaces at the ends yield no empty pieces here, so the result has single
  // separators. The split above does yield an empty piece after its last separator, which is what
  // restores the trailing one.
  EXPECT_EQ(own(str::join(str::split_whitespace("  lots   of  space "), " ")), "lots of space");
}

TEST(StringEdit, AsciiCaseInPlace) {
  String s = String::from("Grüße, J\xC3\x9Crgen!");
  s.make_ascii_uppercase();
  // The accented letters keep their case in both directions, so the byte length cannot change and
  // the edit fits in place.
  EXPECT_EQ(own(s), "GRüßE, J\xC3\x9CRGEN!");
  s.make_ascii_lowercase();
  EXPECT_EQ(own(s), "grüße, j\xC3\x9Crgen!");
}

TEST(StringOps, ConcatenationOperators) {
  String a = "ab";
  Str b = "c\xC3\xA9";
  EXPECT_EQ(own(a + b), "abc\xC3\xA9");
  EXPECT_EQ(own(a + "!"), "ab!");
  EXPECT_EQ(own("<" + a), "<ab");
  EXPECT_EQ(own(b + a), "céab");
  EXPECT_EQ(own(a + a), "abab");
  EXPECT_EQ(own(a + U'\u00F6'), "ab\xC3\xB6");
  EXPECT_EQ(own(a), "ab");  // untouched by all of that
  // A temporary on the left lends its buffer.
  String t = String::with_capacity(64);
  t += "x";
  const u8* buf = t.as_ptr();
  // The cast makes `t` a temporary for overload resolution, and each sum is again a temporary that
  // hands its buffer to the next. The pointer was taken beforehand and is merely compared.
  String u = static_cast<String&&>(t) + "y" + b + a + U'z';
  EXPECT_EQ(u.as_ptr(), buf);
  EXPECT_EQ(own(u), "xycéabz");
}

TEST(StringOps, ComparisonsInByteOrder) {
  // Bytes compare as unsigned values: "Z" sorts before "a", and the non-ASCII texts after "b". A
  // comparison of signed chars would put those first.
  const char* const texts[] = {"", "a", "ab", "b", "\xC3\xA9", "\xE6\x97\xA5", "Z"};
  for (const char* x : texts)
    for (const char* y : texts) {
      std::string sx = x, sy = y;
      String a = String::from(Str::from_c(x)), b = String::from(Str::from_c(y));
      EXPECT_EQ(a <=> b, sx <=> sy) << x << " / " << y;
      EXPECT_EQ(a < b.as_str(), sx < sy);
      EXPECT_EQ(a.as_str() <= b, sx <= sy);
      // The lines around this one mix String with Str and with std::string, on either side, so
      // each pairing must agree with the order of the plain strings.
      EXPECT_EQ(a > sy, sx > sy);
      EXPECT_EQ(sx >= b, sx >= sy);
      EXPECT_EQ(a == sy, sx == sy);
    }
  String s = "abc";
  EXPECT_TRUE(s < "abd");
  EXPECT_TRUE("abb" < s);
  EXPECT_TRUE(s == "abc");
  EXPECT_TRUE(s != "ab");
  EXPECT_TRUE(s >= std::string_view("abc"));
}

}  // namespace
