/*
 * Finds a character or a substring in a text from either end, and cuts a text into pieces at the
 * matches. `StrSearcher` builds a `TwoWaySearcher` and a `Prefilter` from the needle; forward
 * searches run through the prefilter until its candidates come too densely, then through plain
 * Two-Way, while backward searches use Two-Way alone. The two directions share one window, each
 * taking the other's cursor as its limit. The step calls park a match while they report the gap
 * before it, and the `next_match` calls take a parked match first. `SplitInternal` draws on those
 * calls and narrows its own `start` and `end_` around the text not yet given out.
 */
#include "tarn/core/str/pattern.hpp"

#include <string.h>

#include <bit>

#include "tarn/core/str/simd/kernels.hpp"
#include "tarn/core/str/validations.hpp"

namespace tarn::core::str::pattern {

namespace mc = core::slice::memchr;

// ---- CharSearcher ---------------------------------------------------------

Option<Match> CharSearcher::next_match() {
  const u8* h = haystack.as_ptr();
  // The start is counted back from the last byte: for C3 A9 in "aé", A9 is found at 2, `finger`
  // becomes 3 and `start` is 3 - 2 = 1.
  const u8 last = utf8_encoded[utf8_size - 1];
  for (;;) {
    auto idx = mc::memchr(last, Bytes(h + finger, finger_back - finger));
    if (idx.is_none()) {
      finger = finger_back;
      return None;
    }
    // Moving past the byte before the check means a false candidate is not found again, so the
    // loop ends.
    finger += *idx + 1;
    // With fewer bytes than this before the cursor, the unsigned subtraction below would wrap.
    if (finger >= utf8_size) {
      usize start = finger - utf8_size;
      bool same = true;
      for (usize k = 0; k < utf8_size; ++k) same &= h[start + k] == utf8_encoded[k];
      if (same) return Some(Match{start, finger});
    }
  }
}

Option<Match> CharSearcher::next_match_back() {
  const u8* h = haystack.as_ptr();
  const usize len = haystack.len();
  const u8 last = utf8_encoded[utf8_size - 1];
  for (;;) {
    auto idx = mc::memrchr(last, Bytes(h + finger, finger_back - finger));
    if (idx.is_none()) {
      finger_back = finger;
      return None;
    }
    // The search ran on a slice that begins at `finger`, so its result is turned back into a
    // haystack offset.
    usize index = finger + *idx;
    if (index >= utf8_size - 1) {
      usize start = index - (utf8_size - 1);
      if (start + utf8_size <= len) {
        bool same = true;
        for (usize k = 0; k < utf8_size; ++k) same &= h[start + k] == utf8_encoded[k];
        if (same) {
          finger_back = start;
          return Some(Match{start, start + utf8_size});
        }
      }
    }
    // The window's end is exclusive: this shuts out the failed candidate byte and keeps the bytes
    // before it.
    finger_back = index;
  }
}

// ---- TwoWaySearcher -------------------------------------------------------

void TwoWaySearcher::maximal_suffix(Bytes arr, bool order_greater, usize* out_left,
                                    usize* out_period) {
  const u8* a = arr.ptr;
  const usize n = arr.len_;
  // `left` starts the best suffix so far, `right` a rival, and `offset` counts the bytes on which
  // they agree. For "aab" with `order_greater` false the result is left 2, period 1; with true it
  // is left 0, period 3.
  usize left = 0, right = 1, offset = 0, period = 1;
  while (right + offset < n) {
    u8 x = a[right + offset];
    u8 y = a[left + offset];
    // The rival loses, so no suffix starting in the stretch just compared can win; the whole
    // stretch joins the best suffix, whose period grows to cover it.
    if ((x < y && !order_greater) || (x > y && order_greater)) {
      right += offset + 1;
      offset = 0;
      period = right - left;
    } else if (x == y) {
      // One full period has repeated, so the rival moves on by that period and the comparison
      // starts afresh.
      if (offset + 1 == period) {
        right += offset + 1;
        offset = 0;
      } else {
        offset += 1;
      }
    } else {
      // The rival wins and becomes the best suffix; what was learnt about the old period no longer
      // holds.
      left = right;
      right += 1;
      offset = 0;
      period = 1;
    }
  }
  *out_left = left;
  *out_period = period;
}

// Byte k of the reversed needle is `a[n - 1 - k]`, so nothing is copied. The result counts from
// the needle's end, and `new_` subtracts it from n to get a position.
usize TwoWaySearcher::reverse_maximal_suffix(Bytes arr, usize known_period, bool order_greater) {
  const u8* a = arr.ptr;
  const usize n = arr.len_;
  usize left = 0, right = 1, offset = 0, period = 1;
  while (right + offset < n) {
    u8 x = a[n - (1 + right + offset)];
    u8 y = a[n - (1 + left + offset)];
    if ((x < y && !order_greater) || (x > y && order_greater)) {
      right += offset + 1;
      offset = 0;
      period = right - left;
    } else if (x == y) {
      if (offset + 1 == period) {
        right += offset + 1;
        offset = 0;
      } else {
        offset += 1;
      }
    } else {
      left = right;
      right += 1;
      offset = 0;
      period = 1;
    }
    // The period cannot exceed that of the whole needle, which the caller already knows, so
    // reaching it settles `left`.
    if (period == known_period) break;
  }
  return left;
}

TwoWaySearcher TwoWaySearcher::new_(Bytes needle, usize end) {
  const u8* nd = needle.ptr;
  const usize n = needle.len_;
  usize cp_false, p_false, cp_true, p_true;
  maximal_suffix(needle, false, &cp_false, &p_false);
  maximal_suffix(needle, true, &cp_true, &p_true);
  // The later of the two starts is a critical position: there the local period equals the needle's
  // period, which is what makes the shifts in `next` correct.
  usize crit_pos = cp_false > cp_true ? cp_false : cp_true;
  usize period = cp_false > cp_true ? p_false : p_true;

  auto byteset_of = [](const u8* p, usize len) {
    u64 s = 0;
    for (usize i = 0; i < len; ++i) s |= u64{1} << (p[i] & 63);
    return s;
  };

  bool short_period = true;
  // The suffix's period holds for the whole needle only if the left part repeats one period later.
  // "abab" (crit_pos 1, period 2) passes; "aab" (crit_pos 2, period 1) fails at i = 1. The index
  // stays in range because the period is at most n - crit_pos.
  for (usize i = 0; i < crit_pos; ++i)
    if (nd[i] != nd[period + i]) {
      short_period = false;
      break;
    }

  TwoWaySearcher t{};
  t.position = 0;
  t.end = end;
  t.crit_pos = crit_pos;
  if (short_period) {
    // The period is exact: remember matched prefixes to stay linear.
    usize l1 = reverse_maximal_suffix(needle, period, false);
    usize l2 = reverse_maximal_suffix(needle, period, true);
    // For "abab" the reversed scans give 0 and 1, so the backward search splits at 4 - 1 = 3.
    t.crit_pos_back = n - (l1 > l2 ? l1 : l2);
    t.period = period;
    // One period holds every byte value of the needle, so the rest need not be added.
    t.byteset = byteset_of(nd, period);
    t.memory = 0;
    // `memory_back` is the index from which the needle is known to match, so n means nothing is
    // known yet.
    t.memory_back = n;
  } else {
    // Only a lower bound on the period is known; shifting by it is safe.
    t.crit_pos_back = crit_pos;
    // For "aab" this is max(2, 1) + 1 = 3.
    t.period = (crit_pos > n - crit_pos ? crit_pos : n - crit_pos) + 1;
    t.byteset = byteset_of(nd, n);
    // This value also serves as the case marker that `long_period()` tests, so the searches must
    // not overwrite it.
    t.memory = LONG_PERIOD;
    t.memory_back = LONG_PERIOD;
  }
  return t;
}

namespace {

// Rough rank of how often a byte occurs in text, higher is more common:
// English letter frequencies, then spacing and punctuation.
constexpr u8 rank_of(u8 b) {
  // Ranks fall by 6 a letter, from 250 for 'e' to 100 for 'z', so the cast to `u8` loses nothing.
  const char* by_freq = "etaoinshrdlcumwfgypbvkjxqz";
  if (b == ' ') return 255;
  for (u8 i = 0; by_freq[i]; ++i)
    if (b == static_cast<u8>(by_freq[i])) return static_cast<u8>(250 - 6 * i);
  if (b == '\n' || b == ',' || b == '.') return 120;
  if (b >= 'A' && b <= 'Z') return 60;
  if (b >= '0' && b <= '9') return 70;
  if (b >= 0x80) return 80;
  return 30;
}
struct RankTable {
  u8 rank[256];
};
constexpr RankTable make_ranks() {
  RankTable t{};
  for (unsigned b = 0; b < 256; ++b) t.rank[b] = rank_of(u8(b));
  return t;
}
constexpr RankTable RANKS = make_ranks();
inline u8 byte_rank(u8 b) { return RANKS.rank[b]; }

}  // namespace

Prefilter Prefilter::for_needle(Bytes needle) {
  Prefilter p;
  // A pair needs two offsets, so a needle of one byte leaves the filter disabled.
  if (needle.len_ < 2) return p;
  // Ties keep the earlier offset. For "hello" the first 'l' (rank 190) wins at offset 2, and 'h'
  // (208) at offset 0 becomes the second byte.
  usize best = 0;
  for (usize i = 1; i < needle.len_; ++i)
    if (byte_rank(needle.ptr[i]) < byte_rank(needle.ptr[best])) best = i;
  // The second byte: the rarest of another value if there is one (a
  // repeated byte, as in "pp", mostly comes as a pair in text too).
  usize second = best == 0 ? 1 : 0;
  // A value different from the best byte beats an equal one whatever their ranks; rank decides
  // only between two of the same sort.
  auto better = [&](usize i) {
    bool di = needle.ptr[i] != needle.ptr[best], ds = needle.ptr[second] != needle.ptr[best];
    if (di != ds) return di;
    return byte_rank(needle.ptr[i]) < byte_rank(needle.ptr[second]);
  };
  for (usize i = 0; i < needle.len_; ++i)
    if (i != best && better(i)) second = i;
  p.byte1 = needle.ptr[best];
  p.offset1 = best;
  p.byte2 = needle.ptr[second];
  p.offset2 = second;
  p.enabled = true;
  p.level = arch::simd_level();
  return p;
}

namespace {

inline u64 load_unaligned(const u8* p) {
  u64 w;
  ::memcpy(&w, p, sizeof w);
  return w;
}
// High bit set in every byte of `x` that is zero (and possibly in bytes
// above one that is: those are only false candidates, checked later).
inline u64 zero_bytes(u64 x) { return (x - mc::LO) & ~x & mc::HI; }

// The scalar form of the vector scans: eight window positions per word.
simd::PairResult swar_scan(const simd::PairQuery& q, const u8* h, usize from, usize last) {
  const u64 r1 = mc::repeat_byte(q.b1), r2 = mc::repeat_byte(q.b2);
  usize found = 0;
  usize p = from;
  auto verify = [&](usize c) { return ::memcmp(h + c, q.needle, q.needle_len) == 0; };
  // Position p + 7 must still be a valid window start, which also keeps both loads inside the last
  // window. Testing `p <= last` first stops the subtraction from wrapping.
  while (p <= last && last - p >= 7) {
    // XOR turns a byte equal to the wanted one into zero, and the AND keeps the positions where
    // both bytes fit. Byte k of the result stands for window position p + k.
    u64 m = zero_bytes(load_unaligned(h + p + q.off1) ^ r1) & zero_bytes(load_unaligned(h + p + q.off2) ^ r2);
    if (m) {
      do {
        // On a little-endian load the lowest flag is the earliest position: a flag at bit 23 gives
        // 23 / 8 = 2.
        usize c = p + static_cast<usize>(::std::countr_zero(m)) / 8;
        // zero_bytes may flag a byte above a true zero: check the pair.
        if (h[c + q.off1] == q.b1 && h[c + q.off2] == q.b2) {
          ++found;
          if (verify(c)) return {c, found, true};
        }
        // Clearing the lowest flag visits candidates in rising order, so the first one confirmed
        // is the leftmost match.
        m &= m - 1;
      } while (m);
      // The totals include earlier calls. The scan gives up once there are 16 candidates averaging
      // under 32 bytes each: 16 in 400 bytes is too dense, as 400 < 512. All eight positions of
      // this word are done by then, so p + 8 is where to resume.
      usize cands = q.candidates + found, scanned = q.scanned + (p + 8 - from);
      if (cands >= 16 && scanned < cands * 32) return {p + 8, found, false};
    }
    p += 8;
  }
  // The last positions, fewer than eight, are tested one at a time.
  for (; p <= last; ++p) {
    if (h[p + q.off1] == q.b1 && h[p + q.off2] == q.b2) {
      ++found;
      if (verify(p)) return {p, found, true};
    }
  }
  return {last + 1, found, false};
}

}  // namespace

simd::PairResult Prefilter::find(const u8* h, usize from, usize last, Bytes needle) const {
  // The running totals go along so that density is judged over the whole search, not over one
  // call.
  simd::PairQuery q{byte1, byte2, offset1, offset2, needle.ptr, needle.len_, candidates, scanned};
  switch (level) {
    case arch::SimdLevel::Avx512:
      return simd::pair_scan_avx512(h, from, last, q);
    case arch::SimdLevel::Avx2:
      return simd::pair_scan_avx2(h, from, last, q);
    case arch::SimdLevel::Sse41:
      return simd::pair_scan_sse41(h, from, last, q);
    case arch::SimdLevel::Scalar:
      break;
  }
  return swar_scan(q, h, from, last);
}

// Forward search over haystack[position..end].
Option<Match> TwoWaySearcher::next(Bytes haystack, Bytes needle, Prefilter* pf) {
  // The state holds only values derived from the needle, so callers must pass the same haystack
  // and needle on every call.
  const u8* h = haystack.ptr;
  const u8* nd = needle.ptr;
  const usize n = needle.len_;
  const usize limit = end;
  const bool long_p = long_period();
  for (;;) {
  search:
    // The first test guards the unsigned subtraction. Setting `position` to the limit keeps later
    // calls at None and tells `StrSearcher::next` where the last gap ends.
    if (position > limit || limit - position < n) {
      position = limit;
      return None;
    }
    // Jumping ahead is safe whenever no matched prefix is remembered.
    if (pf && pf->enabled && (long_p || memory == 0)) {
      // The last offset at which a whole needle still fits before the limit.
      const usize last = limit - n;
      simd::PairResult r = pf->find(h, position, last, needle);
      pf->candidates += r.candidates;
      // A finished scan may report a position past `last`, so the count is capped at last + 1.
      pf->scanned += (r.pos > last ? last + 1 : r.pos) - position;
      if (r.found) {
        position = r.pos + n;
        if (!long_p) memory = 0;
        return Some(Match{r.pos, r.pos + n});
      }
      if (r.pos > last) {
        position = limit;
        return None;
      }
      // Candidates came too densely: plain Two-Way from here on.
      position = r.pos;
      // The filter stays off for the rest of this searcher's life; Two-Way resumes at a position
      // with no match before it.
      pf->enabled = false;
      continue;
    }
    // If the window's last byte is not in the needle, every window covering it fails, so the whole
    // length is skipped. A set bit proves nothing: 'a' (97) and '!' (33) share bit 33.
    if (!byteset_contains(h[position + n - 1])) {
      position += n;
      if (!long_p) memory = 0;
      continue;
    }
    // The right part is compared first, left to right, skipping bytes already known to match.
    usize start = long_p ? crit_pos : (crit_pos > memory ? crit_pos : memory);
    for (usize i = start; i < n; ++i) {
      if (nd[i] != h[position + i]) {
        // For "abab" with crit_pos 1, a mismatch at i = 3 moves the window by 3.
        position += i - crit_pos + 1;
        if (!long_p) memory = 0;
        goto search;
      }
    }
    usize stop = long_p ? 0 : memory;
    for (usize i = crit_pos; i > stop; --i) {
      if (nd[i - 1] != h[position + i - 1]) {
        position += period;
        // After a move by one period the needle's first n - period bytes lie on text that has just
        // matched: 2 bytes for "abab". Not comparing them again keeps the search linear.
        if (!long_p) memory = n - period;
        goto search;
      }
    }
    usize match_pos = position;
    // Stepping over the whole match is what keeps successive matches from overlapping.
    position += n;
    if (!long_p) memory = 0;
    return Some(Match{match_pos, match_pos + n});
  }
}

// The mirror image: the window slides left from `end`, the halves swap
// roles around `crit_pos_back`, and `memory_back` marks a matched suffix.
Option<Match> TwoWaySearcher::next_back(Bytes haystack, Bytes needle) {
  const u8* h = haystack.ptr;
  const u8* nd = needle.ptr;
  const usize n = needle.len_;
  // The forward cursor is the lower limit, so a backward match cannot reach into text the forward
  // search has passed.
  const usize floor = position;
  const bool long_p = long_period();
  for (;;) {
  search:
    if (end < floor || end - floor < n) {
      end = floor;
      return None;
    }
    usize front = end - n;
    // Here the window's first byte is tested, since it is the one that stays covered as the window
    // moves left.
    if (!byteset_contains(h[front])) {
      end -= n;
      if (!long_p) memory_back = n;
      continue;
    }
    usize crit = long_p ? crit_pos_back : (crit_pos_back < memory_back ? crit_pos_back : memory_back);
    for (usize i = crit; i > 0; --i) {
      if (nd[i - 1] != h[front + i - 1]) {
        // The mismatch is at byte i - 1: for "abab" with crit_pos_back 3, one at byte 2 moves the
        // window by 1, one at byte 0 by 3.
        end -= crit_pos_back - (i - 1);
        if (!long_p) memory_back = n;
        goto search;
      }
    }
    usize needle_end = long_p ? n : memory_back;
    for (usize i = crit_pos_back; i < needle_end; ++i) {
      if (nd[i] != h[front + i]) {
        end -= period;
        // After the move, the needle's bytes from `period` on lie on text already matched, so the
        // next right-part check stops there.
        if (!long_p) memory_back = period;
        goto search;
      }
    }
    end -= n;
    if (!long_p) memory_back = n;
    return Some(Match{front, front + n});
  }
}

// ---- StrSearcher ----------------------------------------------------------

StrSearcher::StrSearcher(Str haystack_, Str needle_) : haystack(haystack_), needle(needle_) {
  if (needle.is_empty()) {
    kind_ = Kind::Empty;
    empty_ = EmptyNeedle{0, haystack.len(), true, true};
  } else {
    kind_ = Kind::TwoWay;
    two_way_ = TwoWaySearcher::new_(needle.as_bytes(), haystack.len());
    prefilter_ = Prefilter::for_needle(needle.as_bytes());
  }
  step_fw_ = 0;
  step_bw_ = haystack.len();
}

SearchStep StrSearcher::next() {
  if (kind_ == Kind::Empty) {
    // An empty match before every character and at the end.
    EmptyNeedle& e = empty_;
    bool is_match = e.is_match_fw;
    // The flag flips on each call, so "ab" gives match(0, 0), reject(0, 1), match(1, 1), reject(1,
    // 2), match(2, 2), then done.
    e.is_match_fw = !e.is_match_fw;
    usize pos = e.position;
    if (is_match) return SearchStep::match(pos, pos);
    if (pos >= e.end) {
      e.is_match_fw = false;  // done stays done
      return SearchStep::done();
    }
    // The width is read from a character's first byte, so `position` must stay on a character
    // boundary; it starts at 0 and moves by whole characters.
    e.position += utf8_char_width(haystack.as_ptr()[pos]);
    return SearchStep::reject(pos, e.position);
  }
  if (pending_fw_.is_none()) {
    auto m = two_way_.next(haystack.as_bytes(), needle.as_bytes(), &prefilter_);
    if (m.is_none()) {
      // After a failed search the cursor stands at the back cursor, which may lie before the
      // haystack's end; the final reject stops there.
      usize stop = two_way_.position;
      if (step_fw_ < stop) {
        SearchStep s = SearchStep::reject(step_fw_, stop);
        step_fw_ = stop;
        return s;
      }
      return SearchStep::done();
    }
    pending_fw_ = m;
  }
  // A match is given only once the gap before it is reported: "ab" in "xxab" yields reject(0, 2),
  // and the next call match(2, 4) without searching again.
  Match m = *pending_fw_;
  if (step_fw_ < m.start) {
    SearchStep s = SearchStep::reject(step_fw_, m.start);
    step_fw_ = m.start;
    return s;
  }
  pending_fw_.reset();
  step_fw_ = m.end;
  return SearchStep::match(m.start, m.end);
}

SearchStep StrSearcher::next_back() {
  if (kind_ == Kind::Empty) {
    EmptyNeedle& e = empty_;
    bool is_match = e.is_match_bw;
    e.is_match_bw = !e.is_match_bw;
    usize end = e.end;
    if (is_match) return SearchStep::match(end, end);
    if (end <= e.position) {
      e.is_match_bw = false;
      return SearchStep::done();
    }
    const u8* p = haystack.as_ptr() + end;
    next_code_point_reverse(p);
    e.end = static_cast<usize>(p - haystack.as_ptr());
    return SearchStep::reject(e.end, end);
  }
  if (pending_bw_.is_none()) {
    auto m = two_way_.next_back(haystack.as_bytes(), needle.as_bytes());
    if (m.is_none()) {
      // A failed backward search leaves `end` at the forward cursor, so the final reject starts
      // there.
      usize stop = two_way_.end;
      if (step_bw_ > stop) {
        SearchStep s = SearchStep::reject(stop, step_bw_);
        step_bw_ = stop;
        return s;
      }
      return SearchStep::done();
    }
    pending_bw_ = m;
  }
  Match m = *pending_bw_;
  if (step_bw_ > m.end) {
    SearchStep s = SearchStep::reject(m.end, step_bw_);
    step_bw_ = m.end;
    return s;
  }
  pending_bw_.reset();
  step_bw_ = m.start;
  return SearchStep::match(m.start, m.end);
}

Option<Match> StrSearcher::next_match() {
  if (kind_ == Kind::Empty) {
    for (;;) {
      SearchStep s = next();
      if (s.kind == SearchStep::Kind::Match) return Some(Match{s.start, s.end});
      if (s.kind == SearchStep::Kind::Done) return None;
    }
  }
  // The Two-Way cursor is already past a parked match, so searching again here would lose it.
  if (pending_fw_.is_some()) {
    Match m = *pending_fw_;
    pending_fw_.reset();
    step_fw_ = m.end;
    return Some(m);
  }
  auto m = two_way_.next(haystack.as_bytes(), needle.as_bytes(), &prefilter_);
  // Keeping the step cursor level means a later `next()` does not report a gap this call skipped.
  step_fw_ = m.is_some() ? m->end : two_way_.position;
  return m;
}

Option<Match> StrSearcher::next_match_back() {
  if (kind_ == Kind::Empty) {
    for (;;) {
      SearchStep s = next_back();
      if (s.kind == SearchStep::Kind::Match) return Some(Match{s.start, s.end});
      if (s.kind == SearchStep::Kind::Done) return None;
    }
  }
  if (pending_bw_.is_some()) {
    Match m = *pending_bw_;
    pending_bw_.reset();
    step_bw_ = m.start;
    return Some(m);
  }
  auto m = two_way_.next_back(haystack.as_bytes(), needle.as_bytes());
  // The step cursor follows the backward search for the same reason as in `next_match`.
  step_bw_ = m.is_some() ? m->start : two_way_.end;
  return m;
}

// ---- SplitInternal --------------------------------------------------------

Option<Str> SplitInternal::get_end() {
  // Without `allow_trailing_empty` an empty rest gives None.
  if (!finished && (allow_trailing_empty || end_ > start)) {
    finished = true;
    return Some(Str(matcher.haystack.data() + start, end_ - start));
  }
  return None;
}

Option<Str> SplitInternal::next() {
  if (finished) return None;
  auto m = matcher.next_match();
  // A match past the back cursor belongs to pieces already handed out.
  if (m.is_some() && m->end <= end_) {
    // For "a,b" the match 1..2 gives "a" and sets `start` to 2; the next call finds no separator
    // and `get_end` gives "b".
    Str piece(matcher.haystack.data() + start, m->start - start);
    start = m->end;
    return Some(piece);
  }
  return get_end();
}

Option<Str> SplitInternal::next_back() {
  if (finished) return None;
  if (!allow_trailing_empty) {
    // The last piece is skipped when it is empty.
    allow_trailing_empty = true;
    // The flag is now true, so this recurses only once. For "a,b," the inner call yields the empty
    // piece after the last comma, which is dropped, and the search below gives "b". The flag stays
    // true because a later empty piece is a real one: in "a,,b,", once the back has given "b" and
    // the front "a", the empty middle piece must still come out.
    Option<Str> last = next_back();
    if (last.is_some() && !last->is_empty()) return last;
    if (finished) return None;
  }
  auto m = matcher.next_match_back();
  if (m.is_some() && m->start >= start) {
    Str piece(matcher.haystack.data() + m->end, end_ - m->end);
    end_ = m->start;
    return Some(piece);
  }
  // No separator is left, so the whole remaining stretch is the last piece, even when empty.
  finished = true;
  return Some(Str(matcher.haystack.data() + start, end_ - start));
}

}  // namespace tarn::core::str::pattern

#include "tarn/core/fmt/mod.hpp"

namespace tarn::core::str::pattern {

fmt::Result SearchStep::fmt_debug(fmt::Formatter& f) const {
  switch (kind) {
    case Kind::Match: return f.debug_tuple("Match").field(start).field(end).finish();
    case Kind::Reject: return f.debug_tuple("Reject").field(start).field(end).finish();
    default: return f.write_str("Done");
  }
}

fmt::Result CharSearcher::fmt_debug(fmt::Formatter& f) const {
  // All four bytes are printed, whatever `utf8_size` says.
  Bytes enc(utf8_encoded, 4);
  return f.debug_struct("CharSearcher")
      .field("haystack", haystack)
      .field("finger", finger)
      .field("finger_back", finger_back)
      .field("needle", needle)
      .field("utf8_size", utf8_size)
      .field("utf8_encoded", enc)
      .finish();
}

fmt::Result EmptyNeedle::fmt_debug(fmt::Formatter& f) const {
  return f.debug_struct("EmptyNeedle")
      .field("position", position)
      .field("end", end)
      .field("is_match_fw", is_match_fw)
      .field("is_match_bw", is_match_bw)
      .finish();
}

fmt::Result TwoWaySearcher::fmt_debug(fmt::Formatter& f) const {
  return f.debug_struct("TwoWaySearcher")
      .field("crit_pos", crit_pos)
      .field("crit_pos_back", crit_pos_back)
      .field("period", period)
      .field("byteset", byteset)
      .field("position", position)
      .field("end", end)
      .field("memory", memory)
      .field("memory_back", memory_back)
      .finish();
}

namespace {
// The `searcher` field: which implementation, with its state.
struct ImplView {
  const StrSearcher* s;
  fmt::Result fmt_debug(fmt::Formatter& f) const {
    // Both states exist as members, but the constructor fills in only the one for its kind, so
    // only that one is shown.
    if (s->is_empty_needle()) return f.debug_tuple("Empty").field(s->empty()).finish();
    return f.debug_tuple("TwoWay").field(s->two_way()).finish();
  }
};
}  // namespace

fmt::Result SplitInternal::fmt_debug(fmt::Formatter& f) const {
  return f.debug_struct("SplitInternal")
      .field("start", start)
      .field("end", end_)
      .field("matcher", matcher)
      .field("allow_trailing_empty", allow_trailing_empty)
      .field("finished", finished)
      .finish();
}

fmt::Result StrSearcher::fmt_debug(fmt::Formatter& f) const {
  // The prefilter, parked matches and step cursors do not appear in the output.
  ImplView v{this};
  return f.debug_struct("StrSearcher")
      .field("haystack", haystack)
      .field("needle", needle)
      .field("searcher", v)
      .finish();
}

}  // namespace tarn::core::str::pattern
