// The everyday text operations over any pattern kind: a character (`U'x'`),
// a text (`Str`, `String`, a literal, a C++ string), a set of characters (a
// `Char` array or `Slice<const Char>`) or a predicate `Char -> bool`.
// Trimming, prefixes, splitting in its forms, matches, lines and words, as
// free functions and as the members of `Str` (defined at the end of this
// header). Every sequence is an iterator of the iterator model, so
// range-for, adapters and `std::ranges` take it.
//
//   for (Str w : line.split_whitespace()) ...
//   if (auto kv = line.split_once('=')) use(kv->head.trim(), kv->tail.trim());
#pragma once

#include <type_traits>
#include <utility>

#include "tarn/core/char_/methods.hpp"
#include "tarn/core/iter.hpp"
#include "tarn/core/option.hpp"
#include "tarn/core/panicking.hpp"
#include "tarn/core/str/iter.hpp"
#include "tarn/core/str/pattern.hpp"
#include "tarn/core/str/pattern_multi.hpp"
#include "tarn/core/str/traits.hpp"

namespace tarn::core::str::pattern {

/// A text cut in two around a match: what comes before it and after it.
/// Binds as a pair: `auto [key, value] = *line.split_once("=");`.
struct Halves {
  /// The text before the match.
  Str head;
  /// The text after the match.
  Str tail;
  friend bool operator==(Halves, Halves) = default;
};

/// A match with the byte offset where it starts.
struct IndexedMatch {
  /// The byte offset of the match.
  usize index;
  /// The matched text.
  Str text;
  friend bool operator==(IndexedMatch, IndexedMatch) = default;
};

namespace detail {

template <class P>
using Bare = ::std::remove_cvref_t<P>;

template <class P>
inline constexpr bool is_char_array = false;
template <usize N>
inline constexpr bool is_char_array<Char[N]> = true;
template <usize N>
inline constexpr bool is_char_array<const Char[N]> = true;

// A literal, `Str`, `String` or a C++ string.
template <class P>
concept TextPattern = ::std::is_convertible_v<const P&, Str> || CxxString<Bare<P>> ||
                      (::std::is_array_v<Bare<P>> && ::std::is_same_v<::std::remove_extent_t<Bare<P>>, char>);
template <class P>
concept CharPattern = ::std::is_same_v<Bare<P>, Char> || ::std::is_same_v<Bare<P>, char>;
template <class P>
concept SetPattern = ::std::is_same_v<Bare<P>, Slice<const Char>> || is_char_array<Bare<P>>;
template <class P>
concept PredPattern = !TextPattern<P> && !CharPattern<P> && !SetPattern<P> && requires(const Bare<P>& f, Char c) {
  { f(c) } -> ::std::convertible_to<bool>;
};

// A `char` array is text up to its first NUL (or all of it, as for a
// `String` built from it), checked: a buffer need not hold UTF-8, and a
// needle that is not would cut pieces inside characters.
template <TextPattern P>
Str text_of(const P& p) {
  if constexpr (::std::is_array_v<Bare<P>>) {
    usize n = 0;
    while (n < ::std::extent_v<Bare<P>> && p[n]) ++n;
    return checked_cxx(p, n, panic::Location::caller());
  } else if constexpr (::std::is_convertible_v<const P&, Str>) {
    return p;
  } else {
    return Str(p);
  }
}

// A C++ `char` is one byte: only an ASCII one is a whole character.
template <CharPattern P>
Char char_of(const P& p) {
  if constexpr (::std::is_same_v<Bare<P>, char>) {
    if (static_cast<unsigned char>(p) >= 0x80) [[unlikely]]
      core::panicking::panic("a char pattern must be ASCII: write other characters as U'...'");
  }
  return static_cast<Char>(p);
}

template <SetPattern P>
Slice<const Char> set_of(const P& p) {
  if constexpr (is_char_array<Bare<P>>) {
    // A `U"..."` literal brings its terminator, which is no member.
    usize n = ::std::extent_v<Bare<P>>;
    if (n > 0 && p[n - 1] == 0) --n;
    return Slice<const Char>(p, n);
  }
  else
    return p;
}

// One searcher face for every kind: `next_match`, `next_match_back` and the
// haystack, as the splitting iterators want them.
template <class S>
class Wrap {
 public:
  template <class X>
  Wrap(Str haystack, X&& x) : s_(haystack, static_cast<X&&>(x)) {}
  Option<Match> next_match() { return s_.next_match(); }
  Option<Match> next_match_back() { return s_.next_match_back(); }
  Str haystack() const {
    if constexpr (requires { s_.haystack(); })
      return s_.haystack();
    else
      return s_.haystack;
  }
  fmt::Result fmt_debug(fmt::Formatter& f) const { return fmt::call<fmt::Debug>(s_, f); }

 private:
  S s_;
};

}  // namespace detail

/// What the text operations search for: a character (`Char`, or an ASCII
/// `char`), a text (a literal, `Str`, `String`, a C++ string), a set of
/// characters (a `Char` array such as `U" ,;"`, or `Slice<const Char>`) or a
/// predicate `Char -> bool`. An empty text matches before every character
/// and at the end.
template <class P>
concept Pattern = detail::TextPattern<P> || detail::CharPattern<P> || detail::SetPattern<P> ||
                  detail::PredPattern<P>;

/// The searcher a pattern kind uses, over `haystack`: `next_match()` and
/// `next_match_back()` give the matches from either end. Panics "a char
/// pattern must be ASCII: write other characters as U'...'" for a `char`
/// of 0x80 or above.
template <Pattern P>
auto searcher(Str haystack, const P& p) {
  if constexpr (detail::TextPattern<P>)
    return detail::Wrap<StrSearcher>(haystack, detail::text_of(p));
  else if constexpr (detail::CharPattern<P>)
    return detail::Wrap<CharSearcher>(haystack, detail::char_of(p));
  else if constexpr (detail::SetPattern<P>)
    return detail::Wrap<CharSliceSearcher>(haystack, detail::set_of(p));
  else
    return detail::Wrap<CharPredicateSearcher<detail::Bare<P>>>(haystack, p);
}

/// The type of `searcher` for a pattern kind.
template <Pattern P>
using SearcherOf = decltype(searcher(Str(), ::std::declval<const P&>()));

/// Whether `c` matches a pattern of one character, a set or a predicate.
template <Pattern P>
  requires(!detail::TextPattern<P>)
bool char_matches(const P& p, Char c) {
  if constexpr (detail::CharPattern<P>)
    return c == detail::char_of(p);
  else if constexpr (detail::SetPattern<P>)
    return CharSliceEq{detail::set_of(p)}(c);
  else
    return static_cast<bool>(p(c));
}

// ---- Prefixes, suffixes, trimming ------------------------------------------

/// The length of the match of `p` at the start of `s`, or None.
template <Pattern P>
Option<usize> prefix_len(Str s, const P& p) {
  if constexpr (detail::TextPattern<P>) {
    Str t = detail::text_of(p);
    if (!starts_with(s, t)) return None;
    return Some(t.len());
  } else {
    Chars c(s);
    Option<Char> first = c.next();
    if (first.is_none() || !char_matches(p, *first)) return None;
    return Some(s.len() - c.as_str().len());
  }
}
/// The length of the match of `p` at the end of `s`, or None.
template <Pattern P>
Option<usize> suffix_len(Str s, const P& p) {
  if constexpr (detail::TextPattern<P>) {
    Str t = detail::text_of(p);
    if (!ends_with(s, t)) return None;
    return Some(t.len());
  } else {
    Chars c(s);
    Option<Char> last = c.next_back();
    if (last.is_none() || !char_matches(p, *last)) return None;
    return Some(s.len() - c.as_str().len());
  }
}

/// Whether `p` matches at the start of `s` (`Str::starts_with`).
template <Pattern P>
  requires(!::std::is_convertible_v<const P&, Str>)
bool starts_with(Str s, const P& p) {
  return prefix_len(s, p).is_some();
}
/// Whether `p` matches at the end of `s`.
template <Pattern P>
  requires(!::std::is_convertible_v<const P&, Str>)
bool ends_with(Str s, const P& p) {
  return suffix_len(s, p).is_some();
}

/// `s` without one leading match of `p`, or None when it does not start with
/// one (`Str::strip_prefix`).
template <Pattern P>
Option<Str> strip_prefix(Str s, const P& p) {
  Option<usize> n = prefix_len(s, p);
  if (n.is_none()) return None;
  return Some(Str(s.data() + *n, s.len() - *n));
}
/// `s` without one trailing match of `p`, or None.
template <Pattern P>
Option<Str> strip_suffix(Str s, const P& p) {
  Option<usize> n = suffix_len(s, p);
  if (n.is_none()) return None;
  return Some(Str(s.data(), s.len() - *n));
}

/// `s` with every leading match of `p` removed (an empty text pattern
/// removes nothing).
template <Pattern P>
Str trim_start(Str s, const P& p) {
  for (;;) {
    Option<usize> n = prefix_len(s, p);
    if (n.is_none() || *n == 0) return s;
    s = Str(s.data() + *n, s.len() - *n);
  }
}
/// `s` with every trailing match of `p` removed.
template <Pattern P>
Str trim_end(Str s, const P& p) {
  for (;;) {
    Option<usize> n = suffix_len(s, p);
    if (n.is_none() || *n == 0) return s;
    s = Str(s.data(), s.len() - *n);
  }
}
/// `s` with every match of `p` at either end removed (`Str::trim`).
template <Pattern P>
Str trim(Str s, const P& p) {
  return trim_end(trim_start(s, p), p);
}

/// The predicate "is white space" as Unicode defines it (the White_Space
/// property): a pattern.
struct IsWhitespace {
  /// Whether `c` is white space.
  bool operator()(Char c) const { return char_::is_whitespace(c); }
  /// Its debug form, "IsWhitespace".
  static Str debug_text() { return "IsWhitespace"; }
  fmt::Result fmt_debug(fmt::Formatter& f) const { return f.write_str(debug_text()); }
};

/// `s` without leading white space.
inline Str trim_start(Str s) { return trim_start(s, IsWhitespace{}); }
/// `s` without trailing white space.
inline Str trim_end(Str s) { return trim_end(s, IsWhitespace{}); }
/// `s` without leading and trailing white space (`Str::trim`).
inline Str trim(Str s) { return trim(s, IsWhitespace{}); }

// ---- Searching --------------------------------------------------------------

/// The byte offset of the first match of `p` in `s`, or None (a text goes
/// through `find(Str, Str)`).
template <Pattern P>
  requires(!::std::is_convertible_v<const P&, Str>)
Option<usize> find(Str s, const P& p) {
  Option<Match> m = searcher(s, p).next_match();
  if (m.is_none()) return None;
  return Some(m->start);
}
/// The byte offset of the last match of `p` in `s`, or None.
template <Pattern P>
  requires(!::std::is_convertible_v<const P&, Str>)
Option<usize> rfind(Str s, const P& p) {
  Option<Match> m = searcher(s, p).next_match_back();
  if (m.is_none()) return None;
  return Some(m->start);
}
/// Whether `p` matches anywhere in `s`.
template <Pattern P>
  requires(!::std::is_convertible_v<const P&, Str>)
bool contains(Str s, const P& p) {
  return searcher(s, p).next_match().is_some();
}

/// The text before the first match of `p` and after it; None without a
/// match (`Str::split_once`).
template <Pattern P>
Option<Halves> split_once(Str s, const P& p) {
  Option<Match> m = searcher(s, p).next_match();
  if (m.is_none()) return None;
  return Some(Halves{Str(s.data(), m->start), Str(s.data() + m->end, s.len() - m->end)});
}
/// The text before the last match of `p` and after it; None without one.
template <Pattern P>
Option<Halves> rsplit_once(Str s, const P& p) {
  Option<Match> m = searcher(s, p).next_match_back();
  if (m.is_none()) return None;
  return Some(Halves{Str(s.data(), m->start), Str(s.data() + m->end, s.len() - m->end)});
}

/// The matches of a pattern (`matches`: `Str`) or the matches with their
/// offsets (`match_indices`: `IndexedMatch`), from either end; matches never
/// overlap, and the two ends meet without giving a match twice.
template <class S, bool Indexed>
class MatchesOf : public core::iter::Iterator<MatchesOf<S, Indexed>> {
 public:
  /// Copies replay the matches.
  static constexpr bool multi_pass = true;
  /// What it yields.
  using Item = ::std::conditional_t<Indexed, IndexedMatch, Str>;
  /// Over the matches a searcher finds.
  explicit MatchesOf(S s) : s_(::std::move(s)), back_(s_.haystack().len()) {}

  /// The next match from the front.
  Option<Item> next() {
    if (done_) return None;
    Option<Match> m = s_.next_match();
    // Past the back cursor lie matches already handed out from the back.
    if (m.is_none() || m->end > back_ || (m->start == m->end && m->start == back_empty_)) return finish();
    front_ = m->end;
    if (m->start == m->end) front_empty_ = m->start;
    return Some(item(*m));
  }
  /// The next match from the back.
  Option<Item> next_back() {
    if (done_) return None;
    Option<Match> m = s_.next_match_back();
    if (m.is_none() || m->start < front_ || (m->start == m->end && m->start == front_empty_)) return finish();
    back_ = m->start;
    if (m->start == m->end) back_empty_ = m->start;
    return Some(item(*m));
  }

  fmt::Result fmt_debug(fmt::Formatter& f) const {
    return f.debug_tuple(Indexed ? Str("MatchIndices") : Str("Matches")).field(s_).finish();
  }

 private:
  Option<Item> finish() {
    done_ = true;
    return None;
  }
  Item item(Match m) const {
    Str t(s_.haystack().data() + m.start, m.end - m.start);
    if constexpr (Indexed)
      return IndexedMatch{m.start, t};
    else
      return t;
  }
  S s_;
  usize front_ = 0;
  usize back_;
  // Where each end last gave an empty match: the ends may meet on one.
  usize front_empty_ = static_cast<usize>(-1);
  usize back_empty_ = static_cast<usize>(-1);
  bool done_ = false;
};

/// The matches of `p` in `s`, from either end (`Str::matches`).
template <Pattern P>
MatchesOf<SearcherOf<P>, false> matches(Str s, const P& p) {
  return MatchesOf<SearcherOf<P>, false>(searcher(s, p));
}
/// The matches of `p` in `s` with their offsets, from either end.
template <Pattern P>
MatchesOf<SearcherOf<P>, true> match_indices(Str s, const P& p) {
  return MatchesOf<SearcherOf<P>, true>(searcher(s, p));
}
/// The matches searched from the back, last first. For a text whose matches
/// could overlap ("aa" in "aaa") these are the back search's own matches.
template <Pattern P>
core::iter::Rev<MatchesOf<SearcherOf<P>, false>> rmatches(Str s, const P& p) {
  return matches(s, p).rev();
}
/// The matches with their offsets, searched from the back.
template <Pattern P>
core::iter::Rev<MatchesOf<SearcherOf<P>, true>> rmatch_indices(Str s, const P& p) {
  return match_indices(s, p).rev();
}

// ---- Splitting ----------------------------------------------------------------

/// The splitting iterator of a pattern kind.
template <Pattern P>
using Split = CharSplit<SearcherOf<P>>;

/// The pieces of `s` between the matches of `p`, from either end (a text
/// converting to `Str` splits through `split(Str, Str)`).
template <Pattern P>
  requires(!::std::is_convertible_v<const P&, Str>)
Split<P> split(Str s, const P& p) {
  return Split<P>(searcher(s, p), true);
}
/// The pieces of `split` without a final empty piece.
template <Pattern P>
  requires(!::std::is_convertible_v<const P&, Str>)
Split<P> split_terminator(Str s, const P& p) {
  return Split<P>(searcher(s, p), false);
}
/// The pieces of `split`, last first.
template <Pattern P>
auto rsplit(Str s, const P& p) {
  return split(s, p).rev();
}
/// The pieces of `split_terminator`, last first.
template <Pattern P>
auto rsplit_terminator(Str s, const P& p) {
  return split_terminator(s, p).rev();
}

/// At most `n` pieces (`splitn`, or `rsplitn` from the back when `Back`):
/// the last one is the rest of the text, matches and all.
template <class Inner, bool Back = false>
class SplitN : public core::iter::Iterator<SplitN<Inner, Back>> {
 public:
  /// Copies replay the pieces.
  static constexpr bool multi_pass = true;
  /// The first (or last) `n` pieces of a splitting iterator, the last taking
  /// the rest.
  SplitN(Inner inner, usize n) : inner_(::std::move(inner)), left_(n) {}
  /// The next piece.
  Option<Str> next() {
    if (left_ == 0) return None;
    if (--left_ == 0) {
      // The rest from where the splitter stands, unless it has finished.
      if (inner_.finished) return None;
      inner_.finished = true;
      Str h = inner_.matcher.haystack();
      return Some(Str(h.data() + inner_.start, inner_.end_ - inner_.start));
    }
    if constexpr (Back)
      return inner_.next_back();
    else
      return inner_.next();
  }
  fmt::Result fmt_debug(fmt::Formatter& f) const {
    return f.debug_struct(Back ? Str("RSplitN") : Str("SplitN")).field("iter", inner_).field("count", left_).finish();
  }

 private:
  Inner inner_;
  usize left_;
};

/// At most `n` pieces of `s` split at `p`; the last is the rest of the text.
template <Pattern P>
SplitN<Split<P>> splitn(Str s, usize n, const P& p) {
  return SplitN<Split<P>>(Split<P>(searcher(s, p), true), n);
}

/// At most `n` pieces from the back (`rsplitn`): the last one is the rest
/// at the front.
template <class Inner>
using RSplitN = SplitN<Inner, true>;

/// At most `n` pieces of `s` from the back; the last is the rest at the front.
template <Pattern P>
RSplitN<Split<P>> rsplitn(Str s, usize n, const P& p) {
  return RSplitN<Split<P>>(Split<P>(searcher(s, p), true), n);
}

/// The non-empty pieces between runs of white space, from either end.
class SplitWhitespace : public core::iter::Iterator<SplitWhitespace> {
 public:
  /// Copies replay the words.
  static constexpr bool multi_pass = true;
  /// The words of `s`.
  explicit SplitWhitespace(Str s) : inner_(searcher(s, IsWhitespace{}), true) {}
  /// The next word from the front.
  Option<Str> next() {
    for (;;) {
      Option<Str> w = inner_.next();
      if (w.is_none() || !w->is_empty()) return w;
    }
  }
  /// The next word from the back.
  Option<Str> next_back() {
    for (;;) {
      Option<Str> w = inner_.next_back();
      if (w.is_none() || !w->is_empty()) return w;
    }
  }
  fmt::Result fmt_debug(fmt::Formatter& f) const {
    return f.debug_struct("SplitWhitespace").field("inner", inner_).finish();
  }

 private:
  Split<IsWhitespace> inner_;
};

/// The words of `s` (`Str::split_whitespace`).
inline SplitWhitespace split_whitespace(Str s) { return SplitWhitespace(s); }

/// Lines ended by "\n" or "\r\n", without their endings, from either end; a
/// last line needs no ending, and an ending at the very end starts no empty
/// line. A lone "\r" ends no line.
class Lines : public core::iter::Iterator<Lines> {
 public:
  /// Copies replay the lines.
  static constexpr bool multi_pass = true;
  /// The lines of `s`.
  explicit Lines(Str s) : inner_(searcher(s, U'\n'), false) {}
  /// The next line from the front.
  Option<Str> next() { return cut(inner_.next()); }
  /// The next line from the back.
  Option<Str> next_back() { return cut(inner_.next_back()); }
  fmt::Result fmt_debug(fmt::Formatter& f) const { return f.debug_tuple("Lines").field(inner_).finish(); }

 private:
  // A "\r" goes with the ending only when a "\n" follows it.
  Option<Str> cut(Option<Str> line) const {
    if (line.is_none() || line->is_empty() || line->data()[line->len() - 1] != '\r') return line;
    Str all = inner_.matcher.haystack();
    if (line->data() + line->len() == all.data() + all.len()) return line;
    return Some(Str(line->data(), line->len() - 1));
  }
  Split<Char> inner_;
};

/// The lines of `s` (`Str::lines`).
inline Lines lines(Str s) { return Lines(s); }

/// The bytes of a text, from either end; it knows how many are left.
class BytesOf : public core::iter::Iterator<BytesOf> {
 public:
  /// Copies replay the bytes.
  static constexpr bool multi_pass = true;
  /// The bytes of `s`.
  explicit BytesOf(Str s) : p_(s.as_ptr()), end_(s.as_ptr() + s.len()) {}
  /// The next byte from the front.
  Option<u8> next() {
    if (p_ == end_) return None;
    return Some(*p_++);
  }
  /// The next byte from the back.
  Option<u8> next_back() {
    if (p_ == end_) return None;
    return Some(*--end_);
  }
  /// The bytes left.
  usize len() const { return static_cast<usize>(end_ - p_); }
  /// Whether both have the same bytes left, of the same text.
  friend bool operator==(const BytesOf& a, const BytesOf& b) { return a.p_ == b.p_ && a.end_ == b.end_; }
  fmt::Result fmt_debug(fmt::Formatter& f) const {
    return f.debug_tuple("Bytes").field(Bytes(p_, len())).finish();
  }

 private:
  const u8* p_;
  const u8* end_;
};

/// The bytes of `s` (`Str::bytes`).
inline BytesOf bytes(Str s) { return BytesOf(s); }

/// Whether `a` and `b` are equal with ASCII letters compared without case;
/// everything else byte for byte.
inline bool eq_ignore_ascii_case(Str a, Str b) {
  if (a.len() != b.len()) return false;
  for (usize i = 0; i < a.len(); ++i) {
    u8 x = static_cast<u8>(a.data()[i]), y = static_cast<u8>(b.data()[i]);
    if (x >= 'A' && x <= 'Z') x |= 0x20;
    if (y >= 'A' && y <= 'Z') y |= 0x20;
    if (x != y) return false;
  }
  return true;
}

namespace detail {

// Whether `P` can be a pattern, with the remedy when it cannot.
template <class P>
consteval bool checked() {
  static_assert(
      Pattern<P>,
      "not a text pattern: pass a character (U'x', or an ASCII 'x'), a text (\"x\", Str, String, "
      "std::string), a set of characters (a Char array such as U\",;\" or Slice<const Char>) or a "
      "predicate Char -> bool");
  return Pattern<P>;
}

// An iterator keeps a view of a text pattern, so a temporary that owns its
// text would be freed under it.
template <class P>
consteval bool kept() {
  constexpr bool owning_temporary = !::std::is_lvalue_reference_v<P> && TextPattern<Bare<P>> &&
                                    !::std::is_trivially_copyable_v<Bare<P>>;
  static_assert(
      !owning_temporary,
      "the iterator keeps a view of its pattern, and this temporary String or std::string would be "
      "freed first: keep the pattern in a variable");
  return checked<Bare<P>>() && !owning_temporary;
}

// A text pattern as `Str` (a literal has to lose its array type before it
// is passed on); the other kinds as they are.
template <class P>
decltype(auto) arg_of(const P& p) {
  if constexpr (TextPattern<P>)
    return text_of(p);
  else
    return (p);
}

template <class T>
consteval bool checked_text() {
  static_assert(TextPattern<T>, "not a text: pass a literal, Str, String or a C++ string");
  return TextPattern<T>;
}

}  // namespace detail

}  // namespace tarn::core::str::pattern

// `Str`'s members that view the text, each the free function of the same
// name.
namespace tarn::core::str {

inline auto Str::trim() const { return pattern::trim(*this); }
inline auto Str::trim_start() const { return pattern::trim_start(*this); }
inline auto Str::trim_end() const { return pattern::trim_end(*this); }
template <class P>
auto Str::trim(const P& p) const {
  if constexpr (pattern::detail::checked<P>())
    return pattern::trim(*this, pattern::detail::arg_of(p));
}
template <class P>
auto Str::trim_start(const P& p) const {
  if constexpr (pattern::detail::checked<P>())
    return pattern::trim_start(*this, pattern::detail::arg_of(p));
}
template <class P>
auto Str::trim_end(const P& p) const {
  if constexpr (pattern::detail::checked<P>())
    return pattern::trim_end(*this, pattern::detail::arg_of(p));
}
template <class P>
auto Str::strip_prefix(const P& p) const {
  if constexpr (pattern::detail::checked<P>())
    return pattern::strip_prefix(*this, pattern::detail::arg_of(p));
}
template <class P>
auto Str::strip_suffix(const P& p) const {
  if constexpr (pattern::detail::checked<P>())
    return pattern::strip_suffix(*this, pattern::detail::arg_of(p));
}

template <class P>
auto Str::starts_with(const P& p) const {
  if constexpr (pattern::detail::checked<P>())
    return pattern::prefix_len(*this, pattern::detail::arg_of(p)).is_some();
}
template <class P>
auto Str::ends_with(const P& p) const {
  if constexpr (pattern::detail::checked<P>())
    return pattern::suffix_len(*this, pattern::detail::arg_of(p)).is_some();
}
template <class P>
auto Str::contains(const P& p) const {
  if constexpr (pattern::detail::checked<P>())
    return pattern::contains(*this, pattern::detail::arg_of(p));
}
template <class P>
auto Str::find(const P& p) const {
  if constexpr (pattern::detail::checked<P>())
    return pattern::find(*this, pattern::detail::arg_of(p));
}
template <class P>
auto Str::rfind(const P& p) const {
  if constexpr (pattern::detail::checked<P>())
    return pattern::rfind(*this, pattern::detail::arg_of(p));
}

template <class P>
auto Str::split(P&& p) const {
  if constexpr (pattern::detail::kept<P>())
    return pattern::split(*this, pattern::detail::arg_of(p));
}
template <class P>
auto Str::rsplit(P&& p) const {
  if constexpr (pattern::detail::kept<P>())
    return pattern::rsplit(*this, pattern::detail::arg_of(p));
}
template <class P>
auto Str::splitn(usize n, P&& p) const {
  if constexpr (pattern::detail::kept<P>())
    return pattern::splitn(*this, n, pattern::detail::arg_of(p));
}
template <class P>
auto Str::rsplitn(usize n, P&& p) const {
  if constexpr (pattern::detail::kept<P>())
    return pattern::rsplitn(*this, n, pattern::detail::arg_of(p));
}
template <class P>
auto Str::split_terminator(P&& p) const {
  if constexpr (pattern::detail::kept<P>())
    return pattern::split_terminator(*this, pattern::detail::arg_of(p));
}
template <class P>
auto Str::rsplit_terminator(P&& p) const {
  if constexpr (pattern::detail::kept<P>())
    return pattern::rsplit_terminator(*this, pattern::detail::arg_of(p));
}
template <class P>
auto Str::split_once(const P& p) const {
  if constexpr (pattern::detail::checked<P>())
    return pattern::split_once(*this, pattern::detail::arg_of(p));
}
template <class P>
auto Str::rsplit_once(const P& p) const {
  if constexpr (pattern::detail::checked<P>())
    return pattern::rsplit_once(*this, pattern::detail::arg_of(p));
}
inline auto Str::split_whitespace() const { return pattern::split_whitespace(*this); }
inline auto Str::lines() const { return pattern::lines(*this); }

template <class P>
auto Str::matches(P&& p) const {
  if constexpr (pattern::detail::kept<P>())
    return pattern::matches(*this, pattern::detail::arg_of(p));
}
template <class P>
auto Str::rmatches(P&& p) const {
  if constexpr (pattern::detail::kept<P>())
    return pattern::rmatches(*this, pattern::detail::arg_of(p));
}
template <class P>
auto Str::match_indices(P&& p) const {
  if constexpr (pattern::detail::kept<P>())
    return pattern::match_indices(*this, pattern::detail::arg_of(p));
}
template <class P>
auto Str::rmatch_indices(P&& p) const {
  if constexpr (pattern::detail::kept<P>())
    return pattern::rmatch_indices(*this, pattern::detail::arg_of(p));
}

inline auto Str::chars() const { return Chars(*this); }
inline auto Str::char_indices() const { return CharIndices(*this); }
inline auto Str::bytes() const { return pattern::BytesOf(*this); }

template <class T>
auto Str::eq_ignore_ascii_case(const T& other) const {
  if constexpr (pattern::detail::checked_text<T>())
    return pattern::eq_ignore_ascii_case(*this, pattern::detail::text_of(other));
}

}  // namespace tarn::core::str
