// Text operations over every pattern kind, against a model written with
// std::string: a list of matches found the plain way, from which splits,
// finds and trims follow. Inputs hold non-ASCII text and empty patterns.
// Each operation is checked as a free function and as a member of `Str` and
// of `String`; text patterns come as `Str`, literals, `std::string` and
// `String`.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <ranges>
#include <string>
#include <vector>

#include "support/panic.hpp"
#include "support/prelude.hpp"

namespace str = tarn::str;

namespace {

using Pieces = std::vector<std::string>;

// Copies by pointer and length, so an empty piece stays a piece and the result no longer depends
// on the text that s points into.
std::string own(Str s) { return std::string(s.data(), s.len()); }

template <class It>
Pieces collect(It it) {
  Pieces out;
  for (Str s : it) out.push_back(own(s));
  return out;
}

// Characters with their byte ranges, decoded independently of the library.
struct ModelChar {
  size_t start, end;
  char32_t c;
};
// Does no validation: s must be whole, valid UTF-8, since the lead byte alone decides how many
// bytes are read after it.
std::vector<ModelChar> decode(const std::string& s) {
  std::vector<ModelChar> out;
  for (size_t i = 0; i < s.size();) {
    unsigned char b = static_cast<unsigned char>(s[i]);
    size_t n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    // 0x7F >> n leaves the payload bits of the lead byte: 0x1F for two bytes, 0x0F for three, 0x07
    // for four. The bytes C3 B6 give 0x03, then 0x03 << 6 | 0x36 = 0xF6.
    char32_t c = n == 1 ? b : b & (0x7F >> n);
    for (size_t k = 1; k < n; ++k) c = (c << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    out.push_back({i, i + n, c});
    i += n;
  }
  return out;
}

// A pattern as the model sees it: a needle, or a test on characters.
struct ModelPattern {
  // is_text chooses which of the other two counts. test stays empty for a text pattern, and
  // calling an empty std::function throws, so code must look at is_text first.
  bool is_text;
  std::string needle;
  std::function<bool(char32_t)> test;
};

using Span = std::pair<size_t, size_t>;

// Non-overlapping matches from the front.
std::vector<Span> model_matches(const std::string& h, const ModelPattern& p) {
  std::vector<Span> out;
  if (!p.is_text) {
    for (auto& c : decode(h))
      if (p.test(c.c)) out.push_back({c.start, c.end});
    return out;
  }
  // An empty needle matches before each character and once more at the end, but not between the
  // bytes of one character. The text "a" gives 0-0 and 1-1, and empty text gives the single match
  // 0-0.
  if (p.needle.empty()) {
    for (auto& c : decode(h)) out.push_back({c.start, c.start});
    out.push_back({h.size(), h.size()});
    return out;
  }
  // The search goes on after the whole match, so "aa" in "aaa" is found at 0 alone, and in "aaaa"
  // at 0 and 2.
  for (size_t at = h.find(p.needle); at != std::string::npos; at = h.find(p.needle, at + p.needle.size()))
    out.push_back({at, at + p.needle.size()});
  return out;
}
// Non-overlapping matches from the back, last first.
std::vector<Span> model_matches_back(const std::string& h, const ModelPattern& p) {
  // Single characters and empty matches cannot overlap, so both directions find the same ones and
  // reversing is enough. A longer needle needs its own search.
  if (!p.is_text || p.needle.empty()) {
    auto v = model_matches(h, p);
    std::reverse(v.begin(), v.end());
    return v;
  }
  std::vector<Span> out;
  size_t n = p.needle.size(), limit = h.size();
  // A match must end at or before limit, hence the search from limit - n; the loop condition keeps
  // that from wrapping below zero. For "aa" in "aaa" this finds 1-3 and stops at limit 1, where
  // the front search gives 0-2.
  while (limit >= n) {
    size_t at = h.rfind(p.needle, limit - n);
    if (at == std::string::npos) break;
    out.push_back({at, at + n});
    limit = at;
  }
  return out;
}

// Gives one piece more than there are matches, since the rest after the last match is added even
// when empty: ",a," cut at ',' is "", "a", "". m must be in ascending order, as model_matches
// returns it.
Pieces model_split(const std::string& h, const std::vector<Span>& m) {
  Pieces out;
  size_t last = 0;
  for (auto [a, b] : m) {
    out.push_back(h.substr(last, a - last));
    last = b;
  }
  out.push_back(h.substr(last));
  return out;
}
// The mirror of model_split: m must run from the last match to the first, and last is the end of
// the text not yet given out. "a,b,,c" gives "c", "", "b", "a".
Pieces model_rsplit(const std::string& h, const std::vector<Span>& m) {
  Pieces out;
  size_t last = h.size();
  for (auto [a, b] : m) {
    out.push_back(h.substr(b, last - b));
    last = a;
  }
  out.push_back(h.substr(0, last));
  return out;
}

// The entries are read as C strings, so none may hold a NUL, and each must be valid UTF-8 for
// decode. In the runs of a's the needle "aa" overlaps itself, and "aaa" is the one where front and
// back searches cut at different places.
const char* const kHaystacks[] = {
    "", "a", "a,b,,c", ",a,", "aaa", "aaaa", "h\xC3\xA9llo w\xC3\xB6rld", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE6\x97\xA5\xE6\x9C\xAC",
    "  x\t y \xE2\x80\x83z\n", "\xC3\xB6\xC3\xB6,\xC3\xB6",
};

// The free functions take a literal written at the call; one passed on
// through a reference goes as `Str`.
template <class P>
decltype(auto) free_arg(const P& p) {
  // A string literal arrives as char[N], and dropping the last element removes its NUL. For other
  // kinds the parentheses in return (p) make decltype(auto) a reference to the caller's object, so
  // nothing is copied and p must outlive the result.
  if constexpr (std::is_array_v<P> && std::is_same_v<std::remove_extent_t<P>, char>)
    return Str(p, sizeof(P) - 1);
  else
    return (p);
}

// Runs `check(haystack, model pattern, library pattern)` for every haystack
// and every pattern of each kind.
template <class F>
void for_each_case(F check) {
  // check must be generic, because the library pattern changes type from block to block. The
  // characters in set are listed again in the model's test below, so a change to one needs the
  // same change to the other.
  static const Char set[] = {U',', U'\u00F6', U' '};
  auto space = [](Char c) { return c == ' ' || c == ','; };
  for (const char* hc : kHaystacks) {
    std::string h = hc;
    for (const char* n : {",", "", "aa", "\xE6\x97\xA5\xE6\x9C\xAC", "\xC3\xB6", "zz"}) {
      SCOPED_TRACE("text pattern '" + std::string(n) + "' in '" + h + "'");
      check(h, ModelPattern{true, n, {}}, Str(n, strlen(n)));
      check(h, ModelPattern{true, n, {}}, std::string(n));
      check(h, ModelPattern{true, n, {}}, String::from(Str(n, strlen(n))));
    }
    {
      SCOPED_TRACE("literal patterns in '" + h + "'");
      // A literal passed straight to check keeps its array type through a const auto& parameter;
      // taken from the list above it would have decayed to a pointer.
      check(h, ModelPattern{true, ",", {}}, ",");
      check(h, ModelPattern{true, "", {}}, "");
      check(h, ModelPattern{true, "\xC3\xB6", {}}, "\xC3\xB6");
    }
    {
      SCOPED_TRACE("ASCII char pattern in '" + h + "'");
      check(h, ModelPattern{false, "", [](char32_t x) { return x == ','; }}, ',');
    }
    for (Char c : {U',', U'\u00F6', U'\u672C', U'a'}) {
      SCOPED_TRACE("char pattern " + std::to_string(c) + " in '" + h + "'");
      check(h, ModelPattern{false, "", [c](char32_t x) { return x == c; }}, c);
    }
    {
      SCOPED_TRACE("set pattern in '" + h + "'");
      check(h, ModelPattern{false, "", [](char32_t x) { return x == ',' || x == 0xF6 || x == ' '; }}, set);
    }
    {
      SCOPED_TRACE("predicate pattern in '" + h + "'");
      check(h, ModelPattern{false, "", [&](char32_t x) { return space(x); }}, space);
    }
  }
}

TEST(StrOps, SplitAndRsplitFollowTheMatches) {
  for_each_case([](const std::string& h, const ModelPattern& mp, const auto& p) {
    Str s(h.data(), h.size());
    String owned = String::from(s);
    // auto&& covers both results of free_arg: it extends the life of a returned Str, and binds
    // directly to p otherwise.
    auto&& fp = free_arg(p);
    Pieces fw = model_split(h, model_matches(h, mp));
    Pieces bw = model_rsplit(h, model_matches_back(h, mp));
    EXPECT_EQ(collect(str::split(s, fp)), fw);
    EXPECT_EQ(collect(s.split(p)), fw);
    EXPECT_EQ(collect(owned.split(p)), fw);
    EXPECT_EQ(collect(str::rsplit(s, fp)), bw);
    EXPECT_EQ(collect(s.rsplit(p)), bw);
    EXPECT_EQ(collect(owned.rsplit(p)), bw);
    // At most one empty piece is dropped at the end: ",a," gives "", "a". For empty text without a
    // match the only piece is empty, so nothing remains.
    Pieces term = fw;
    if (!term.empty() && term.back().empty()) term.pop_back();
    EXPECT_EQ(collect(str::split_terminator(s, fp)), term);
    EXPECT_EQ(collect(s.split_terminator(p)), term);
    EXPECT_EQ(collect(owned.split_terminator(p)), term);
    // From the back, the piece that is left out is the first one given.
    Pieces rterm = bw;
    // ",a," gives "a", "" here, since the piece after the last comma comes first and is dropped.
    if (!rterm.empty() && rterm.front().empty()) rterm.erase(rterm.begin());
    EXPECT_EQ(collect(str::rsplit_terminator(s, fp)), rterm);
    EXPECT_EQ(collect(s.rsplit_terminator(p)), rterm);
    EXPECT_EQ(collect(owned.rsplit_terminator(p)), rterm);
  });
}

TEST(StrOps, SplitnStopsAfterNPieces) {
  for_each_case([](const std::string& h, const ModelPattern& mp, const auto& p) {
    Str s(h.data(), h.size());
    String owned = String::from(s);
    auto m = model_matches(h, mp);
    // n counts pieces, not cuts: 0 gives nothing, 1 the whole text, and n pieces use up at most n
    // - 1 matches. "a,b,,c" with n = 3 is "a", "b", ",c"; the last piece keeps its separators.
    for (size_t n = 0; n <= 4; ++n) {
      Pieces want;
      if (n > 0) {
        size_t last = 0;
        for (size_t k = 0; k + 1 < n && k < m.size(); ++k) {
          want.push_back(h.substr(last, m[k].first - last));
          last = m[k].second;
        }
        want.push_back(h.substr(last));
      }
      EXPECT_EQ(collect(str::splitn(s, n, free_arg(p))), want) << "n = " << n;
      EXPECT_EQ(collect(s.splitn(n, p)), want) << "n = " << n;
      EXPECT_EQ(collect(owned.splitn(n, p)), want) << "n = " << n;
    }
  });
}

// The same from the back: the last piece is the rest at the front.
TEST(StrOps, RsplitnStopsAfterNPiecesFromTheBack) {
  for_each_case([](const std::string& h, const ModelPattern& mp, const auto& p) {
    Str s(h.data(), h.size());
    String owned = String::from(s);
    auto m = model_matches_back(h, mp);
    // "a,b,,c" cut at ',' with n = 3 is "c", "", "a,b". The cuts need the matches found from the
    // back: "aaa" cut at "aa" with n = 2 is "" and "a", around the match 1-3.
    for (size_t n = 0; n <= 4; ++n) {
      Pieces want;
      if (n > 0) {
        size_t last = h.size();
        for (size_t k = 0; k + 1 < n && k < m.size(); ++k) {
          want.push_back(h.substr(m[k].second, last - m[k].second));
          last = m[k].first;
        }
        want.push_back(h.substr(0, last));
      }
      EXPECT_EQ(collect(str::rsplitn(s, n, free_arg(p))), want) << "n = " << n;
      EXPECT_EQ(collect(s.rsplitn(n, p)), want) << "n = " << n;
      EXPECT_EQ(collect(owned.rsplitn(n, p)), want) << "n = " << n;
    }
  });
}

TEST(StrOps, FindsMatchesAndCutsOnce) {
  for_each_case([](const std::string& h, const ModelPattern& mp, const auto& p) {
    Str s(h.data(), h.size());
    String owned = String::from(s);
    auto&& fp = free_arg(p);
    auto fw = model_matches(h, mp);
    auto bw = model_matches_back(h, mp);
    Pieces texts, back;
    std::vector<size_t> starts, back_starts;
    for (auto [a, b] : fw) texts.push_back(h.substr(a, b - a)), starts.push_back(a);
    for (auto [a, b] : bw) back.push_back(h.substr(a, b - a)), back_starts.push_back(a);
    EXPECT_EQ(collect(str::matches(s, fp)), texts);
    EXPECT_EQ(collect(s.matches(p)), texts);
    EXPECT_EQ(collect(owned.matches(p)), texts);
    EXPECT_EQ(collect(str::matches(s, fp).rev()), back);
    EXPECT_EQ(collect(str::rmatches(s, fp)), back);
    EXPECT_EQ(collect(s.rmatches(p)), back);
    EXPECT_EQ(collect(owned.rmatches(p)), back);
    // Reversed again, the back search's matches come front first.
    Pieces back_fw(back.rbegin(), back.rend());
    EXPECT_EQ(collect(s.rmatches(p).rev()), back_fw);

    // Collects positions and texts together. The positions tell the directions apart: "aa" in
    // "aaa" has the same text either way, but starts at 0 from the front and at 1 from the back.
    auto indexed = [](auto it) {
      std::pair<std::vector<size_t>, Pieces> out;
      for (auto m : it) out.first.push_back(m.index), out.second.push_back(own(m.text));
      return out;
    };
    auto want_fw = std::make_pair(starts, texts);
    auto want_bw = std::make_pair(back_starts, back);
    EXPECT_EQ(indexed(str::match_indices(s, fp)), want_fw);
    EXPECT_EQ(indexed(s.match_indices(p)), want_fw);
    EXPECT_EQ(indexed(owned.match_indices(p)), want_fw);
    EXPECT_EQ(indexed(str::rmatch_indices(s, fp)), want_bw);
    EXPECT_EQ(indexed(s.rmatch_indices(p)), want_bw);
    EXPECT_EQ(indexed(owned.rmatch_indices(p)), want_bw);

    // Both take the first entry of their list, because bw already starts with the last match. An
    // empty text pattern is therefore found at 0 by find and at the text's length by rfind.
    Option<usize> first = fw.empty() ? Option<usize>(None) : Option<usize>(Some(fw[0].first));
    Option<usize> last = bw.empty() ? Option<usize>(None) : Option<usize>(Some(bw[0].first));
    EXPECT_EQ(str::find(s, fp), first);
    EXPECT_EQ(s.find(p), first);
    EXPECT_EQ(owned.find(p), first);
    EXPECT_EQ(str::rfind(s, fp), last);
    EXPECT_EQ(s.rfind(p), last);
    EXPECT_EQ(owned.rfind(p), last);
    EXPECT_EQ(str::contains(s, fp), !fw.empty());
    EXPECT_EQ(s.contains(p), !fw.empty());
    EXPECT_EQ(owned.contains(p), !fw.empty());
    using Once = Option<tarn::str::Halves>;
    // The cut falls at the first match of the list passed in, so one lambda serves both
    // directions: "a,b,,c" gives "a" and "b,,c" with fw, "a,b," and "c" with bw. The flag
    // separates no match from two empty halves.
    auto halves = [&](const std::vector<Span>& m) -> std::pair<bool, Pieces> {
      if (m.empty()) return {false, {}};
      return {true, {h.substr(0, m[0].first), h.substr(m[0].second)}};
    };
    auto got = [](const Once& o) -> std::pair<bool, Pieces> {
      if (o.is_none()) return {false, {}};
      return {true, {own(o->head), own(o->tail)}};
    };
    EXPECT_EQ(got(str::split_once(s, fp)), halves(fw));
    EXPECT_EQ(got(s.split_once(p)), halves(fw));
    EXPECT_EQ(got(owned.split_once(p)), halves(fw));
    EXPECT_EQ(got(str::rsplit_once(s, fp)), halves(bw));
    EXPECT_EQ(got(s.rsplit_once(p)), halves(bw));
    EXPECT_EQ(got(owned.rsplit_once(p)), halves(bw));
  });
}

// Matches taken from both ends of one iterator meet without a match given
// twice or lost.
TEST(StrOps, MatchesFromBothEndsMeet) {
  for_each_case([](const std::string& h, const ModelPattern& mp, const auto& p) {
    Str s(h.data(), h.size());
    // The size is in bytes, so the one-character text "ö" is left out as well; the same character
    // still runs as a Char.
    if (mp.is_text && mp.needle.size() > 1) return;  // overlapping needles cut differently from each end
    auto fw = model_matches(h, mp);
    for (size_t front = 0; front <= fw.size(); ++front) {
      auto it = s.match_indices(p);
      std::vector<size_t> seen;
      // next() is dereferenced unchecked, which relies on front not exceeding the number of
      // matches in the model.
      for (size_t k = 0; k < front; ++k) seen.push_back(it.next()->index);
      std::vector<size_t> tail;
      while (auto m = it.next_back()) tail.push_back(m->index);
      // tail was filled last match first, so it is appended in reverse. For ',' in "a,b,,c" with
      // front = 1, seen holds 1 and tail holds 4, 3, which join to 1, 3, 4.
      seen.insert(seen.end(), tail.rbegin(), tail.rend());
      std::vector<size_t> want;
      for (auto [a, b] : fw) want.push_back(a);
      EXPECT_EQ(seen, want) << "front " << front;
    }
  });
}

TEST(StrOps, TrimAndStripByPattern) {
  for_each_case([](const std::string& h, const ModelPattern& mp, const auto& p) {
    Str s(h.data(), h.size());
    // Model: strip whole matches at the ends while they touch them.
    auto at_start = [&](const std::string& t) -> size_t {
      // Gives the length of the match at the start, or 0 for none. An empty needle gives 0 too,
      // which ends the trimming loops below at once. rfind with position 0 can match only at the
      // start.
      if (mp.is_text) return !mp.needle.empty() && t.rfind(mp.needle, 0) == 0 ? mp.needle.size() : 0;
      auto d = decode(t);
      return !d.empty() && mp.test(d[0].c) ? d[0].end : 0;
    };
    auto at_end = [&](const std::string& t) -> size_t {
      // The length test comes first because t.size() - mp.needle.size() would wrap for a needle
      // longer than the text.
      if (mp.is_text)
        return !mp.needle.empty() && t.size() >= mp.needle.size() &&
                       t.compare(t.size() - mp.needle.size(), mp.needle.size(), mp.needle) == 0
                   ? mp.needle.size()
                   : 0;
      auto d = decode(t);
      return !d.empty() && mp.test(d.back().c) ? d.back().end - d.back().start : 0;
    };
    std::string start = h;
    while (size_t n = at_start(start)) start = start.substr(n);
    std::string end = h;
    while (size_t n = at_end(end)) end = end.substr(0, end.size() - n);
    // Starts from the text already trimmed at the front, so no byte is taken twice: "aaa" trimmed
    // of "aa" leaves "a", and "aaaa" leaves nothing.
    std::string both = start;
    while (size_t n = at_end(both)) both = both.substr(0, both.size() - n);
    String owned = String::from(s);
    auto&& fp = free_arg(p);
    EXPECT_EQ(own(str::trim_start(s, fp)), start);
    EXPECT_EQ(own(s.trim_start(p)), start);
    EXPECT_EQ(own(owned.trim_start(p)), start);
    EXPECT_EQ(own(str::trim_end(s, fp)), end);
    EXPECT_EQ(own(s.trim_end(p)), end);
    EXPECT_EQ(own(owned.trim_end(p)), end);
    EXPECT_EQ(own(str::trim(s, fp)), both);
    EXPECT_EQ(own(s.trim(p)), both);
    EXPECT_EQ(own(owned.trim(p)), both);

    // Stripping takes one match where trimming repeats: "aaaa" without the prefix "aa" is still
    // "aa".
    size_t pre = at_start(h), suf = at_end(h);
    // An empty text pattern is a prefix and a suffix of any text, so stripping it succeeds and
    // gives the whole text back; pre and suf are 0 then and cannot show it.
    bool empty_text = mp.is_text && mp.needle.empty();
    auto sp = str::strip_prefix(s, fp);
    auto ss = str::strip_suffix(s, fp);
    EXPECT_EQ(s.strip_prefix(p), sp);
    EXPECT_EQ(owned.strip_prefix(p), sp);
    EXPECT_EQ(s.strip_suffix(p), ss);
    EXPECT_EQ(owned.strip_suffix(p), ss);
    ASSERT_EQ(sp.is_some(), pre != 0 || empty_text);
    ASSERT_EQ(ss.is_some(), suf != 0 || empty_text);
    if (sp.is_some()) {
      EXPECT_EQ(own(*sp), h.substr(pre));
    }
    if (ss.is_some()) {
      EXPECT_EQ(own(*ss), h.substr(0, h.size() - suf));
    }
    EXPECT_EQ(str::starts_with(s, fp), sp.is_some());
    EXPECT_EQ(s.starts_with(p), sp.is_some());
    EXPECT_EQ(owned.starts_with(p), sp.is_some());
    EXPECT_EQ(str::ends_with(s, fp), ss.is_some());
    EXPECT_EQ(s.ends_with(p), ss.is_some());
    EXPECT_EQ(owned.ends_with(p), ss.is_some());
  });
}

TEST(StrOps, TrimTakesUnicodeWhiteSpace) {
  struct Case {
    const char* in;
    const char* trimmed;
    const char* start;
    const char* end;
  };
  const Case cases[] = {
      {"", "", "", ""},
      {"   ", "", "", ""},
      {" a ", "a", "a ", " a"},
      {"\t\n\v\f\r a b \r\n", "a b", "a b \r\n", "\t\n\v\f\r a b"},
      // NO-BREAK SPACE, EM SPACE, IDEOGRAPHIC SPACE are white space; ZERO WIDTH SPACE is not.
      {"\xC2\xA0\xE2\x80\x83x\xE3\x80\x80", "x", "x\xE3\x80\x80", "\xC2\xA0\xE2\x80\x83x"},
      {"\xE2\x80\x8Bx\xE2\x80\x8B", "\xE2\x80\x8Bx\xE2\x80\x8B", "\xE2\x80\x8Bx\xE2\x80\x8B",
       "\xE2\x80\x8Bx\xE2\x80\x8B"},
  };
  for (const Case& c : cases) {
    Str s = Str::from_c(c.in);
    EXPECT_EQ(str::trim(s), Str::from_c(c.trimmed)) << c.in;
    EXPECT_EQ(str::trim_start(s), Str::from_c(c.start)) << c.in;
    EXPECT_EQ(str::trim_end(s), Str::from_c(c.end)) << c.in;
    String owned = String::from(s);
    EXPECT_EQ(s.trim(), Str::from_c(c.trimmed)) << c.in;
    EXPECT_EQ(owned.trim(), Str::from_c(c.trimmed)) << c.in;
    EXPECT_EQ(s.trim_start(), Str::from_c(c.start)) << c.in;
    EXPECT_EQ(owned.trim_start(), Str::from_c(c.start)) << c.in;
    EXPECT_EQ(s.trim_end(), Str::from_c(c.end)) << c.in;
    EXPECT_EQ(owned.trim_end(), Str::from_c(c.end)) << c.in;
  }
}

TEST(StrOps, LinesAndWords) {
  struct Case {
    const char* in;
    Pieces lines;
    Pieces words;
  };
  // A newline ends a line and does not begin another: a lone newline is one empty line and "" has
  // none. One CR goes with the LF right after it, but for words a CR is white space anywhere, so a
  // CR between two letters makes two words on one line.
  const Case cases[] = {
      {"", {}, {}},
      {"\n", {""}, {}},
      {"a", {"a"}, {"a"}},
      {"a\nb", {"a", "b"}, {"a", "b"}},
      {"a\r\nb\r\n", {"a", "b"}, {"a", "b"}},
      {"a\n\nb\n", {"a", "", "b"}, {"a", "b"}},
      {"a\rb\n", {"a\rb"}, {"a", "b"}},  // a lone CR ends no line
      {"\r\n", {""}, {}},
      {"a\r", {"a\r"}, {"a"}},  // nor does one at the very end
      {"a\r\n\r", {"a", "\r"}, {"a"}},
      {"  zwei  W\xC3\xB6rter\xE2\x80\x83 ", {"  zwei  W\xC3\xB6rter\xE2\x80\x83 "}, {"zwei", "W\xC3\xB6rter"}},
  };
  for (const Case& c : cases) {
    Str s = Str::from_c(c.in);
    EXPECT_EQ(collect(str::lines(s)), c.lines) << c.in;
    EXPECT_EQ(collect(str::split_whitespace(s)), c.words) << c.in;
    Pieces rl = c.lines, rw = c.words;
    std::reverse(rl.begin(), rl.end());
    std::reverse(rw.begin(), rw.end());
    EXPECT_EQ(collect(str::lines(s).rev()), rl) << c.in;
    EXPECT_EQ(collect(str::split_whitespace(s).rev()), rw) << c.in;
    String owned = String::from(s);
    EXPECT_EQ(collect(s.lines()), c.lines) << c.in;
    EXPECT_EQ(collect(owned.lines()), c.lines) << c.in;
    EXPECT_EQ(collect(s.split_whitespace()), c.words) << c.in;
    EXPECT_EQ(collect(owned.split_whitespace().rev()), rw) << c.in;
  }
}

TEST(StrOps, BytesAndCharIndices) {
  for (const char* hc : kHaystacks) {
    std::string h = hc;
    Str s(h.data(), h.size());
    std::vector<u8> want(h.begin(), h.end());
    std::vector<u8> got;
    for (u8 b : str::bytes(s)) got.push_back(b);
    EXPECT_EQ(got, want);
    EXPECT_EQ(str::bytes(s).len(), h.size());
    std::vector<u8> back;
    for (u8 b : str::bytes(s).rev()) back.push_back(b);
    // want is reversed in place here; the member checks below need the bytes in order again and
    // build fw afresh.
    std::reverse(want.begin(), want.end());
    EXPECT_EQ(back, want);

    std::vector<std::pair<size_t, char32_t>> model, ours;
    // Indices count bytes, not characters: in "héllo" the characters start at 0, 1, 3, 4 and 5.
    for (auto& c : decode(h)) model.push_back({c.start, c.c});
    for (auto ic : str::char_indices(s)) ours.push_back({ic.index, ic.ch});
    EXPECT_EQ(ours, model);

    // The members, on `Str` and on `String`.
    String owned = String::from(s);
    std::vector<u8> fw(h.begin(), h.end()), member_bytes;
    for (u8 b : s.bytes()) member_bytes.push_back(b);
    EXPECT_EQ(member_bytes, fw);
    EXPECT_EQ(owned.bytes().len(), h.size());
    std::vector<std::pair<size_t, char32_t>> members, back_members;
    for (auto ic : s.char_indices()) members.push_back({ic.index, ic.ch});
    EXPECT_EQ(members, model);
    for (auto ic : owned.char_indices().rev()) back_members.push_back({ic.index, ic.ch});
    std::reverse(back_members.begin(), back_members.end());
    EXPECT_EQ(back_members, model);
    std::u32string chars, owned_chars;
    for (Char c : s.chars()) chars += c;
    for (Char c : owned.chars()) owned_chars += c;
    std::u32string want_chars;
    for (auto& c : decode(h)) want_chars += c.c;
    EXPECT_EQ(chars, want_chars);
    EXPECT_EQ(owned_chars, want_chars);
    // char may be signed, so the test looks at the top bit and not at whether b is below 0x80.
    EXPECT_EQ(s.is_ascii(), std::all_of(h.begin(), h.end(), [](char b) { return (b & 0x80) == 0; }))
        << h;
  }
}

TEST(StrOps, HalvesBindAsAPair) {
  // The first '=' cuts here, so value keeps the second; rsplit_once below cuts at the last. Both
  // results are dereferenced unchecked, since the text does contain '='.
  auto [key, value] = *str::split_once("k=v=w", '=');
  EXPECT_EQ(key, Str("k"));
  EXPECT_EQ(value, Str("v=w"));
  auto [head, tail] = *str::rsplit_once("k=v=w", "=");
  EXPECT_EQ(head, Str("k=v"));
  EXPECT_EQ(tail, Str("w"));
}

TEST(StrOps, EqIgnoreAsciiCase) {
  struct Case {
    const char* a;
    const char* b;
    bool eq;
  };
  // '@' and '`' differ only in the bit 0x20, as do '[' and '{', just like the two cases of a
  // letter. These rows catch folding that ignores that bit without checking for a letter.
  const Case cases[] = {
      {"", "", true},          {"Hello", "hELLO", true},   {"Hello", "Hell", false},
      {"@[`{", "@[`{", true},  {"@", "`", false},         {"[", "{", false},
      {"\xC3\x89", "\xC3\xA9", false},  // only ASCII letters fold
      {"straße", "STRAßE", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(str::eq_ignore_ascii_case(Str::from_c(c.a), Str::from_c(c.b)), c.eq) << c.a << " / " << c.b;
    EXPECT_EQ(str::eq_ignore_ascii_case(Str::from_c(c.b), Str::from_c(c.a)), c.eq);
    // The member takes any text.
    EXPECT_EQ(Str::from_c(c.a).eq_ignore_ascii_case(Str::from_c(c.b)), c.eq);
    EXPECT_EQ(Str::from_c(c.a).eq_ignore_ascii_case(std::string(c.b)), c.eq);
    EXPECT_EQ(String::from(Str::from_c(c.b)).eq_ignore_ascii_case(String::from(Str::from_c(c.a))),
              c.eq);
  }
  EXPECT_TRUE(Str("Tarn").eq_ignore_ascii_case("tARN"));
}

// The order is the bytes' order, the same as std::string's.
TEST(StrOps, OrderingAgreesWithStdString) {
  // std::string compares char as unsigned, so "é" comes after "b" even where char is signed; Str
  // must do the same.
  const char* const texts[] = {"", "a", "ab", "b", "B", "\xC3\xA9", "\xE6\x97\xA5", "\xF0\x9F\x98\x80", "a\xC3\xA9"};
  for (const char* x : texts)
    for (const char* y : texts) {
      std::string a = x, b = y;
      Str sa = Str::from_c(x), sb = Str::from_c(y);
      EXPECT_EQ(sa <=> sb, a <=> b) << x << " / " << y;
      EXPECT_EQ(sa < sb, a < b);
      EXPECT_EQ(sa <= b, a <= b);
      EXPECT_EQ(a > sb, a > b);
      EXPECT_EQ(sa == b, a == b);
    }
  EXPECT_TRUE(Str("abc") < "abd");
  EXPECT_TRUE("abc" < Str("abd"));
}

// The operations' iterators are ranges for std::ranges and std::views.
TEST(StrOps, IteratorsAreRanges) {
  static_assert(std::ranges::input_range<decltype(str::lines(Str()))>);
  static_assert(std::ranges::input_range<decltype(str::split_whitespace(Str()))>);
  static_assert(std::ranges::input_range<decltype(str::matches(Str(), U'a'))>);
  static_assert(std::ranges::input_range<decltype(str::bytes(Str()))>);
  static_assert(std::ranges::input_range<decltype(str::splitn(Str(), 2, U','))>);
  // Copies replay the items: forward ranges.
  static_assert(std::ranges::forward_range<decltype(str::lines(Str()))>);
  static_assert(std::ranges::forward_range<decltype(str::split(Str(), U','))>);
  static_assert(std::ranges::forward_range<decltype(str::match_indices(Str(), "ab"))>);
  // The back-first forms and the members' iterators.
  static_assert(std::ranges::forward_range<decltype(str::rsplitn(Str(), 2, U','))>);
  static_assert(std::ranges::forward_range<decltype(str::rmatches(Str(), "ab"))>);
  static_assert(std::ranges::forward_range<decltype(str::rmatch_indices(Str(), U','))>);
  static_assert(std::ranges::forward_range<decltype(str::rsplit_terminator(Str(), U','))>);
  static_assert(std::ranges::forward_range<decltype(Str().split(","))>);
  static_assert(std::ranges::forward_range<decltype(Str().rsplitn(3, ','))>);
  static_assert(std::ranges::forward_range<decltype(Str().rmatch_indices(U"ab"))>);
  static_assert(std::ranges::forward_range<decltype(std::declval<const String&>().lines())>);
  static_assert(std::ranges::forward_range<decltype(std::declval<const String&>().chars())>);
  static_assert(std::ranges::input_range<decltype(Str().bytes())>);
  static_assert(std::ranges::sized_range<decltype(Str().bytes())>);
  Str text = "one two  three four";
  auto words = str::split_whitespace(text);
  // The words have lengths 3, 3, 5 and 4: two are longer than 3, and the sum below is 15.
  EXPECT_EQ(std::ranges::count_if(words, [](Str w) { return w.len() > 3; }), 2);
  // Clang 14 cannot compile libstdc++ 12's views; the GCC build checks them.
#if !defined(__clang__) || __clang_major__ >= 15
  auto lens = str::split_whitespace(text) | std::views::transform([](Str w) { return w.len(); });
  std::vector<usize> got;
  for (usize n : lens) got.push_back(n);
  EXPECT_EQ(got, (std::vector<usize>{3, 3, 5, 4}));
#endif
  EXPECT_EQ(str::split_whitespace(text).map([](Str w) { return w.len(); }).sum<usize>(), 15u);
  // The members' iterators in std::ranges algorithms.
  std::vector<std::string> back;
  // The third piece is the untouched rest, so of the two spaces after "two" one cuts off "three"
  // and the other stays.
  std::ranges::transform(text.rsplitn(3, ' '), std::back_inserter(back), own);
  EXPECT_EQ(back, (std::vector<std::string>{"four", "three", "one two "}));
  EXPECT_EQ(std::ranges::distance(text.rmatches(U'o')), 3);
}

// A pattern must be text: a `char` is one byte, so it is a whole character
// only when ASCII, and a `char` buffer must hold UTF-8. Either would
// otherwise cut pieces inside characters.
TEST(StrOps, PatternsThatAreNotTextPanic) {
  const char* const msg = "a char pattern must be ASCII: write other characters as U'...'";
  char high = static_cast<char>(0xC3);
  Str text = "h\xC3\xA9";
  EXPECT_EQ(support::panic_message([&] { return text.find(high).is_some(); }), msg);
  EXPECT_EQ(support::panic_message([&] { return text.trim_start(high).len(); }), msg);
  EXPECT_EQ(support::panic_message([&] { return str::split(text, high).count(); }), msg);
  EXPECT_EQ(text.find('h'), Option<usize>(Some(0)));

  // Three zero bytes follow, so the pattern is that single byte and an incomplete character.
  char half[4] = "\xC3";  // the first byte of "é"
  EXPECT_EQ(support::panic_message([&] { return text.split(half).count(); }),
            "a C++ string is not UTF-8: incomplete utf-8 byte sequence from index 0");
  EXPECT_EQ(support::panic_message([&] { return text.contains(half); }),
            "a C++ string is not UTF-8: incomplete utf-8 byte sequence from index 0");
  // A buffer is text up to its first NUL, or the whole of it without one.
  char whole[2] = {'\xC3', '\xA9'};
  // Only "h" counts as the pattern, so the strip leaves "é"; that character itself is found at
  // byte 1, after the h.
  char early[8] = "h\0xyz";
  EXPECT_EQ(text.find(whole), Option<usize>(Some(1)));
  EXPECT_EQ(text.strip_prefix(early), Option<Str>(Some(Str("\xC3\xA9"))));
}

}  // namespace
