// Searching text for any character of a set: `MultiCharEqSearcher` walks the
// characters and asks a predicate about each; `CharSliceSearcher` (one of
// these characters) and `CharPredicateSearcher` (any callable) wrap it.
#pragma once

#include <concepts>
#include <utility>

#include "tarn/core/fmt/mod.hpp"
#include "tarn/core/fmt/builders.hpp"
#include "tarn/core/fmt/engine.hpp"
#include "tarn/core/fmt/impls.hpp"
#include "tarn/core/iter.hpp"
#include "tarn/core/option.hpp"
#include "tarn/core/slice/mod.hpp"
#include "tarn/core/str/iter.hpp"
#include "tarn/core/str/pattern.hpp"

namespace tarn::core::str::pattern {

template <class F>
concept CharEq = requires(F& f, Char c) {
  { f(c) } -> ::std::convertible_to<bool>;
};

namespace detail {
// Stands in for a value that has no Debug form of its own.
struct Elided {
  fmt::Result fmt_debug(fmt::Formatter& f) const { return f.write_str(".."); }
};
}  // namespace detail

// Matches each character the predicate accepts and rejects every other one,
// a character at a time, so steps always fall on character boundaries.
template <CharEq Eq>
class MultiCharEqSearcher {
 public:
  MultiCharEqSearcher(Eq eq, Str haystack)
      : char_eq(::std::move(eq)), haystack(haystack), char_indices(haystack) {}

  SearchStep next() {
    Option<IndexedChar> c = char_indices.next();
    if (c.is_none()) return SearchStep::done();
    usize end = char_indices.offset();
    return char_eq(c->ch) ? SearchStep::match(c->index, end) : SearchStep::reject(c->index, end);
  }
  SearchStep next_back() {
    usize end = char_indices.offset_back();
    Option<IndexedChar> c = char_indices.next_back();
    if (c.is_none()) return SearchStep::done();
    return char_eq(c->ch) ? SearchStep::match(c->index, end) : SearchStep::reject(c->index, end);
  }

  Option<Match> next_match() { return scan_fw(true); }
  Option<Match> next_reject() { return scan_fw(false); }
  Option<Match> next_match_back() { return scan_bw(true); }
  Option<Match> next_reject_back() { return scan_bw(false); }

  Str remaining() const { return char_indices.as_str(); }

  fmt::Result fmt_debug(fmt::Formatter& f) const {
    fmt::DebugStruct d = f.debug_struct("MultiCharEqSearcher");
    if constexpr (fmt::Implements<fmt::Debug, Eq>) {
      d.field("char_eq", char_eq);
    } else {
      detail::Elided e;
      d.field("char_eq", e);
    }
    return d.field("haystack", haystack).field("char_indices", char_indices).finish();
  }

  Eq char_eq;
  Str haystack;
  CharIndices char_indices;

 private:
  // The next character whose verdict is `want`, skipping the others without
  // building a step for each.
  Option<Match> scan_fw(bool want) {
    for (;;) {
      Option<IndexedChar> c = char_indices.next();
      if (c.is_none()) return None;
      if (static_cast<bool>(char_eq(c->ch)) == want) return Some(Match{c->index, char_indices.offset()});
    }
  }
  Option<Match> scan_bw(bool want) {
    for (;;) {
      usize end = char_indices.offset_back();
      Option<IndexedChar> c = char_indices.next_back();
      if (c.is_none()) return None;
      if (static_cast<bool>(char_eq(c->ch)) == want) return Some(Match{c->index, end});
    }
  }
};

// "Is one of these characters"; Debug shows the characters.
struct CharSliceEq {
  Slice<const Char> chars;
  bool operator()(Char c) const {
    for (Char x : chars)
      if (x == c) return true;
    return false;
  }
  fmt::Result fmt_debug(fmt::Formatter& f) const { return fmt::call<fmt::Debug>(chars, f); }
};

namespace detail {
// What the two wrappers share: the inner searcher and the step protocol,
// passed straight through.
template <class Eq>
class WrappedMultiChar {
 public:
  SearchStep next() { return searcher.next(); }
  SearchStep next_back() { return searcher.next_back(); }
  Option<Match> next_match() { return searcher.next_match(); }
  Option<Match> next_reject() { return searcher.next_reject(); }
  Option<Match> next_match_back() { return searcher.next_match_back(); }
  Option<Match> next_reject_back() { return searcher.next_reject_back(); }
  Str haystack() const { return searcher.haystack; }

  MultiCharEqSearcher<Eq> searcher;

 protected:
  WrappedMultiChar(Eq eq, Str haystack) : searcher(::std::move(eq), haystack) {}
};
}  // namespace detail

// Finds the characters that occur in a slice of characters.
class CharSliceSearcher : public detail::WrappedMultiChar<CharSliceEq> {
 public:
  CharSliceSearcher(Str haystack, Slice<const Char> chars) : WrappedMultiChar(CharSliceEq{chars}, haystack) {}
  fmt::Result fmt_debug(fmt::Formatter& f) const {
    return f.debug_tuple("CharSliceSearcher").field(searcher).finish();
  }
};

// Finds the characters a callable `Char -> bool` accepts.
template <CharEq F>
class CharPredicateSearcher : public detail::WrappedMultiChar<F> {
 public:
  CharPredicateSearcher(Str haystack, F pred) : detail::WrappedMultiChar<F>(::std::move(pred), haystack) {}
  fmt::Result fmt_debug(fmt::Formatter& f) const {
    return f.debug_tuple("CharPredicateSearcher").field(this->searcher).finish();
  }
};

// Searches by a set of characters or by a predicate, from either end; the
// result is the byte offset of the character found.
inline Option<usize> find_any(Str haystack, Slice<const Char> chars) {
  auto m = CharSliceSearcher(haystack, chars).next_match();
  if (m.is_none()) return None;
  return Some(m->start);
}
inline Option<usize> rfind_any(Str haystack, Slice<const Char> chars) {
  auto m = CharSliceSearcher(haystack, chars).next_match_back();
  if (m.is_none()) return None;
  return Some(m->start);
}
inline bool contains_any(Str haystack, Slice<const Char> chars) { return find_any(haystack, chars).is_some(); }

template <CharEq F>
Option<usize> find_if(Str haystack, F pred) {
  auto m = CharPredicateSearcher<F>(haystack, ::std::move(pred)).next_match();
  if (m.is_none()) return None;
  return Some(m->start);
}
template <CharEq F>
Option<usize> rfind_if(Str haystack, F pred) {
  auto m = CharPredicateSearcher<F>(haystack, ::std::move(pred)).next_match_back();
  if (m.is_none()) return None;
  return Some(m->start);
}
template <CharEq F>
bool contains_if(Str haystack, F pred) {
  return find_if(haystack, ::std::move(pred)).is_some();
}

// Splitting a text at the characters a character searcher matches, from
// either end, in the same way `SplitInternal` splits at a substring (and with
// its Debug form).
template <class Searcher>
class CharSplit : public core::iter::Iterator<CharSplit<Searcher>> {
 public:
  static constexpr bool multi_pass = true;
  CharSplit(Searcher matcher, bool allow_trailing_empty)
      : start(0), end_(matcher.haystack().len()), matcher(::std::move(matcher)),
        allow_trailing_empty(allow_trailing_empty), finished(false) {}

  Option<Str> next() {
    if (finished) return None;
    Option<Match> m = matcher.next_match();
    // A match past the back cursor belongs to pieces already handed out.
    if (m.is_some() && m->end <= end_) {
      Str piece(text() + start, m->start - start);
      start = m->end;
      return Some(piece);
    }
    if (!finished && (allow_trailing_empty || end_ > start)) {
      finished = true;
      return Some(Str(text() + start, end_ - start));
    }
    return None;
  }

  Option<Str> next_back() {
    if (finished) return None;
    if (!allow_trailing_empty) {
      // The last piece is left out when it is empty.
      allow_trailing_empty = true;
      Option<Str> last = next_back();
      if (last.is_some() && !last->is_empty()) return last;
      if (finished) return None;
    }
    Option<Match> m = matcher.next_match_back();
    if (m.is_some() && m->start >= start) {
      Str piece(text() + m->end, end_ - m->end);
      end_ = m->start;
      return Some(piece);
    }
    finished = true;
    return Some(Str(text() + start, end_ - start));
  }

  fmt::Result fmt_debug(fmt::Formatter& f) const {
    return f.debug_struct("SplitInternal")
        .field("start", start)
        .field("end", end_)
        .field("matcher", matcher)
        .field("allow_trailing_empty", allow_trailing_empty)
        .field("finished", finished)
        .finish();
  }

  usize start;
  usize end_;
  Searcher matcher;
  bool allow_trailing_empty;
  bool finished;

 private:
  const char* text() const { return matcher.haystack().data(); }
};

inline CharSplit<CharSliceSearcher> split_any(Str haystack, Slice<const Char> chars) {
  return CharSplit<CharSliceSearcher>(CharSliceSearcher(haystack, chars), true);
}
inline CharSplit<CharSliceSearcher> split_terminator_any(Str haystack, Slice<const Char> chars) {
  return CharSplit<CharSliceSearcher>(CharSliceSearcher(haystack, chars), false);
}
template <CharEq F>
CharSplit<CharPredicateSearcher<F>> split_if(Str haystack, F pred) {
  return CharSplit<CharPredicateSearcher<F>>(CharPredicateSearcher<F>(haystack, ::std::move(pred)), true);
}
template <CharEq F>
CharSplit<CharPredicateSearcher<F>> split_terminator_if(Str haystack, F pred) {
  return CharSplit<CharPredicateSearcher<F>>(CharPredicateSearcher<F>(haystack, ::std::move(pred)), false);
}

}  // namespace tarn::core::str::pattern
