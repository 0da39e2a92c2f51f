/*
 * Compares the character-set and predicate searchers, and the find and split functions built on
 * the same idea, with plain loops over known characters. A text goes through encode, which records
 * byte offsets; naive_steps or naive_split derives the expected list, and collect, collect_fast or
 * take_all drains the object under test from one end. The lists are then turned into strings and
 * compared. The drain helpers take their object by value, so one searcher can be drained many
 * times from the same starting state. Offsets throughout are in bytes, not characters.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "support/prelude.hpp"

namespace {

namespace pat = tarn::core::str::pattern;
using pat::CharPredicateSearcher;
using pat::CharSliceSearcher;
using pat::MultiCharEqSearcher;
using pat::SearchStep;

std::string S(const String& s) { return std::string(s.as_str().data(), s.len()); }
Str V(const std::string& s) { return Str(s.data(), s.size()); }

// The text is built from code points by a plain encoder of its own, so the
// expected offsets do not come from the decoder under test.
struct Text {
  std::string utf8;
  struct Ch {
    size_t start, end;
    char32_t c;
  };
  std::vector<Ch> chars;
};

// Picks the encoded width from the size of the code point. U+00E9 takes the two-byte branch: 0xE9
// >> 6 is 3, giving 0xC3, and 0xE9 & 0x3F is 0x29, giving 0xA9. Surrogates and values above
// 0x10FFFF are not rejected, so callers must pass valid code points.
Text encode(const std::u32string& cps) {
  Text t;
  for (char32_t c : cps) {
    // Taken before any byte is appended, so start and the later size of utf8 enclose exactly this
    // character.
    size_t start = t.utf8.size();
    if (c < 0x80) {
      t.utf8 += static_cast<char>(c);
    } else if (c < 0x800) {
      t.utf8 += static_cast<char>(0xC0 | (c >> 6));
      t.utf8 += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      t.utf8 += static_cast<char>(0xE0 | (c >> 12));
      t.utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      t.utf8 += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      t.utf8 += static_cast<char>(0xF0 | (c >> 18));
      t.utf8 += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      t.utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      t.utf8 += static_cast<char>(0x80 | (c & 0x3F));
    }
    t.chars.push_back({start, t.utf8.size(), c});
  }
  return t;
}

using Pred = std::function<bool(char32_t)>;

// One step per character, in text order: Match where the predicate holds.
std::vector<SearchStep> naive_steps(const Text& t, const Pred& p) {
  std::vector<SearchStep> out;
  for (const auto& ch : t.chars)
    out.push_back(p(ch.c) ? SearchStep::match(ch.start, ch.end) : SearchStep::reject(ch.start, ch.end));
  return out;
}

// Drains a copy of the searcher one step at a time, leaving the caller's object where it was. The
// Done that ends the loop is not stored, so the result lines up one to one with naive_steps.
template <class Searcher>
std::vector<SearchStep> collect(Searcher s, bool backward) {
  std::vector<SearchStep> out;
  for (;;) {
    SearchStep st = backward ? s.next_back() : s.next();
    if (st.kind == SearchStep::Kind::Done) break;
    out.push_back(st);
    if (out.size() > 1000) break;  // a searcher that never ends fails below, not by hanging
  }
  // Done is sticky.
  EXPECT_EQ(backward ? s.next_back() : s.next(), SearchStep::done());
  return out;
}

// Drains through the calls that skip ahead to the next match or the next reject. They return a
// bare range, so the kind is put back from the matches flag to make the list comparable with the
// filtered naive steps.
template <class Searcher>
std::vector<SearchStep> collect_fast(Searcher s, bool matches, bool backward) {
  std::vector<SearchStep> out;
  for (;;) {
    Option<pat::Match> m = matches ? (backward ? s.next_match_back() : s.next_match())
                                   : (backward ? s.next_reject_back() : s.next_reject());
    if (m.is_none()) break;
    out.push_back(matches ? SearchStep::match(m->start, m->end) : SearchStep::reject(m->start, m->end));
    // The texts have at most 11 characters, so a list cut off here cannot equal the expected one
    // and the caller's comparison fails.
    if (out.size() > 1000) break;
  }
  return out;
}

// Filtering keeps text order, which is also the order in which next_match or next_reject must
// report.
std::vector<SearchStep> only(const std::vector<SearchStep>& v, SearchStep::Kind k) {
  std::vector<SearchStep> out;
  for (const auto& s : v)
    if (s.kind == k) out.push_back(s);
  return out;
}

// A backward walk must be the exact mirror of the forward one, because each character is judged
// alone. Substring matches do not have this property, since overlapping candidates can resolve
// differently from each end.
std::vector<SearchStep> reversed(std::vector<SearchStep> v) { return {v.rbegin(), v.rend()}; }

// Comparing rendered steps makes a failed expectation print readable ranges. An empty list renders
// as an empty string.
std::string show(const std::vector<SearchStep>& v) {
  std::string out;
  for (const auto& s : v) out += S(tarn::format("{:?} ", s));
  return out;
}

// Covers the empty text, all four encoded widths, and wide characters at the start, in the middle
// and at the end, where a cursor moving by a wrong width would show.
const std::u32string kTexts[] = {
    U"",
    U"a",
    U"\u00E9",
    U"h\u00E9llo w\u00F6rld",
    U"\u65E5\u672C\u8A9Eabc",
    U"a\U0001F600b\u20AC",
    U"\U0001F600\U0001F600",
    U"\u00E9\u0169\u00C9",  // share their last encoding byte (0xA9)
    U"   \t\n",
};

// The slice searcher and the equivalent naive set test.
const Char kSet[] = {U'l', U'\u00F6', U'\U0001F600', U'\u00E9', U'\u8A9E'};
// Compares whole code points. U+00E9 is in the set and U+0169 is not, although both encodings end
// in 0xA9, so a test on the last byte alone would give a different answer.
bool in_set(char32_t c) {
  for (Char x : kSet)
    if (x == c) return true;
  return false;
}

// A plain function pointer holds no state, so the naive pass and the repeated drains get the same
// answers however often they ask.
struct PredCase {
  const char* name;
  bool (*fn)(char32_t);
};
const PredCase kPreds[] = {
    {"in_set", in_set},
    {"ascii", [](char32_t c) { return c < 0x80; }},
    {"never", [](char32_t) { return false; }},
    {"always", [](char32_t) { return true; }},
    {"space", [](char32_t c) { return c == U' ' || c == U'\t' || c == U'\n'; }},
};

TEST(MultiCharEqSearcher, StepsBothWaysMatchNaive) {
  for (const auto& cps : kTexts) {
    Text t = encode(cps);
    for (const auto& pc : kPreds) {
      SCOPED_TRACE(t.utf8 + " / " + pc.name);
      auto expect = naive_steps(t, pc.fn);
      // Serves all six drains below; each works on its own copy and starts from the full text.
      MultiCharEqSearcher s(pc.fn, V(t.utf8));
      EXPECT_EQ(show(collect(s, false)), show(expect));
      EXPECT_EQ(show(collect(s, true)), show(reversed(expect)));
      EXPECT_EQ(show(collect_fast(s, true, false)), show(only(expect, SearchStep::Kind::Match)));
      EXPECT_EQ(show(collect_fast(s, false, false)), show(only(expect, SearchStep::Kind::Reject)));
      EXPECT_EQ(show(collect_fast(s, true, true)), show(reversed(only(expect, SearchStep::Kind::Match))));
      EXPECT_EQ(show(collect_fast(s, false, true)), show(reversed(only(expect, SearchStep::Kind::Reject))));
    }
  }
}

TEST(MultiCharEqSearcher, FrontAndBackMeetWithoutOverlap) {
  // Alternating ends, each character comes out exactly once.
  for (const auto& cps : kTexts) {
    Text t = encode(cps);
    SCOPED_TRACE(t.utf8);
    auto expect = naive_steps(t, in_set);
    MultiCharEqSearcher s(in_set, V(t.utf8));
    std::vector<SearchStep> front, back;
    for (size_t k = 0;; ++k) {
      SearchStep st = (k % 2 == 0) ? s.next() : s.next_back();
      if (st.kind == SearchStep::Kind::Done) break;
      ((k % 2 == 0) ? front : back).push_back(st);
      // Bounds the loop if the ends fail to meet. A single surplus step still passes here and is
      // caught by the comparison of the joined lists.
      ASSERT_LE(k, expect.size());
    }
    EXPECT_EQ(s.next(), SearchStep::done());
    EXPECT_EQ(s.next_back(), SearchStep::done());
    std::vector<SearchStep> all = front;
    // The back steps were collected last character first, so they are appended in reverse to
    // restore text order.
    for (auto it = back.rbegin(); it != back.rend(); ++it) all.push_back(*it);
    EXPECT_EQ(show(all), show(expect));
  }
}

TEST(CharSliceSearcher, MatchesTheCharactersOfTheSlice) {
  for (const auto& cps : kTexts) {
    Text t = encode(cps);
    SCOPED_TRACE(t.utf8);
    auto expect = naive_steps(t, in_set);
    // The length is written by hand and must be changed together with kSet.
    CharSliceSearcher s(V(t.utf8), Slice<const Char>(kSet, 5));
    EXPECT_EQ(show(collect(s, false)), show(expect));
    EXPECT_EQ(show(collect(s, true)), show(reversed(expect)));
    EXPECT_EQ(show(collect_fast(s, true, false)), show(only(expect, SearchStep::Kind::Match)));
    EXPECT_EQ(show(collect_fast(s, false, true)), show(reversed(only(expect, SearchStep::Kind::Reject))));
  }
  // An empty set matches nothing.
  CharSliceSearcher none(Str("ab"), Slice<const Char>());
  EXPECT_EQ(none.next_match(), None);
}

TEST(CharPredicateSearcher, StatefulCallable) {
  // A callable with state of its own: accepts every second character it is asked about.
  int calls = 0;
  // The answer depends on how many questions came before, so asking twice about one character
  // would shift all later results. The counter is captured by reference and so stays shared if the
  // callable is copied.
  auto every_second = [&calls](Char) { return (calls++ % 2) == 1; };
  CharPredicateSearcher s(Str("a\u00E9b\u20AC"), every_second);
  EXPECT_EQ(s.next(), SearchStep::reject(0, 1));
  EXPECT_EQ(s.next(), SearchStep::match(1, 3));
  // The third question goes to the last character, bytes 4 to 7, and is answered with false; the
  // fourth goes to b at byte 3 and is accepted.
  EXPECT_EQ(s.next_back(), SearchStep::reject(4, 7));
  EXPECT_EQ(s.next_back(), SearchStep::match(3, 4));
  EXPECT_EQ(s.next(), SearchStep::done());
  // Four characters, four questions: the final Done did not consult the callable again.
  EXPECT_EQ(calls, 4);
}

TEST(CharSearchFunctions, FindByPredicateOrSet) {
  const Char vowels[] = {U'a', U'e', U'\u00E9', U'o'};
  Slice<const Char> v(vowels, 4);
  struct Case {
    const char* hay;
    Option<usize> first, last;
  };
  const Case cases[] = {
      {"", None, None},
      {"xyz", None, None},
      {"r\u00E9sum\u00E9", Some(usize{1}), Some(usize{6})},
      {"\u65E5o\u65E5", Some(usize{3}), Some(usize{3})},
      {"aeo", Some(usize{0}), Some(usize{2})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.hay);
    EXPECT_EQ(pat::find_any(Str(c.hay, strlen(c.hay)), v), c.first);
    EXPECT_EQ(pat::rfind_any(Str(c.hay, strlen(c.hay)), v), c.last);
    EXPECT_EQ(pat::contains_any(Str(c.hay, strlen(c.hay)), v), c.first.is_some());
  }
  auto non_ascii = [](Char c) { return static_cast<u32>(c) >= 0x80; };
  EXPECT_EQ(pat::find_if(Str("ab\u20ACc\u00E9"), non_ascii), Option<usize>(Some(usize{2})));
  // The last hit is reported by its first byte, 6, although the character ends at 8.
  EXPECT_EQ(pat::rfind_if(Str("ab\u20ACc\u00E9"), non_ascii), Option<usize>(Some(usize{6})));
  EXPECT_FALSE(pat::contains_if(Str("plain"), non_ascii));
}

TEST(MultiCharSearchers, DebugForms) {
  const Char set[] = {U'a', U'\u00E9'};
  CharSliceSearcher slice(Str("b\u00E9"), Slice<const Char>(set, 2));
  EXPECT_EQ(S(tarn::format("{:?}", slice)),
            "CharSliceSearcher(MultiCharEqSearcher { char_eq: ['a', '\u00E9'], haystack: \"b\u00E9\", "
            "char_indices: CharIndices { front_offset: 0, iter: Chars(['b', '\u00E9']) } })");
  // The cursor shows in the char_indices field once the search has moved.
  EXPECT_EQ(slice.next(), SearchStep::reject(0, 1));
  // After the one-byte b is consumed, front_offset is 1 and the iterator lists only what remains.
  EXPECT_EQ(S(tarn::format("{:?}", slice.searcher.char_indices)),
            "CharIndices { front_offset: 1, iter: Chars(['\u00E9']) }");

  // A callable has no printable content, so char_eq is expected as two dots, where a slice prints
  // its characters.
  auto digit = [](Char c) { return c >= U'0' && c <= U'9'; };
  CharPredicateSearcher pred(Str("x1"), digit);
  // A step from the back shortens the remaining characters but leaves front_offset at 0, and the
  // haystack still prints whole.
  EXPECT_EQ(pred.next_back(), SearchStep::match(1, 2));
  EXPECT_EQ(S(tarn::format("{:?}", pred)),
            "CharPredicateSearcher(MultiCharEqSearcher { char_eq: .., haystack: \"x1\", "
            "char_indices: CharIndices { front_offset: 0, iter: Chars(['x']) } })");

  MultiCharEqSearcher empty(digit, Str(""));
  EXPECT_EQ(S(tarn::format("{:?}", empty)),
            "MultiCharEqSearcher { char_eq: .., haystack: \"\", "
            "char_indices: CharIndices { front_offset: 0, iter: Chars([]) } }");
}

// Pieces between the characters the predicate accepts, in text order.
std::vector<std::string> naive_split(const Text& t, const Pred& p, bool terminator) {
  std::vector<std::string> out;
  size_t start = 0;
  for (const auto& ch : t.chars) {
    if (!p(ch.c)) continue;
    // Two accepted characters in a row leave an empty piece between them, which is kept.
    out.push_back(t.utf8.substr(start, ch.start - start));
    start = ch.end;
  }
  // The rest is pushed even when empty, so an empty text gives one empty piece.
  out.push_back(t.utf8.substr(start));
  // Drops at most one trailing empty piece: "ll" split at l gives three empty pieces, and two in
  // terminator mode.
  if (terminator && out.back().empty()) out.pop_back();
  return out;
}

// The brackets keep empty pieces and piece borders visible: two empty pieces give "[][]", while no
// pieces give an empty string.
std::string strs(const std::vector<std::string>& v) {
  std::string out;
  for (const auto& s : v) out += "[" + s + "]";
  return out;
}

// Works on a copy of the split. Once one end has run dry, both ends must report None, whichever
// one was drained.
template <class Split>
std::vector<std::string> take_all(Split sp, bool backward) {
  std::vector<std::string> out;
  for (;;) {
    Option<Str> p = backward ? sp.next_back() : sp.next();
    if (p.is_none()) break;
    out.emplace_back(p->data(), p->len());
    if (out.size() > 1000) break;
  }
  EXPECT_EQ(sp.next(), None);
  EXPECT_EQ(sp.next_back(), None);
  return out;
}

TEST(CharSplit, PiecesMatchNaiveFromBothEnds) {
  // Adds a text that is only a separator, two adjacent separators, separators at both ends, and
  // separators between plain letters.
  const std::u32string extra[] = {U"l", U"ll", U"\u00E9a\u00E9", U"xl\u00F6y"};
  std::vector<std::u32string> texts(std::begin(kTexts), std::end(kTexts));
  texts.insert(texts.end(), std::begin(extra), std::end(extra));
  for (const auto& cps : texts) {
    Text t = encode(cps);
    for (bool term : {false, true}) {
      SCOPED_TRACE(t.utf8 + (term ? " terminator" : ""));
      auto expect = naive_split(t, in_set, term);
      Slice<const Char> set(kSet, 5);
      auto by_set = term ? pat::split_terminator_any(V(t.utf8), set) : pat::split_any(V(t.utf8), set);
      auto by_pred = term ? pat::split_terminator_if(V(t.utf8), in_set) : pat::split_if(V(t.utf8), in_set);
      EXPECT_EQ(strs(take_all(by_set, false)), strs(expect));
      EXPECT_EQ(strs(take_all(by_set, true)), strs({expect.rbegin(), expect.rend()}));
      EXPECT_EQ(strs(take_all(by_pred, false)), strs(expect));
      EXPECT_EQ(strs(take_all(by_pred, true)), strs({expect.rbegin(), expect.rend()}));

      // Alternating ends hand out every piece once.
      std::vector<std::string> front, back;
      // This loop consumes by_set itself, so it has to come after the drains above, which need it
      // unmoved.
      for (size_t k = 0;; ++k) {
        Option<Str> p = (k % 2 == 0) ? by_set.next() : by_set.next_back();
        if (p.is_none()) break;
        ((k % 2 == 0) ? front : back).emplace_back(p->data(), p->len());
        ASSERT_LE(k, expect.size());
      }
      front.insert(front.end(), back.rbegin(), back.rend());
      EXPECT_EQ(strs(front), strs(expect));
    }
  }
}

TEST(CharSplit, DebugForm) {
  const Char comma[] = {U','};
  auto sp = pat::split_any(Str("a,b"), Slice<const Char>(comma, 1));
  // A fresh split spans bytes 0 to 3 and its matcher has not moved, so all three characters are
  // still listed. The terminator form would differ in allow_trailing_empty.
  EXPECT_EQ(S(tarn::format("{:?}", sp)),
            "SplitInternal { start: 0, end: 3, matcher: CharSliceSearcher(MultiCharEqSearcher { char_eq: [','], "
            "haystack: \"a,b\", char_indices: CharIndices { front_offset: 0, iter: Chars(['a', ',', 'b']) } }), "
            "allow_trailing_empty: true, finished: false }");
}

}  // namespace
