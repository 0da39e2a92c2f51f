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

struct Match {
  usize start;
  usize end;
  friend bool operator==(Match, Match) = default;
};

// One step of a search: a match, a stretch known not to hold one, or the end.
struct SearchStep {
  enum class Kind : u8 { Match = 0, Reject = 1, Done = 2 };
  Kind kind;
  usize start = 0;
  usize end = 0;
  static constexpr SearchStep match(usize a, usize b) { return {Kind::Match, a, b}; }
  static constexpr SearchStep reject(usize a, usize b) { return {Kind::Reject, a, b}; }
  static constexpr SearchStep done() { return {Kind::Done, 0, 0}; }
  TARN_EXPORT fmt::Result fmt_debug(fmt::Formatter& f) const;
  friend bool operator==(SearchStep, SearchStep) = default;
};

class CharSearcher {
 public:
  CharSearcher(Str haystack, Char needle)
      : haystack(haystack), finger(0), finger_back(haystack.len()), needle(needle) {
    utf8_size = char_::encode_utf8_raw(needle, utf8_encoded);
  }
  TARN_EXPORT Option<Match> next_match();
  TARN_EXPORT Option<Match> next_match_back();

  Str haystack;
  usize finger;
  usize finger_back;
  Char needle;
  usize utf8_size;
  u8 utf8_encoded[4] = {};

  TARN_EXPORT fmt::Result fmt_debug(fmt::Formatter& f) const;
};

struct EmptyNeedle {
  usize position;
  usize end;
  bool is_match_fw;
  bool is_match_bw;
  TARN_EXPORT fmt::Result fmt_debug(fmt::Formatter& f) const;
};

// A skip ahead for the forward search: a match must hold the needle's two
// rarest bytes (by a fixed estimate of text frequencies) at their offsets,
// and eight candidate positions are tested for both at once with word
// operations. Candidates are confirmed by comparing the needle. When they
// come too densely the filter turns itself off and Two-Way goes on alone,
// which keeps the worst case linear.
struct Prefilter {
  u8 byte1 = 0, byte2 = 0;
  usize offset1 = 0, offset2 = 0;
  bool enabled = false;
  usize candidates = 0;
  usize scanned = 0;
  // The vector width of the scan: the processor's best (tests force others).
  arch::SimdLevel level = arch::SimdLevel::Scalar;
  TARN_EXPORT static Prefilter for_needle(Bytes needle);
  // The first window position in [from, last] holding the needle, among
  // those with both bytes at their offsets; or, with `found` false, where
  // to resume (last + 1 at the end, earlier when candidates came densely).
  TARN_EXPORT simd::PairResult find(const u8* haystack, usize from, usize last, Bytes needle) const;
};

// The Two-Way state. `memory` is all ones in the long-period case, where no
// prefix of a match is ever remembered.
struct TwoWaySearcher {
  usize crit_pos;
  usize crit_pos_back;
  usize period;
  u64 byteset;
  usize position;
  usize end;
  usize memory;
  usize memory_back;

  static constexpr usize LONG_PERIOD = static_cast<usize>(-1);

  TARN_EXPORT static TwoWaySearcher new_(Bytes needle, usize end);
  bool byteset_contains(u8 b) const { return (byteset >> (b & 63)) & 1; }
  bool long_period() const { return memory == LONG_PERIOD; }

  TARN_EXPORT Option<Match> next(Bytes haystack, Bytes needle, Prefilter* pf = nullptr);
  TARN_EXPORT Option<Match> next_back(Bytes haystack, Bytes needle);

  // (critical position, period) of the maximal suffix under one order.
  TARN_EXPORT static void maximal_suffix(Bytes arr, bool order_greater, usize* left, usize* period);
  // The same over the reversed needle, stopping once `known_period` is seen.
  TARN_EXPORT static usize reverse_maximal_suffix(Bytes arr, usize known_period, bool order_greater);
  TARN_EXPORT fmt::Result fmt_debug(fmt::Formatter& f) const;
};

class StrSearcher {
 public:
  TARN_EXPORT StrSearcher(Str haystack, Str needle);

  // The next match at or after the cursor, moving the cursor past it.
  TARN_EXPORT Option<Match> next_match();
  // The last match before the back cursor, moving that cursor before it.
  TARN_EXPORT Option<Match> next_match_back();
  // The step protocol: the stretches between matches come out as rejects.
  TARN_EXPORT SearchStep next();
  TARN_EXPORT SearchStep next_back();

  bool is_empty_needle() const { return kind_ == Kind::Empty; }
  const EmptyNeedle& empty() const { return empty_; }
  const TwoWaySearcher& two_way() const { return two_way_; }
  TARN_EXPORT fmt::Result fmt_debug(fmt::Formatter& f) const;

  Str haystack;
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

// Splitting a text at the matches of a substring, from either end: the
// pieces between matches, and the rest after the last (or before the first,
// from the back). Both ends may be consumed from the same value.
class SplitInternal : public core::iter::Iterator<SplitInternal> {
 public:
  static constexpr bool multi_pass = true;
  SplitInternal(Str haystack, Str needle, bool allow_trailing_empty = true)
      : start(0), end_(haystack.len()), matcher(haystack, needle),
        allow_trailing_empty(allow_trailing_empty), finished(false) {}
  TARN_EXPORT Option<Str> next();
  TARN_EXPORT Option<Str> next_back();
  TARN_EXPORT fmt::Result fmt_debug(fmt::Formatter& f) const;

  usize start;
  usize end_;
  StrSearcher matcher;
  bool allow_trailing_empty;
  bool finished;

 private:
  Option<Str> get_end();
};

inline SplitInternal split(Str haystack, Str needle) { return SplitInternal(haystack, needle); }
// Like `split`, but a final empty piece (a trailing match) is left out.
inline SplitInternal split_terminator(Str haystack, Str needle) {
  return SplitInternal(haystack, needle, false);
}

inline bool starts_with(Str haystack, Str needle) {
  return haystack.len() >= needle.len() && Str(haystack.data(), needle.len()) == needle;
}
inline bool ends_with(Str haystack, Str needle) {
  return haystack.len() >= needle.len() &&
         Str(haystack.data() + haystack.len() - needle.len(), needle.len()) == needle;
}
inline bool contains(Str haystack, Str needle) {
  return StrSearcher(haystack, needle).next_match().is_some();
}
inline Option<usize> find(Str haystack, Str needle) {
  auto m = StrSearcher(haystack, needle).next_match();
  if (m.is_none()) return None;
  return Some(m->start);
}
inline Option<usize> rfind(Str haystack, Str needle) {
  auto m = StrSearcher(haystack, needle).next_match_back();
  if (m.is_none()) return None;
  return Some(m->start);
}
inline Option<usize> find_char(Str haystack, Char c) {
  auto m = CharSearcher(haystack, c).next_match();
  if (m.is_none()) return None;
  return Some(m->start);
}
inline Option<usize> rfind_char(Str haystack, Char c) {
  auto m = CharSearcher(haystack, c).next_match_back();
  if (m.is_none()) return None;
  return Some(m->start);
}
inline bool contains_char(Str haystack, Char c) { return find_char(haystack, c).is_some(); }

}  // namespace tarn::core::str::pattern
