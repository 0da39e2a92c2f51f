// The lookup-table UTF-8 check of J. Keiser and D. Lemire, "Validating UTF-8
// in less than one instruction per byte" (2021), written once over a vector
// type V and compiled per instruction set. Three 16-entry tables, indexed by
// the high and low nibble of each byte's predecessor and the high nibble of
// the byte, each give a bit set of the faults a two-byte window may show;
// their AND is the faults present. Third and fourth bytes of a sequence are
// the one place where two continuation bytes may follow each other, which a
// saturated subtraction on the bytes two and three back decides.
//
// Include only from the per-level files, after defining V in an anonymous
// namespace: every instantiation must stay local to its file.
#pragma once

#include "tarn/core/primitive.hpp"

namespace tarn::core::str::simd::detail {

// Fault bits of a two-byte window (predecessor, byte).
inline constexpr u8 TOO_SHORT = 1 << 0;   // a lead not followed by a continuation
inline constexpr u8 TOO_LONG = 1 << 1;    // a continuation after ASCII
inline constexpr u8 OVERLONG_3 = 1 << 2;  // E0 80..9F
inline constexpr u8 TOO_LARGE = 1 << 3;   // F4 90..BF, F5 and up
inline constexpr u8 SURROGATE = 1 << 4;   // ED A0..BF
inline constexpr u8 OVERLONG_2 = 1 << 5;  // C0, C1 then a continuation
inline constexpr u8 TOO_LARGE_1000 = 1 << 6;  // F5 and up, then 80..8F
inline constexpr u8 OVERLONG_4 = 1 << 6;      // F0 80..8F
inline constexpr u8 TWO_CONTS = 1 << 7;   // two continuations (an error unless a 3rd/4th byte)
inline constexpr u8 CARRY = TOO_SHORT | TOO_LONG | TWO_CONTS;

inline constexpr u8 BYTE_1_HIGH[16] = {
    TOO_LONG, TOO_LONG, TOO_LONG, TOO_LONG, TOO_LONG, TOO_LONG, TOO_LONG, TOO_LONG,  // ASCII
    TWO_CONTS, TWO_CONTS, TWO_CONTS, TWO_CONTS,                                      // continuation
    TOO_SHORT | OVERLONG_2,                                                          // C_
    TOO_SHORT,                                                                       // D_
    TOO_SHORT | OVERLONG_3 | SURROGATE,                                              // E_
    TOO_SHORT | TOO_LARGE | TOO_LARGE_1000 | OVERLONG_4,                             // F_
};
inline constexpr u8 BYTE_1_LOW[16] = {
    CARRY | OVERLONG_3 | OVERLONG_2 | OVERLONG_4,  // _0
    CARRY | OVERLONG_2,                            // _1
    CARRY,
    CARRY,
    CARRY | TOO_LARGE,  // _4
    CARRY | TOO_LARGE | TOO_LARGE_1000,
    CARRY | TOO_LARGE | TOO_LARGE_1000,
    CARRY | TOO_LARGE | TOO_LARGE_1000,
    CARRY | TOO_LARGE | TOO_LARGE_1000,
    CARRY | TOO_LARGE | TOO_LARGE_1000,
    CARRY | TOO_LARGE | TOO_LARGE_1000,
    CARRY | TOO_LARGE | TOO_LARGE_1000,
    CARRY | TOO_LARGE | TOO_LARGE_1000,
    CARRY | TOO_LARGE | TOO_LARGE_1000 | SURROGATE,  // _D
    CARRY | TOO_LARGE | TOO_LARGE_1000,
    CARRY | TOO_LARGE | TOO_LARGE_1000,
};
inline constexpr u8 BYTE_2_HIGH[16] = {
    TOO_SHORT, TOO_SHORT, TOO_SHORT, TOO_SHORT, TOO_SHORT, TOO_SHORT, TOO_SHORT, TOO_SHORT,  // ASCII
    TOO_LONG | OVERLONG_2 | TWO_CONTS | OVERLONG_3 | TOO_LARGE_1000 | OVERLONG_4,            // 8_
    TOO_LONG | OVERLONG_2 | TWO_CONTS | OVERLONG_3 | TOO_LARGE,                              // 9_
    TOO_LONG | OVERLONG_2 | TWO_CONTS | SURROGATE | TOO_LARGE,                               // A_
    TOO_LONG | OVERLONG_2 | TWO_CONTS | SURROGATE | TOO_LARGE,                               // B_
    TOO_SHORT, TOO_SHORT, TOO_SHORT, TOO_SHORT,                                              // leads
};
// A block whose last bytes start a sequence it does not finish: above these
// limits at its last three positions (F0.., E0.., C0..).
inline constexpr u8 INCOMPLETE_LIMIT_TAIL[3] = {0xF0 - 1, 0xE0 - 1, 0xC0 - 1};

template <class V>
struct Utf8Check {
  using T = typename V::T;
  static constexpr usize W = sizeof(T);

  T t1h = V::table(BYTE_1_HIGH);
  T t1l = V::table(BYTE_1_LOW);
  T t2h = V::table(BYTE_2_HIGH);
  T nibble = V::splat(0x0F);
  T third = V::splat(0xE0 - 0x80);
  T fourth = V::splat(0xF0 - 0x80);
  T high = V::splat(0x80);
  T limit = V::incomplete_limit(INCOMPLETE_LIMIT_TAIL);

  T faults(T input, T prev) const {
    T prev1 = V::template prev<1>(input, prev);
    T b1h = V::lookup(t1h, V::and_(V::shr4(prev1), nibble));
    T b1l = V::lookup(t1l, V::and_(prev1, nibble));
    T b2h = V::lookup(t2h, V::and_(V::shr4(input), nibble));
    T special = V::and_(V::and_(b1h, b1l), b2h);
    T prev2 = V::template prev<2>(input, prev);
    T prev3 = V::template prev<3>(input, prev);
    T must23 = V::or_(V::subs(prev2, third), V::subs(prev3, fourth));
    return V::xor_(V::and_(must23, high), special);
  }
};

template <class V>
usize utf8_prefix(const u8* p, usize n) {
  using T = typename V::T;
  constexpr usize W = sizeof(T);
  constexpr usize PER = 64 / W;
  const Utf8Check<V> c;
  T prev = V::zero();
  T prev_incomplete = V::zero();
  usize i = 0;
  for (; i + 64 <= n; i += 64) {
    T in[PER];
    for (usize k = 0; k < PER; ++k) in[k] = V::load(p + i + k * W);
    T any = in[0];
    for (usize k = 1; k < PER; ++k) any = V::or_(any, in[k]);
    T err;
    if (V::is_ascii(any)) {
      // Only an unfinished sequence from the block before can fail here.
      err = prev_incomplete;
    } else {
      err = c.faults(in[0], prev);
      for (usize k = 1; k < PER; ++k) err = V::or_(err, c.faults(in[k], in[k - 1]));
      prev_incomplete = V::subs(in[PER - 1], c.limit);
    }
    if (V::nonzero(err)) return i;
    prev = in[PER - 1];
    if (V::is_ascii(any)) {
      // Inside a run of ASCII (nothing unfinished before it): four blocks
      // per test, as fast as the loads go.
      usize j = i + 64;
      while (j + 256 <= n) {
        T a = V::load(p + j);
        for (usize k = 1; k < 4 * PER; ++k) a = V::or_(a, V::load(p + j + k * W));
        if (!V::is_ascii(a)) break;
        j += 256;
      }
      if (j != i + 64) {
        i = j - 64;
        prev = V::load(p + j - W);
      }
    }
  }
  return i;
}

}  // namespace tarn::core::str::simd::detail
