// Per-character case mapping: the tables against the generated case pairs on
// every code point, and the iterator protocol of CaseMappingIter.
#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/prelude.hpp"

namespace {

namespace ud = tarn::core::unicode::unicode_data;
using tarn::core::char_::CaseMappingIter;
using Mapped = std::array<uint32_t, 3>;

// "<key> <result>..." in hexadecimal per line, '#' comments.
std::map<uint32_t, Mapped> load_pairs(const char* file) {
  std::ifstream in(std::string(TARN_UNICODE_DATA "/") + file);
  // ASSERT_TRUE needs a void function, so a missing file only records a failure here and an empty
  // map is returned; the size check in the caller is what stops the test.
  EXPECT_TRUE(in.good()) << "cannot open " << file;
  std::map<uint32_t, Mapped> out;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    std::string item;
    words >> item;
    uint32_t key = std::stoul(item, nullptr, 16);
    // Slots without a word stay 0, the same padding ThreeChars uses, which lets the two be
    // compared whole. The line "130 69 307" gives key 0x130 and {0x69, 0x307, 0}.
    Mapped m{0, 0, 0};
    for (size_t k = 0; k < 3 && words >> item; ++k) m[k] = std::stoul(item, nullptr, 16);
    out[key] = m;
  }
  return out;
}

Mapped as_array(ud::ThreeChars t) {
  return {static_cast<uint32_t>(t.chars[0]), static_cast<uint32_t>(t.chars[1]),
          static_cast<uint32_t>(t.chars[2])};
}

// Takes the iterator by value, so the caller's own copy keeps its position. The end is told by the
// empty Option and not by a 0, so a NUL character comes out as an ordinary item.
std::vector<uint32_t> drain(CaseMappingIter it) {
  std::vector<uint32_t> out;
  for (Option<Char> c = it.next(); c.is_some(); c = it.next()) out.push_back(c.unwrap());
  return out;
}

TEST(CaseTables, EveryCodePointMapsAsTheDatabaseSays) {
  struct Table {
    const char* file;
    ud::ThreeChars (*map)(Char);
  };
  for (const Table& t : {Table{"to_lower.txt", ud::conversions::to_lower},
                         Table{"to_upper.txt", ud::conversions::to_upper}}) {
    auto pairs = load_pairs(t.file);
    // Without this floor an unreadable file would give an empty map, and every code point would
    // then be expected to map to itself.
    ASSERT_GT(pairs.size(), 1000u) << t.file;
    size_t mismatches = 0;
    for (uint32_t c = 0; c < 0x110000; ++c) {
      auto it = pairs.find(c);
      Mapped want = it == pairs.end() ? Mapped{c, 0, 0} : it->second;
      // The counter is raised only for a mismatch, as && stops before it otherwise. The first five
      // are printed one by one, later ones are just counted for the total below.
      if (as_array(t.map(static_cast<Char>(c))) != want && ++mismatches <= 5)
        ADD_FAILURE() << t.file << " wrong at U+" << std::hex << c;
    }
    EXPECT_EQ(mismatches, 0u) << t.file;
  }
}

TEST(CaseTables, NamedMappings) {
  struct Case {
    bool lower;
    uint32_t c;
    std::vector<uint32_t> expected;
  };
  // Rows cover one, two and three result characters, and characters that are their own mapping.
  // U+0130 is one of these going up but splits into i and U+0307 going down, and 0 has to yield a
  // single 0, not an empty list.
  const Case cases[] = {
      {true, 'A', {'a'}},
      {true, 'a', {'a'}},
      {true, 0x130, {0x69, 0x307}},
      {true, 0x3A3, {0x3C3}},  // the table holds no final sigma
      {true, 0x212A, {'k'}},
      {true, 0x1E921, {0x1E943}},
      {true, 0x1E922, {0x1E922}},
      {false, 0xDF, {'S', 'S'}},
      {false, 0x1F80, {0x1F08, 0x399}},
      {false, 0x390, {0x399, 0x308, 0x301}},
      {false, 0xFB00, {'F', 'F'}},
      {false, 0x1E943, {0x1E921}},
      {false, 0x130, {0x130}},
      {false, 0x10FFFF, {0x10FFFF}},
      {false, 0, {0}},
  };
  for (const Case& k : cases) {
    Char c = static_cast<Char>(k.c);
    CaseMappingIter it = k.lower ? tarn::core::char_::to_lowercase(c).inner()
                                 : tarn::core::char_::to_uppercase(c).inner();
    EXPECT_EQ(drain(it), k.expected) << (k.lower ? "lower" : "upper") << " U+" << std::hex << k.c;
  }
}

// A third slot other than 0 gives Three, else a second one other than 0 gives Two, else One. {'a',
// 'b', 0} is thus Two, while three zeros are One and yield the NUL itself.
TEST(CaseMappingIter, NewPicksTheVariantFromTheUsedSlots) {
  struct Case {
    ud::ThreeChars in;
    CaseMappingIter::Tag tag;
    std::vector<uint32_t> yields;
  };
  const Case cases[] = {
      {{{'a', 'b', 'c'}}, CaseMappingIter::Three, {'a', 'b', 'c'}},
      {{{'a', 'b', 0}}, CaseMappingIter::Two, {'a', 'b'}},
      {{{'a', 0, 0}}, CaseMappingIter::One, {'a'}},
      {{{0, 0, 0}}, CaseMappingIter::One, {0}},
      // Only the third slot decides Three, even after an empty second one.
      {{{'a', 0, 'c'}}, CaseMappingIter::Three, {'a', 0, 'c'}},
  };
  for (const Case& k : cases) {
    CaseMappingIter it = CaseMappingIter::new_(k.in);
    EXPECT_EQ(it.tag(), k.tag);
    EXPECT_EQ(drain(it), k.yields);
  }
}

TEST(CaseMappingIter, SizeHintIsExactAtEveryStep) {
  CaseMappingIter it = CaseMappingIter::new_({{0x399, 0x308, 0x301}});
  // left is unsigned, so the break at 0 has to come before --left could wrap it. The fourth and
  // last round is the one in which next() must return nothing.
  for (usize left = 3;; --left) {
    auto hint = it.size_hint();
    EXPECT_EQ(hint.lower, left);
    EXPECT_EQ(hint.upper, Option<usize>(Some(left)));
    // Ties the numeric order of the tags to the count: Three is 0, Two 1, One 2 and Zero 3, so
    // with two characters left the tag is 3 - 2 = 1. Reordering the enum breaks this.
    EXPECT_EQ(it.tag(), static_cast<CaseMappingIter::Tag>(3 - left));
    Option<Char> c = it.next();
    EXPECT_EQ(c.is_some(), left > 0);
    if (left == 0) break;
  }
  EXPECT_TRUE(it.next().is_none());  // stays exhausted
  EXPECT_EQ(it.size_hint().lower, 0u);
}

TEST(CaseMappingIter, NewOfNulHasExactlyOneItem) {
  CaseMappingIter it = CaseMappingIter::new_({{0, 0, 0}});
  EXPECT_EQ(it.size_hint().lower, 1u);
  EXPECT_EQ(it.size_hint().upper, Option<usize>(Some(usize{1})));
}

namespace fmt = tarn::core::fmt;

std::string display(const String& s) { return std::string(s.as_str().data(), s.len()); }

TEST(CaseMappingIter, DisplayWritesTheRemainingCharactersIgnoringOptions) {
  struct Case {
    std::string got;
    const char* expected;
  };
  auto partly = tarn::core::char_::to_uppercase(U'\u0390');
  (void)partly.next();
  // With the options honoured, {:>6} would pad SS to six columns and .1 would cut the result to
  // one character; the expected text shows neither.
  const Case cases[] = {
      {display(tarn::format("{}", tarn::core::char_::to_lowercase(U'A'))), "a"},
      {display(tarn::format("{}", tarn::core::char_::to_uppercase(U'ß'))), "SS"},
      {display(tarn::format("[{:>6}]", tarn::core::char_::to_uppercase(U'ß'))), "[SS]"},
      {display(tarn::format("[{:*^9.1}]", tarn::core::char_::to_lowercase(U'İ'))), "[i\u0307]"},
      {display(tarn::format("{}", partly)), "\u0308\u0301"},
      {display(tarn::format("{}", partly.inner())), "\u0308\u0301"},
  };
  for (const Case& k : cases) EXPECT_EQ(k.got, k.expected);
}

// Counts write_char calls and fails the one numbered `fail_at`.
struct CharSink {
  std::string out;
  int chars = 0;
  // -1 never equals the running count, so by default nothing fails.
  int fail_at = -1;
  // Isn't counted and can't fail, so text sent this way instead of through write_char would leave
  // the counter short.
  fmt::Result write_str(Str s) {
    out.append(s.data(), s.len());
    return fmt::OK;
  }
  fmt::Result write_char(Char c) {
    // The count goes up for the failing call as well: with fail_at 1 the second call fails and
    // chars ends at 2.
    if (chars++ == fail_at) return fmt::ERR;
    tarn::u8 buf[4];
    out.append(reinterpret_cast<const char*>(buf), String::encode_utf8(c, buf));
    return fmt::OK;
  }
};

TEST(CaseMappingIter, DisplayStopsAtTheFirstFailedCharacter) {
  for (int fail_at : {-1, 0, 1, 2}) {
    CharSink sink;
    sink.fail_at = fail_at;
    fmt::Formatter f{fmt::DynWrite(sink)};
    fmt::Result r = tarn::core::char_::to_uppercase(U'\u0390').fmt_display(f);
    EXPECT_EQ(r.is_err(), fail_at >= 0) << fail_at;
    // A failure at index n has to be the last call, giving n + 1 in total; going on after the
    // error would raise the count further.
    EXPECT_EQ(sink.chars, fail_at >= 0 ? fail_at + 1 : 3) << fail_at;
  }
  CharSink sink;
  fmt::Formatter f{fmt::DynWrite(sink)};
  auto done = tarn::core::char_::to_lowercase(U'a');
  (void)done.next();
  EXPECT_TRUE(done.fmt_display(f).is_ok());
  EXPECT_EQ(sink.chars, 0);
}

TEST(CaseMappingIter, DebugShowsTheVariantAndTheRemainingCharacters) {
  auto lower = [](Char c) { return tarn::core::char_::to_lowercase(c); };
  auto upper = [](Char c) { return tarn::core::char_::to_uppercase(c); };
  auto drained = upper(U'\u0390');
  (void)drained.next();
  // A copy keeps its own position, so the two calls below empty drained and leave this one with
  // two characters.
  auto two_left = drained;
  (void)drained.next();
  (void)drained.next();
  struct Case {
    std::string got;
    const char* expected;
  };
  // Combining marks are printed as escapes while the capital iota stands as itself. The variant
  // name follows what is left, from Three down to Zero, which prints without parentheses.
  const Case cases[] = {
      {display(tarn::format("{:?}", lower(U'A'))), "ToLowercase(One('a'))"},
      {display(tarn::format("{:?}", upper(U'ß'))), "ToUppercase(Two('S', 'S'))"},
      {display(tarn::format("{:?}", upper(U'\u0390'))), "ToUppercase(Three('\u0399', '\\u{308}', '\\u{301}'))"},
      {display(tarn::format("{:?}", two_left)), "ToUppercase(Two('\\u{308}', '\\u{301}'))"},
      {display(tarn::format("{:?}", drained)), "ToUppercase(Zero)"},
      {display(tarn::format("{:?}", drained.inner())), "Zero"},
      {display(tarn::format("{:?}", lower(U'\'').inner())), "One('\\'')"},
      {display(tarn::format("{:?}", CaseMappingIter::new_({{0, 0, 0}}))), "One('\\u{0}')"},
      {display(tarn::format("{:#?}", lower(U'A'))), "ToLowercase(\n    One(\n        'a',\n    ),\n)"},
  };
  for (const Case& k : cases) EXPECT_EQ(k.got, k.expected);
}

}  // namespace
