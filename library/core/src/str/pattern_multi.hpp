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

/// A callable that says whether a character matches.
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

/// Matches each character the predicate accepts and rejects every other one,
/// a character at a time, so steps always fall on character boundaries;
/// from either end. O(n) calls of the predicate.
template <CharEq Eq>
class MultiCharEqSearcher {
 public:
  /// The search for the characters `eq` accepts in `haystack`.
  MultiCharEqSearcher(Eq eq, Str haystack)
      : char_eq(::std::move(eq)), haystack(haystack), char_indices(haystack) {}

  /// The next character from the front, as a match or a reject.
  SearchStep next() {
    Option<IndexedChar> c = char_indices.next();
    if (c.is_none()) return SearchStep::done();
    usize end = char_indices.offset();
    return char_eq(c->ch) ? SearchStep::match(c->index, end) : SearchStep::reject(c->index, end);
  }
  /// The next character from the back, as a match or a reject.
  SearchStep next_back() {
    usize end = char_indices.offset_back();
    Option<IndexedChar> c = char_indices.next_back();
    if (c.is_none()) return SearchStep::done();
    return char_eq(c->ch) ? SearchStep::match(c->index, end) : SearchStep::reject(c->index, end);
  }

  /// The next matching character from the front.
  Option<Match> next_match() { return scan_fw(true); }
  /// The next character that does not match, from the front.
  Option<Match> next_reject() { return scan_fw(false); }
  /// The next matching character from the back.
  Option<Match> next_match_back() { return scan_bw(true); }
  /// The next character that does not match, from the back.
  Option<Match> next_reject_back() { return scan_bw(false); }

  /// The text not yet searched.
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

  /// The predicate.
  Eq char_eq;
  /// The text searched.
  Str haystack;
  /// The characters not yet searched.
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

/// The predicate "is one of these characters"; Debug shows the characters.
struct CharSliceEq {
  /// The characters.
  Slice<const Char> chars;
  /// Whether `c` is one of them. O(number of characters).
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

/// Finds the characters that occur in a slice of characters, from either
/// end.
class CharSliceSearcher : public detail::WrappedMultiChar<CharSliceEq> {
 public:
  /// The search for any of `chars` in `haystack`.
  CharSliceSearcher(Str haystack, Slice<const Char> chars) : WrappedMultiChar(CharSliceEq{chars}, haystack) {}
  fmt::Result fmt_debug(fmt::Formatter& f) const {
    return f.debug_tuple("CharSliceSearcher").field(searcher).finish();
  }
};

/// Finds the characters a callable `Char -> bool` accepts, from either end.
template <CharEq F>
class CharPredicateSearcher : public detail::WrappedMultiChar<F> {
 public:
  /// The search for the characters `pred` accepts in `haystack`.
  CharPredicateSearcher(Str haystack, F pred) : detail::WrappedMultiChar<F>(::std::move(pred), haystack) {}
  fmt::Result fmt_debug(fmt::Formatter& f) const {
    return f.debug_tuple("CharPredicateSearcher").field(this->searcher).finish();
  }
};

/// The byte offset of the first character of `haystack` that is one of
/// `chars`, or None.
inline Option<usize> find_any(Str haystack, Slice<const Char> chars) {
  auto m = CharSliceSearcher(haystack, chars).next_match();
  if (m.is_none()) return None;
  return Some(m->start);
}
/// The byte offset of the last character that is one of `chars`, or None.
inline Option<usize> rfind_any(Str haystack, Slice<const Char> chars) {
  auto m = CharSliceSearcher(haystack, chars).next_match_back();
  if (m.is_none()) return None;
  return Some(m->start);
}
/// Whether any of `chars` occurs in `haystack`.
inline bool contains_any(Str haystack, Slice<const Char> chars) { return find_any(haystack, chars).is_some(); }

/// The byte offset of the first character `pred` accepts, or None.
template <CharEq F>
Option<usize> find_if(Str haystack, F pred) {
  auto m = CharPredicateSearcher<F>(haystack, ::std::move(pred)).next_match();
  if (m.is_none()) return None;
  return Some(m->start);
}
/// The byte offset of the last character `pred` accepts, or None.
template <CharEq F>
Option<usize> rfind_if(Str haystack, F pred) {
  auto m = CharPredicateSearcher<F>(haystack, ::std::move(pred)).next_match_back();
  if (m.is_none()) return None;
  return Some(m->start);
}
/// Whether `pred` accepts any character of `haystack`.
template <CharEq F>
bool contains_if(Str haystack, F pred) {
  return find_if(haystack, ::std::move(pred)).is_some();
}

/// Splitting a text at the matches of a searcher, from either end, in the
/// same way `SplitInternal` splits at a substring (and with its Debug form):
/// what `split` returns for the pattern kinds.
template <class Searcher>
class CharSplit : public core::iter::Iterator<CharSplit<Searcher>> {
 public:
  /// Copies replay the pieces.
  static constexpr bool multi_pass = true;
  /// The pieces between the matches `matcher` finds; without
  /// `allow_trailing_empty` a final empty piece is left out.
  CharSplit(Searcher matcher, bool allow_trailing_empty)
      : start(0), end_(matcher.haystack().len()), matcher(::std::move(matcher)),
        allow_trailing_empty(allow_trailing_empty), finished(false) {}

  /// The next piece from the front.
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

  /// The next piece from the back.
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

  /// Where the next piece from the front starts.
  usize start;
  /// Where the next piece from the back ends.
  usize end_;
  /// The search for the separators.
  Searcher matcher;
  /// Whether a final empty piece is given.
  bool allow_trailing_empty;
  /// Whether every piece has been given.
  bool finished;

 private:
  const char* text() const { return matcher.haystack().data(); }
};

/// The pieces of `haystack` between any of `chars`.
inline CharSplit<CharSliceSearcher> split_any(Str haystack, Slice<const Char> chars) {
  return CharSplit<CharSliceSearcher>(CharSliceSearcher(haystack, chars), true);
}
/// The same without a final empty piece.
inline CharSplit<CharSliceSearcher> split_terminator_any(Str haystack, Slice<const Char> chars) {
  return CharSplit<CharSliceSearcher>(CharSliceSearcher(haystack, chars), false);
}
/// The pieces of `haystack` between the characters `pred` accepts.
template <CharEq F>
CharSplit<CharPredicateSearcher<F>> split_if(Str haystack, F pred) {
  return CharSplit<CharPredicateSearcher<F>>(CharPredicateSearcher<F>(haystack, ::std::move(pred)), true);
}
/// The same without a final empty piece.
template <CharEq F>
CharSplit<CharPredicateSearcher<F>> split_terminator_if(Str haystack, F pred) {
  return CharSplit<CharPredicateSearcher<F>>(CharPredicateSearcher<F>(haystack, ::std::move(pred)), false);
}

}  // namespace tarn::core::str::pattern
