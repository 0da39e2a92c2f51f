/*
 * Checks substring search, single-character search and splitting by a substring against naive
 * reference loops, on fixed cases and on random inputs from fixed seeds. The ours_ helpers drain a
 * fresh searcher from one end into a list of match starts, which must equal the list of the naive_
 * loop for the same direction. Forward and backward references are separate because greedy
 * matching from each end can pick different occurrences. The split tests build their expected
 * pieces from those same match lists.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "support/prelude.hpp"

namespace {

namespace pat = tarn::core::str::pattern;
using pat::StrSearcher;
using pat::TwoWaySearcher;

Str S(const std::string& s) { return Str(s.data(), s.size()); }

// Non-overlapping matches, greedy from the front / from the back.
std::vector<size_t> naive_forward(const std::string& h, const std::string& n) {
  std::vector<size_t> out;
  size_t i = 0;
  // Adding to i instead of subtracting from the haystack size avoids unsigned wraparound when the
  // needle is longer than the haystack.
  while (i + n.size() <= h.size()) {
    if (h.compare(i, n.size(), n) == 0) {
      out.push_back(i);
      // Jumping over the whole match drops overlapping ones: "abab" in "ababab" is reported at 0
      // and not at 2. An empty needle would leave i in place and loop forever, so callers must
      // pass a non-empty one.
      i += n.size();
    } else {
      ++i;
    }
  }
  return out;
}
// Mirror of the forward loop, with end as the exclusive limit of what is left. For "abab" in
// "ababab" it finds 2, then stops because only two bytes remain. It has the same need for a
// non-empty needle, and its list runs from high to low.
std::vector<size_t> naive_backward(const std::string& h, const std::string& n) {
  std::vector<size_t> out;
  size_t end = h.size();
  while (end >= n.size()) {
    if (h.compare(end - n.size(), n.size(), n) == 0) {
      out.push_back(end - n.size());
      end -= n.size();
    } else {
      --end;
    }
  }
  return out;
}

std::vector<size_t> ours_forward(const std::string& h, const std::string& n) {
  StrSearcher s(S(h), S(n));
  std::vector<size_t> out;
  for (auto m = s.next_match(); m.is_some(); m = s.next_match()) {
    // The list keeps only starts, so the width of each match is checked here.
    EXPECT_EQ(m->end - m->start, n.size());
    out.push_back(m->start);
  }
  return out;
}
// Starts come out in descending order, like those of naive_backward, so the two lists compare
// directly.
std::vector<size_t> ours_backward(const std::string& h, const std::string& n) {
  StrSearcher s(S(h), S(n));
  std::vector<size_t> out;
  for (auto m = s.next_match_back(); m.is_some(); m = s.next_match_back()) out.push_back(m->start);
  return out;
}

// Pins the split point and period computed for each needle. For short-period needles the period is
// the real one: "acba" repeats after 3, "abab" after 2. For long-period needles it is the longer
// part plus one: "banana" splits into "ba" and "nana", giving 4 + 1 = 5, although the word does
// not repeat after 5.
TEST(TwoWayConstruction, FactorizationsOfKnownNeedles) {
  struct Case {
    const char* needle;
    bool long_period;
    size_t crit_pos, period, crit_pos_back;
  } cases[] = {
      {"acba", false, 1, 3, 2},
      {"abab", false, 1, 2, 3},
      {"aaaa", false, 0, 1, 4},
      {"banana", true, 2, 5, 2},
      {"aab", true, 2, 3, 2},
  };
  for (const Case& c : cases) {
    Str n = Str::from_c(c.needle);
    // The second argument is the haystack length; it shows up as the initial end, with position at
    // 0.
    TwoWaySearcher t = TwoWaySearcher::new_(n.as_bytes(), 10);
    EXPECT_EQ(t.long_period(), c.long_period) << c.needle;
    EXPECT_EQ(t.crit_pos, c.crit_pos) << c.needle;
    EXPECT_EQ(t.period, c.period) << c.needle;
    EXPECT_EQ(t.crit_pos_back, c.crit_pos_back) << c.needle;
    EXPECT_EQ(t.position, 0u);
    EXPECT_EQ(t.end, 10u);
    // In the long-period case memory_back holds a marker instead of a position. Otherwise the two
    // memories begin at opposite ends of the needle, 0 for forward and its length for backward.
    if (c.long_period) {
      EXPECT_EQ(t.memory_back, TwoWaySearcher::LONG_PERIOD);
    } else {
      EXPECT_EQ(t.memory, 0u);
      EXPECT_EQ(t.memory_back, n.len());
    }
  }
}

TEST(StrSearch, NamedCases) {
  struct Case {
    std::string hay, needle;
    std::vector<size_t> forward;
  } cases[] = {
      {"aaab", "aab", {1}},
      {"ababab", "abab", {0}},
      {"ab", "abc", {}},
      {"", "a", {}},
      {"abc", "abc", {0}},
      {"xabcxabc", "abc", {1, 5}},
      {"h\xC3\xA9llo w\xC3\xA9", "\xC3\xA9", {1, 8}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ours_forward(c.hay, c.needle), c.forward) << c.hay << " / " << c.needle;
    // The backward list comes from the naive loop because reversing the table would be wrong:
    // "abab" in "ababab" is found at 0 from the front but at 2 from the back.
    EXPECT_EQ(ours_backward(c.hay, c.needle), naive_backward(c.hay, c.needle)) << c.hay;
  }
}

TEST(StrSearch, AgreesWithNaiveSearchOnSmallAlphabets) {
  std::mt19937 rng(99);
  for (int iter = 0; iter < 60000; ++iter) {
    // One to three letters make full and partial matches frequent, which exercises the shifts
    // after a mismatch far more than varied text would.
    int alpha = 1 + static_cast<int>(rng() % 3);
    auto letter = [&] { return static_cast<char>('a' + rng() % alpha); };
    std::string needle;
    size_t nlen = 1 + rng() % 8;
    if (rng() % 3 == 0) {
      // A periodic needle: a short root repeated, maybe with a changed tail.
      std::string root;
      for (size_t i = 0, k = 1 + rng() % 3; i < k; ++i) root += letter();
      while (needle.size() < nlen) needle += root;
      // Cuts the last copy of the root short when the length is no multiple of it: root "abc" with
      // nlen 4 grows to "abcabc" and becomes "abca".
      needle.resize(nlen);
      // The new letter can equal the old one, in which case the needle stays periodic.
      if (rng() % 2) needle.back() = letter();
    } else {
      for (size_t i = 0; i < nlen; ++i) needle += letter();
    }
    std::string hay;
    // Now and then long enough for the skip-ahead filter to give up midway.
    size_t hlen = iter % 50 == 0 ? rng() % 4000 : rng() % 40;
    while (hay.size() < hlen) {
      // One time in four a prefix of the needle is added, from empty to complete, to plant near
      // misses and real matches. The haystack can end up to seven bytes longer than hlen.
      if (rng() % 4 == 0)
        hay += needle.substr(0, rng() % (needle.size() + 1));
      else
        hay += letter();
    }
    ASSERT_EQ(ours_forward(hay, needle), naive_forward(hay, needle)) << hay << " / " << needle;
    ASSERT_EQ(ours_backward(hay, needle), naive_backward(hay, needle)) << hay << " / " << needle;
  }
}

TEST(StrSearch, StepsCoverTheHaystackInOrder) {
  std::mt19937 rng(5);
  for (int iter = 0; iter < 5000; ++iter) {
    std::string hay, needle;
    for (size_t i = 0, n = rng() % 20; i < n; ++i) hay += static_cast<char>('a' + rng() % 2);
    // Lengths 0 to 2, so the empty needle is covered too.
    for (size_t i = 0, n = rng() % 3; i < n; ++i) needle += static_cast<char>('a' + rng() % 2);
    for (bool back : {false, true}) {
      StrSearcher s(S(hay), S(needle));
      // Steps must tile the haystack without gaps, and their matches must
      // be the match search's.
      size_t cursor = back ? hay.size() : 0;
      std::vector<size_t> matches;
      // Limits the steps if Done does not come; a walk cut short this way is then judged by the
      // checks below.
      for (int guard = 0; guard < 1000; ++guard) {
        pat::SearchStep st = back ? s.next_back() : s.next();
        if (st.kind == pat::SearchStep::Kind::Done) break;
        // Going backward, each step must end where the previous one started, so the cursor moves
        // down to 0. An empty match has equal start and end and leaves the cursor in place.
        if (back) {
          ASSERT_EQ(st.end, cursor) << hay << " / " << needle;
          cursor = st.start;
        } else {
          ASSERT_EQ(st.start, cursor) << hay << " / " << needle;
          cursor = st.end;
        }
        if (st.kind == pat::SearchStep::Kind::Match) matches.push_back(st.start);
      }
      EXPECT_EQ(cursor, back ? 0u : hay.size()) << hay << " / " << needle;
      // The naive loops do not terminate on an empty needle, so that case is only counted: one
      // match at each boundary of this ASCII text, three for "ab".
      if (!needle.empty())
        EXPECT_EQ(matches, back ? naive_backward(hay, needle) : naive_forward(hay, needle));
      else
        EXPECT_EQ(matches.size(), hay.size() + 1);
    }
  }
}

TEST(StrSearch, EmptyNeedleMatchesAtEveryCharacterBoundary) {
  std::string hay = "a\xC3\xA9z";
  std::vector<size_t> fw = ours_forward(hay, "");
  // Offset 2 is absent because it lies inside the two-byte character at 1.
  EXPECT_EQ(fw, (std::vector<size_t>{0, 1, 3, 4}));
  EXPECT_EQ(ours_backward(hay, ""), (std::vector<size_t>{4, 3, 1, 0}));
  EXPECT_TRUE(pat::contains("", ""));
  EXPECT_TRUE(pat::contains("abc", ""));
  // An empty haystack has one boundary, so exactly one match comes out, and the end must stay
  // reached on a repeated call.
  StrSearcher s("", "");
  EXPECT_TRUE(s.next_match().is_some());
  EXPECT_TRUE(s.next_match().is_none());
  EXPECT_TRUE(s.next_match().is_none());
}

TEST(StrSearch, ContainsStartsEndsFind) {
  EXPECT_TRUE(pat::contains("hello world", "o w"));
  EXPECT_FALSE(pat::contains("hello", "hello!"));
  EXPECT_TRUE(pat::starts_with("hello", "he"));
  EXPECT_TRUE(pat::starts_with("hello", ""));
  EXPECT_FALSE(pat::starts_with("he", "hello"));
  EXPECT_TRUE(pat::ends_with("hello", "llo"));
  EXPECT_FALSE(pat::ends_with("hello", "hel"));
  EXPECT_EQ(*pat::find("abcabc", "bc"), 1u);
  EXPECT_EQ(*pat::rfind("abcabc", "bc"), 4u);
  EXPECT_TRUE(pat::rfind("abc", "d").is_none());
}

// The byte 0xA9 stands at 1, 4, 7 and 9, but only 4 and 9 close the wanted character. A search
// that looks for the last byte must check the byte before it and report 3 and 8.
TEST(CharSearch, FindsOnlyTrueOccurrences) {
  // 'é' is C3 A9; '©' is C2 A9 and 'é' shares its last byte with it.
  std::string hay = "\xC2\xA9x\xC3\xA9y\xC2\xA9\xC3\xA9";
  std::vector<size_t> fw, bw;
  pat::CharSearcher a(S(hay), U'\u00E9');
  for (auto m = a.next_match(); m.is_some(); m = a.next_match()) {
    EXPECT_EQ(m->end - m->start, 2u);
    fw.push_back(m->start);
  }
  pat::CharSearcher b(S(hay), U'\u00E9');
  for (auto m = b.next_match_back(); m.is_some(); m = b.next_match_back()) bw.push_back(m->start);
  EXPECT_EQ(fw, (std::vector<size_t>{3, 8}));
  EXPECT_EQ(bw, (std::vector<size_t>{8, 3}));
}

TEST(CharSearch, AgreesWithSubstringSearchForEveryWidth) {
  std::mt19937 rng(3);
  // Runs parallel to cps: entry k must be the same character in both, since one array feeds the
  // naive search and the other the searcher. Several entries share the last byte 0xA9 at different
  // widths.
  const std::vector<std::string> chars = {"a", "\xC2\xA9", "\xC3\xA9", "\xE2\x82\xAC",
                                          "\xE2\x82\xA9", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\xA9"};
  const char32_t cps[] = {U'a', U'\u00A9', U'\u00E9', U'\u20AC', U'\u20A9', U'\U0001F600',
                          U'\U0001F629'};
  for (int iter = 0; iter < 3000; ++iter) {
    std::string hay;
    for (size_t i = 0, n = rng() % 12; i < n; ++i) hay += chars[rng() % chars.size()];
    size_t k = rng() % chars.size();
    std::vector<size_t> fw, bw;
    pat::CharSearcher a(S(hay), cps[k]);
    for (auto m = a.next_match(); m.is_some(); m = a.next_match()) fw.push_back(m->start);
    pat::CharSearcher b(S(hay), cps[k]);
    for (auto m = b.next_match_back(); m.is_some(); m = b.next_match_back()) bw.push_back(m->start);
    // The byte-wise reference is valid here because the haystack is made of whole characters, and
    // in UTF-8 one character's encoding does not occur inside or across others.
    ASSERT_EQ(fw, naive_forward(hay, chars[k])) << hay;
    ASSERT_EQ(bw, naive_backward(hay, chars[k])) << hay;
  }
}

}  // namespace

namespace {

// Builds the pieces between forward matches. The needle must not be empty, as naive_forward
// requires.
std::vector<std::string> ref_split(const std::string& h, const std::string& n, bool trailing) {
  std::vector<std::string> out;
  size_t start = 0;
  for (size_t m : naive_forward(h, n)) {
    out.push_back(h.substr(start, m - start));
    start = m + n.size();
  }
  // Without trailing, the rest is kept only if it has bytes: "a,b," gives "a" and "b", and an
  // empty haystack gives no pieces at all.
  if (trailing || start < h.size()) out.push_back(h.substr(start));
  return out;
}

std::string str_of(Str s) { return std::string(s.data(), s.len()); }

TEST(Split, ForwardBackwardAndMixedAgreeWithReference) {
  std::mt19937 rng(21);
  for (int iter = 0; iter < 20000; ++iter) {
    std::string hay, needle;
    for (size_t i = 0, n = rng() % 16; i < n; ++i) hay += static_cast<char>('a' + rng() % 2);
    for (size_t i = 0, n = 1 + rng() % 3; i < n; ++i) needle += static_cast<char>('a' + rng() % 2);
    bool trailing = rng() % 2;
    std::vector<std::string> want = ref_split(hay, needle, trailing);
    // Backward pieces come from the back, but for non-overlapping matches
    // found greedily from the back they may differ from the forward ones;
    // compare those with a reference built from backward matches.
    auto sp = trailing ? pat::split(S(hay), S(needle)) : pat::split_terminator(S(hay), S(needle));
    std::vector<std::string> fw;
    for (auto p = sp.next(); p.is_some(); p = sp.next()) fw.push_back(str_of(*p));
    ASSERT_EQ(fw, want) << hay << " / " << needle;

    std::vector<size_t> back = naive_backward(hay, needle);
    std::vector<std::string> want_bw;
    size_t end = hay.size();
    for (size_t m : back) {
      // The piece lies between the end of this match and the start of the one found before it. For
      // "aa" in "aaa" the match is at 1, so the pieces are an empty one and then "a", whereas
      // forward order gives the empty piece at the start of the text.
      want_bw.push_back(hay.substr(m + needle.size(), end - m - needle.size()));
      end = m;
    }
    want_bw.push_back(hay.substr(0, end));
    // The list runs back to front, so its first entry is the tail of the haystack, the piece a
    // terminator split leaves out when empty.
    if (!trailing && !want_bw.empty() && want_bw.front().empty()) want_bw.erase(want_bw.begin());
    auto sb = trailing ? pat::split(S(hay), S(needle)) : pat::split_terminator(S(hay), S(needle));
    std::vector<std::string> bw;
    for (auto p = sb.next_back(); p.is_some(); p = sb.next_back()) bw.push_back(str_of(*p));
    ASSERT_EQ(bw, want_bw) << hay << " / " << needle;

    // Alternating ends: every byte of the haystack is in exactly one piece
    // or one match, so the pieces' total length is fixed.
    auto sm = pat::split(S(hay), S(needle));
    size_t total = 0, pieces = 0;
    for (int turn = 0;; ++turn) {
      auto p = turn % 2 ? sm.next_back() : sm.next();
      if (p.is_none()) break;
      total += p->len();
      ++pieces;
    }
    // Which matches are chosen can depend on the turn order, so only the sum is fixed: n pieces
    // have n - 1 separators between them. For "aaa" and "aa" that is 1 + 1 * 2 = 3.
    ASSERT_EQ(total + (pieces - 1) * needle.size(), hay.size()) << hay << " / " << needle;
  }
}

TEST(Split, EmptyNeedleSplitsEveryCharacter) {
  auto sp = pat::split("a\xC3\xA9", "");
  std::vector<std::string> got;
  for (auto p = sp.next(); p.is_some(); p = sp.next()) got.push_back(str_of(*p));
  // The empty needle matches at 0, 1 and 3, and three matches cut the text into four pieces, the
  // outer two empty.
  EXPECT_EQ(got, (std::vector<std::string>{"", "a", "\xC3\xA9", ""}));
  auto t = pat::split_terminator("a,b,", ",");
  std::vector<std::string> pieces;
  for (auto p = t.next(); p.is_some(); p = t.next()) pieces.push_back(str_of(*p));
  EXPECT_EQ(pieces, (std::vector<std::string>{"a", "b"}));
}

}  // namespace
