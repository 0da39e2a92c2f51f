// w * 10^q rounded to a float from one or two 64x64-bit products with a
// truncated 128-bit power of ten, after Lemire, "Number Parsing at a Gigabyte
// per Second" (2021). The product is only ever too small, by less than w
// units of its lowest 64 bits, so the answer is taken only when that error
// cannot move it across a rounding boundary; otherwise the caller decides.
#pragma once

#include <bit>

#include "tarn/core/num/dec2flt/rawfp.hpp"
#include "tarn/core/option.hpp"
#include "tarn/core/primitive.hpp"

namespace tarn::core::num::dec2flt::lemire {

namespace shortest {
// The shortest-printing table: g(e) = floor(10^e * 2^(127 - floor(e log2 10))) + 1.
#include "tarn/core/num/flt2dec/strategy/schubfach_table.inc"
}  // namespace shortest

inline constexpr i32 MIN_Q = shortest::G_MIN_E;
inline constexpr i32 MAX_Q = shortest::G_MAX_E;
inline constexpr usize LEN = static_cast<usize>(MAX_Q - MIN_Q + 1);

// Row q - MIN_Q is floor(10^q * 2^(127 - floor(q log2 10))): in [2^127, 2^128),
// exact while 5^q fits, one less than the printing table's entry.
struct Pow10 {
  u64 hi;
  u64 lo;
};
inline constexpr struct Table {
  Pow10 row[LEN];
  constexpr Table() : row{} {
    for (usize i = 0; i < LEN; ++i) {
      u64 hi = shortest::G_TABLE[i][0], lo = shortest::G_TABLE[i][1];
      row[i] = Pow10{lo == 0 ? hi - 1 : hi, lo - 1};
    }
  }
} TABLE{};

// floor(q log2 10) for |q| <= 1000.
constexpr i32 floor_log2_pow10(i32 q) { return (q * 217706) >> 16; }

// The float nearest to w * 10^q for 0 < w and MIN_Q <= q <= MAX_Q, or None
// when the product leaves it undecided (near a halfway point), or when the
// result is not a normal float.
template <class F>
[[gnu::always_inline]] inline Option<F> round(u64 w, i32 q) {
  using R = rawfp::RawFloat<F>;
  const Pow10 t = TABLE.row[q - MIN_Q];
  const int lz = ::std::countl_zero(w);
  w <<= lz;
  u128 p = static_cast<u128>(w) * t.hi;
  u64 hi = static_cast<u64>(p >> 64), lo = static_cast<u64>(p);
  // The missing low part adds less than one unit to hi; it matters only
  // when the bits below the rounding bit (at least 9 of them) are all ones.
  constexpr u64 LOW9 = 0x1FF;
  if ((hi & LOW9) == LOW9) [[unlikely]] {
    u128 p2 = static_cast<u128>(w) * t.lo;
    u64 mid = lo + static_cast<u64>(p2 >> 64);
    hi += mid < lo;
    lo = mid;
    // Still short by less than one unit of lo: a carry into hi is possible.
    if ((hi & LOW9) == LOW9 && lo == ~u64{0}) return None;
  }
  const int upper = static_cast<int>(hi >> 63);
  // The significand and one rounding bit, and the bits below that.
  const int shift = 64 - R::SIG_BITS - 2 + upper;
  u64 m = hi >> shift;
  // A rounding bit with nothing seen below it may be an exact tie.
  if ((m & 1) && (hi & ((u64{1} << shift) - 1)) == 0 && lo == 0) return None;
  m = (m + 1) >> 1;  // rounding bit set: not a tie, so up
  int k = floor_log2_pow10(q) + shift + 2 - lz;
  if (m >> R::SIG_BITS) {
    m >>= 1;
    ++k;
  }
  if (static_cast<u32>(k - R::MIN_EXP_INT) > static_cast<u32>(R::MAX_EXP_INT - R::MIN_EXP_INT))
    return None;  // subnormal or out of range
  return Some(R::encode(m, k));
}

}  // namespace tarn::core::num::dec2flt::lemire
