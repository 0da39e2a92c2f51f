// Searching text: `CharSearcher` finds a character through a byte search for
// the last byte of its encoding; `StrSearcher` finds a substring with the
// Two-Way algorithm (linear time, constant space) in either direction.
#pragma once

#include "tarn/core/arch/x86.hpp"
#include "tarn/core/char_/methods.hpp"
#include "tarn/core/fmt/engine.hpp"
#include "tarn/core/iter.hpp"
#include "tarn/core/option.hpp"
#include "tarn/core/slice/memchr.hpp"
#include "tarn/core/str/mod.hpp"
#include "tarn/core/str/simd/kernels.hpp"

namespace tarn::core::str::pattern {

/// Where a match lies: byte offsets `start` to `end` (exclusive).
struct Match {
  /// The offset of its first byte.
  usize start;
  /// The offset past its last byte.
  usize end;
  friend bool operator==(Match, Match) = default;
};

/// One step of a search: a match, a stretch known not to hold one, or the
/// end. Prints as `Match(1, 3)`, `Reject(0, 1)` or `Done`.
struct SearchStep {
  /// Which step it is.
  enum class Kind : u8 {
    Match = 0,   ///< `start..end` matches.
    Reject = 1,  ///< `start..end` holds no match.
    Done = 2,    ///< The search is over.
  };
  /// Which step it is.
  Kind kind;
  /// The offset where the stretch starts.
  usize start = 0;
  /// The offset past the stretch.
  usize end = 0;
  /// A match over `a..b`.
  static constexpr SearchStep match(usize a, usize b) { return {Kind::Match, a, b}; }
  /// A stretch `a..b` without a match.
  static constexpr SearchStep reject(usize a, usize b) { return {Kind::Reject, a, b}; }
  /// The end of the search.
  static constexpr SearchStep done() { return {Kind::Done, 0, 0}; }
  TARN_EXPORT fmt::Result fmt_debug(fmt::Formatter& f) const;
  friend bool operator==(SearchStep, SearchStep) = default;
};

/// Finds a character by a byte search for the last byte of its UTF-8 form,
/// confirming the whole form at each candidate; from either end, the two
/// ends sharing one window. O(n), no allocation.
class CharSearcher {
 public:
  /// The search for `needle`, a Unicode scalar value, in `haystack`.
  CharSearcher(Str haystack, Char needle)
      : haystack(haystack), finger(0), finger_back(haystack.len()), needle(needle) {
    utf8_size = char_::encode_utf8_raw(needle, utf8_encoded);
  }
  /// The next match from the front of the window, or None.
  TARN_EXPORT Option<Match> next_match();
  /// The next match from the back of the window, or None.
  TARN_EXPORT Option<Match> next_match_back();

  /// The text searched.
  Str haystack;
  /// Where the forward search resumes.
  usize finger;
  /// Where the backward search resumes; the window is `finger..finger_back`.
  usize finger_back;
  /// The character searched for.
  Char needle;
  /// The length of its UTF-8 form, 1 to 4.
  usize utf8_size;
  /// Its UTF-8 form (the first `utf8_size` bytes).
  u8 utf8_encoded[4] = {};

  TARN_EXPORT fmt::Result fmt_debug(fmt::Formatter& f) const;
};

/// The search state for an empty text, which matches before every character
/// and at the end.
struct EmptyNeedle {
  /// Where the forward search stands.
  usize position;
  /// Where the backward search stands (the haystack's length at first).
  usize end;
  /// Whether the forward search reports an empty match next.
  bool is_match_fw;
  /// Whether the backward search reports an empty match next.
  bool is_match_bw;
  TARN_EXPORT fmt::Result fmt_debug(fmt::Formatter& f) const;
};

/// A skip ahead for the forward search: a match must hold the needle's two
/// rarest bytes (by a fixed estimate of text frequencies) at their offsets,
/// and eight candidate positions are tested for both at once with word
/// operations. Candidates are confirmed by comparing the needle. When they
/// come too densely the filter turns itself off and Two-Way goes on alone,
/// which keeps the worst case linear.
struct Prefilter {
  /// The rarer of the two bytes.
  u8 byte1 = 0;
  /// The other byte.
  u8 byte2 = 0;
  /// Where `byte1` lies in the needle.
  usize offset1 = 0;
  /// Where `byte2` lies in the needle.
  usize offset2 = 0;
  /// Whether the filter is in use.
  bool enabled = false;
  /// The candidates found so far.
  usize candidates = 0;
  /// The bytes scanned so far.
  usize scanned = 0;
  /// The vector width of the scan: the processor's best (tests force others).
  arch::SimdLevel level = arch::SimdLevel::Scalar;
  /// The filter for `needle` (disabled for needles too short to gain).
  TARN_EXPORT static Prefilter for_needle(Bytes needle);
  /// The first window position in [from, last] holding the needle, among
  /// those with both bytes at their offsets; or, with `found` false, where
  /// to resume (last + 1 at the end, earlier when candidates came densely).
  TARN_EXPORT simd::PairResult find(const u8* haystack, usize from, usize last, Bytes needle) const;
};

/// The Two-Way search state: linear time in the haystack, constant space.
/// `memory` is all ones in the long-period case, where no prefix of a match
/// is ever remembered.
struct TwoWaySearcher {
  /// The critical position of the forward factorization.
  usize crit_pos;
  /// The critical position for the backward search.
  usize crit_pos_back;
  /// The needle's period, or the long-period substitute.
  usize period;
  /// Bit (b & 63) set for each byte b of the needle (or its first period).
  u64 byteset;
  /// The forward cursor.
  usize position;
  /// The backward cursor.
  usize end;
  /// The prefix known to match at `position` (short period).
  usize memory;
  /// The same for the backward search.
  usize memory_back;

  /// `memory` in the long-period case.
  static constexpr usize LONG_PERIOD = static_cast<usize>(-1);

  /// The state for a needle of at least one byte over a haystack of `end`
  /// bytes. O(m).
  TARN_EXPORT static TwoWaySearcher new_(Bytes needle, usize end);
  /// Whether byte `b` may occur in the needle.
  bool byteset_contains(u8 b) const { return (byteset >> (b & 63)) & 1; }
  /// Whether this is the long-period case.
  bool long_period() const { return memory == LONG_PERIOD; }

  /// The next match from the forward cursor, moving it past the match.
  TARN_EXPORT Option<Match> next(Bytes haystack, Bytes needle, Prefilter* pf = nullptr);
  /// The next match before the backward cursor, moving it before the match.
  TARN_EXPORT Option<Match> next_back(Bytes haystack, Bytes needle);

  /// (critical position, period) of the maximal suffix under one order.
  TARN_EXPORT static void maximal_suffix(Bytes arr, bool order_greater, usize* left, usize* period);
  /// The same over the reversed needle, stopping once `known_period` is seen.
  TARN_EXPORT static usize reverse_maximal_suffix(Bytes arr, usize known_period, bool order_greater);
  TARN_EXPORT fmt::Result fmt_debug(fmt::Formatter& f) const;
};

/// Finds a text in a text with the Two-Way algorithm (an empty needle
/// matches at every character boundary), from either end; matches found one
/// after another do not overlap. O(n + m), no allocation.
/// @snippet str.cpp searcher
class StrSearcher {
 public:
  /// The search for `needle` in `haystack`.
  TARN_EXPORT StrSearcher(Str haystack, Str needle);

  /// The next match at or after the cursor, moving the cursor past it.
  TARN_EXPORT Option<Match> next_match();
  /// The last match before the back cursor, moving that cursor before it.
  TARN_EXPORT Option<Match> next_match_back();
  /// The next step from the front: the stretches between matches come out
  /// as rejects.
  TARN_EXPORT SearchStep next();
  /// The next step from the back.
  TARN_EXPORT SearchStep next_back();

  /// Whether the needle is empty.
  bool is_empty_needle() const { return kind_ == Kind::Empty; }
  /// The state for an empty needle.
  const EmptyNeedle& empty() const { return empty_; }
  /// The Two-Way state for a needle that is not empty.
  const TwoWaySearcher& two_way() const { return two_way_; }
  TARN_EXPORT fmt::Result fmt_debug(fmt::Formatter& f) const;

  /// The text searched.
  Str haystack;
  /// The text searched for.
  Str needle;

 private:
  enum class Kind : u8 { Empty = 0, TwoWay = 1 };
  Kind kind_;
  EmptyNeedle empty_{};
  TwoWaySearcher two_way_{};
  Prefilter prefilter_{};
  // Step protocol state: a match found but not yet reported.
  Option<Match> pending_fw_;
  Option<Match> pending_bw_;
  usize step_fw_ = 0;
  usize step_bw_ = 0;
};

/// Splitting a text at the matches of a substring, from either end: the
/// pieces between matches, and the rest after the last (or before the first,
/// from the back). Both ends may be consumed from the same value.
class SplitInternal : public core::iter::Iterator<SplitInternal> {
 public:
  /// Copies replay the pieces.
  static constexpr bool multi_pass = true;
  /// The pieces of `haystack` between the matches of `needle`; without
  /// `allow_trailing_empty` a final empty piece is left out.
  SplitInternal(Str haystack, Str needle, bool allow_trailing_empty = true)
      : start(0), end_(haystack.len()), matcher(haystack, needle),
        allow_trailing_empty(allow_trailing_empty), finished(false) {}
  /// The next piece from the front.
  TARN_EXPORT Option<Str> next();
  /// The next piece from the back.
  TARN_EXPORT Option<Str> next_back();
  TARN_EXPORT fmt::Result fmt_debug(fmt::Formatter& f) const;

  /// Where the next piece from the front starts.
  usize start;
  /// Where the next piece from the back ends.
  usize end_;
  /// The search for the separator.
  StrSearcher matcher;
  /// Whether a final empty piece is given.
  bool allow_trailing_empty;
  /// Whether every piece has been given.
  bool finished;

 private:
  Option<Str> get_end();
};

/// The pieces of `haystack` between the matches of `needle`, from either end.
inline SplitInternal split(Str haystack, Str needle) { return SplitInternal(haystack, needle); }
/// Like `split`, but a final empty piece (a trailing match) is left out.
inline SplitInternal split_terminator(Str haystack, Str needle) {
  return SplitInternal(haystack, needle, false);
}

/// Whether `haystack` starts with `needle`.
inline bool starts_with(Str haystack, Str needle) {
  return haystack.len() >= needle.len() && Str(haystack.data(), needle.len()) == needle;
}
/// Whether `haystack` ends with `needle`.
inline bool ends_with(Str haystack, Str needle) {
  return haystack.len() >= needle.len() &&
         Str(haystack.data() + haystack.len() - needle.len(), needle.len()) == needle;
}
/// Whether `needle` occurs in `haystack` (the empty text always does).
/// O(n + m).
inline bool contains(Str haystack, Str needle) {
  return StrSearcher(haystack, needle).next_match().is_some();
}
/// The byte offset of the first occurrence of `needle`, or None. O(n + m).
inline Option<usize> find(Str haystack, Str needle) {
  auto m = StrSearcher(haystack, needle).next_match();
  if (m.is_none()) return None;
  return Some(m->start);
}
/// The byte offset of the last occurrence of `needle`, or None.
inline Option<usize> rfind(Str haystack, Str needle) {
  auto m = StrSearcher(haystack, needle).next_match_back();
  if (m.is_none()) return None;
  return Some(m->start);
}
/// The byte offset of the first `c`, or None.
inline Option<usize> find_char(Str haystack, Char c) {
  auto m = CharSearcher(haystack, c).next_match();
  if (m.is_none()) return None;
  return Some(m->start);
}
/// The byte offset of the last `c`, or None.
inline Option<usize> rfind_char(Str haystack, Char c) {
  auto m = CharSearcher(haystack, c).next_match_back();
  if (m.is_none()) return None;
  return Some(m->start);
}
/// Whether `c` occurs in `haystack`.
inline bool contains_char(Str haystack, Char c) { return find_char(haystack, c).is_some(); }

}  // namespace tarn::core::str::pattern
