/*
 * Turns integer magnitudes into decimal, radix and scientific text. Division yields the lowest
 * digits first, so the digit loops fill a buffer from its end backwards; sign and prefix go to the
 * formatter separately, to be placed with the padding. A 128-bit decimal is first cut by udiv_1e19
 * into 19-digit chunks that parse_u64_into can render in 64-bit arithmetic. The tables are
 * constant, so calls share no state but the formatter they are given; fmt_pointer changes its
 * width and flags for one call and then restores them.
 */
#include "tarn/core/fmt/num.hpp"
#include "tarn/core/fmt/digits.hpp"
#include "tarn/core/num/pow10.hpp"

#include <cstring>

#include "tarn/core/fmt/compile.hpp"
#include "tarn/core/panicking.hpp"

namespace tarn::core::fmt::num {

const char DEC_DIGITS_LUT[200] = {
    '0', '0', '0', '1', '0', '2', '0', '3', '0', '4', '0', '5', '0', '6', '0', '7', '0', '8', '0', '9',
    '1', '0', '1', '1', '1', '2', '1', '3', '1', '4', '1', '5', '1', '6', '1', '7', '1', '8', '1', '9',
    '2', '0', '2', '1', '2', '2', '2', '3', '2', '4', '2', '5', '2', '6', '2', '7', '2', '8', '2', '9',
    '3', '0', '3', '1', '3', '2', '3', '3', '3', '4', '3', '5', '3', '6', '3', '7', '3', '8', '3', '9',
    '4', '0', '4', '1', '4', '2', '4', '3', '4', '4', '4', '5', '4', '6', '4', '7', '4', '8', '4', '9',
    '5', '0', '5', '1', '5', '2', '5', '3', '5', '4', '5', '5', '5', '6', '5', '7', '5', '8', '5', '9',
    '6', '0', '6', '1', '6', '2', '6', '3', '6', '4', '6', '5', '6', '6', '6', '7', '6', '8', '6', '9',
    '7', '0', '7', '1', '7', '2', '7', '3', '7', '4', '7', '5', '7', '6', '7', '7', '7', '8', '7', '9',
    '8', '0', '8', '1', '8', '2', '8', '3', '8', '4', '8', '5', '8', '6', '8', '7', '8', '8', '8', '9',
    '9', '0', '9', '1', '9', '2', '9', '3', '9', '4', '9', '5', '9', '6', '9', '7', '9', '8', '9', '9',
};

namespace {

// d must be below 100, since it indexes the 200-byte table at 2 * d.
inline void put_pair(u8* buf, usize at, usize d) { ::memcpy(buf + at, DEC_DIGITS_LUT + 2 * d, 2); }

inline Str tail(const u8* buf, usize from, usize end) { return Str(buf + from, end - from); }

// The largest power of ten that fits in a u64, so a remainder by it fits one too and has at most
// 19 digits.
constexpr u64 TEN19 = 10000000000000000000ull;

}  // namespace

usize dec_len(u64 n) {
  // From the bit length (1233 / 4096 is just below log10 2) and one
  // comparison; | 1: zero has one digit, and no power of ten above 1 is odd.
  unsigned bits = 64 - unsigned(__builtin_clzll(n | 1));
  usize len = ((bits * 1233) >> 12) + 1;
  // The estimate may be one too high. 999 and 1000 both have 10 bits and get len 4; 999 is below
  // 10^3 and drops to 3, 1000 keeps 4.
  return len - ((n | 1) < ::tarn::core::num::POW10_U64[len - 1]);
}

// Works down from buf + len. For n = 12345678901 and len 11, one step stores 45678901 at
// buf[3..11], then 23 goes to buf[1..3] and 1 to buf[0].
void write_dec_fixed(u64 n, usize len, u8* buf) {
  // Eight digits per step, the two halves of each step's four-digit groups
  // computed independently; then pairs.
  u8* p = buf + len;
  for (; len >= 8; len -= 8) {
    u32 low = u32(n % 100000000);
    n /= 100000000;
    u32 hi4 = low / 10000, lo4 = low % 10000;
    p -= 8;
    put_pair(p, 0, hi4 / 100);
    put_pair(p, 2, hi4 % 100);
    put_pair(p, 4, lo4 / 100);
    put_pair(p, 6, lo4 % 100);
  }
  // Fewer than eight digits are left, so given n < 10^len the value fits 32 bits.
  u32 rest = u32(n);
  for (; len >= 2; len -= 2) {
    p -= 2;
    put_pair(p, 0, rest % 100);
    rest /= 100;
  }
  if (len) p[-1] = u8('0' + rest);
}

usize write_dec_u64(u64 n, u8* buf) {
  usize len = dec_len(n);
  write_dec_fixed(n, len, buf);
  return len;
}

Result fmt_u64(u64 n, bool is_nonnegative, Formatter& f) {
  // No width, sign or prefix (most uses): straight to the sink, into its
  // own buffer when it lends one (the digits are stored in whole words).
  if (is_nonnegative && f.width().is_none() && (f.flags() & (FLAG_SIGN_PLUS | FLAG_ALTERNATE)) == 0) {
    usize len = digits::dec_len(n);
    // Asks for 8 bytes even for a shorter number, because the word store can run past the digits;
    // commit then claims only len.
    if (u8* p = f.room(len < 8 ? 8 : len)) {
      digits::put_fixed(n, len, p);
      f.commit(len);
      return OK;
    }
    // The text starts at buf[0], so the sink loads each word at the offset
    // it was stored at and takes the stored value without waiting.
    u8 buf[24];
    digits::put_fixed(n, len, buf);
    return f.write_str(Str(buf, len));
  }
  u8 buf[24];
  usize len = digits::put(n, buf);
  return f.pad_integral(is_nonnegative, Str(), Str(buf, len));
}

DivRem udiv_1e19(u128 n) {
  u64 high = static_cast<u64>(n >> 64);
  u64 low = static_cast<u64>(n);
  if (high == 0) {
    // low is below 2^64, which is less than 2 * 10^19, so the quotient can only be 0 or 1.
    if (low >= TEN19) return {1, low - TEN19};
    return {0, low};
  }
  // Shift-and-subtract, one quotient bit per step over the bits below the
  // top s - 1 that cannot reach D on their own.
  unsigned s = 65 - static_cast<unsigned>(__builtin_clzll(high));
  u128 r = n >> s;
  u128 q = n << (128 - s);
  u128 d = TEN19;
  u128 carry = 0;
  for (unsigned i = 0; i < s; ++i) {
    // q feeds dividend bits out at its top while quotient bits enter at its bottom, one step late
    // through carry. As r < d before the shift, one subtraction is enough to get back below d.
    r = (r << 1) | (q >> 127);
    q = (q << 1) | carry;
    if (r >= d) {
      r -= d;
      carry = 1;
    } else {
      carry = 0;
    }
  }
  // Places the last quotient bit, which is still waiting in carry.
  q = (q << 1) | carry;
  return {q, static_cast<u64>(r)};
}

void parse_u64_into(u64 n, u8* buf, usize* curr) {
  // The largest u64 has 20 digits, so 20 bytes before *curr keep c from passing below zero.
  if (!(*curr > 19)) core::panicking::panic("assertion failed: *curr > 19");
  usize c = *curr;
  // A split-off group fills all its places, zeros included; only the topmost group drops leading
  // zeros. After this branch n is at most 1844, so the next two are skipped.
  if (n >= 10000000000000000ull) {
    u64 lo = n % 10000000000000000ull;
    n /= 10000000000000000ull;
    for (int k = 0; k < 8; ++k) {
      put_pair(buf, c - 2, static_cast<usize>(lo % 100));
      lo /= 100;
      c -= 2;
    }
  }
  if (n >= 100000000) {
    u64 lo = n % 100000000;
    n /= 100000000;
    for (int k = 0; k < 4; ++k) {
      put_pair(buf, c - 2, static_cast<usize>(lo % 100));
      lo /= 100;
      c -= 2;
    }
  }
  if (n >= 10000) {
    u64 lo = n % 10000;
    n /= 10000;
    put_pair(buf, c - 2, static_cast<usize>(lo % 100));
    put_pair(buf, c - 4, static_cast<usize>(lo / 100));
    c -= 4;
  }
  if (n >= 100) {
    put_pair(buf, c - 2, static_cast<usize>(n % 100));
    n /= 100;
    c -= 2;
  }
  if (n < 10) {
    buf[--c] = static_cast<u8>('0' + n);
  } else {
    put_pair(buf, c - 2, static_cast<usize>(n));
    c -= 2;
  }
  *curr = c;
}

Result fmt_u128(u128 n, bool is_nonnegative, Formatter& f) {
  u8 buf[39];
  usize curr = 39;
  DivRem a = udiv_1e19(n);
  parse_u64_into(a.rem, buf, &curr);
  // The parser drops leading zeros, so the gap below a higher chunk must be filled. 10^19 splits
  // into 1 and 0: the 0 lands in buf[38], the fill covers buf[20..38], and the 1 goes to buf[19].
  if (a.quot != 0) {
    ::memset(buf + 20, '0', curr - 20);
    curr = 20;
    DivRem b = udiv_1e19(a.quot);
    parse_u64_into(b.rem, buf, &curr);
    // a.quot can reach about 3.4 * 10^19, so a third chunk is possible, but it is at most 3 and
    // takes the single byte buf[0].
    if (b.quot != 0) {
      ::memset(buf + 1, '0', curr - 1);
      curr = 0;
      buf[0] = static_cast<u8>('0' + static_cast<u64>(b.quot));
    }
  }
  return f.pad_integral(is_nonnegative, Str(), tail(buf, curr, 39));
}

// ---------------------------------------------------------------------------
// Radixes.

namespace {

struct RadixInfo {
  unsigned base;
  unsigned shift;
  Str prefix;
  char ten;  // digit character for 10
};

// Indexed by the numeric value of Radix, so the rows must stay in the order of its enumerators.
constexpr RadixInfo RADIX[4] = {
    {2, 1, "0b", '0'},
    {8, 3, "0o", '0'},
    {16, 4, "0x", 'a'},
    {16, 4, "0x", 'A'},
};

template <class U>
Result radix_generic(U x, Radix r, Formatter& f) {
  const RadixInfo& info = RADIX[static_cast<u8>(r)];
  // Sized for the longest case, a u128 in binary.
  u8 buf[128];
  usize curr = 128;
  const U mask = static_cast<U>(info.base - 1);
  // The body runs once even for x = 0, which gives the digit 0.
  do {
    u8 d = static_cast<u8>(x & mask);
    x >>= info.shift;
    buf[--curr] = d < 10 ? static_cast<u8>('0' + d) : static_cast<u8>(info.ten + (d - 10));
  } while (x != 0);
  return f.pad_integral(true, info.prefix, tail(buf, curr, 128));
}

}  // namespace

u8 radix_digit(Radix r, u8 x) {
  const RadixInfo& info = RADIX[static_cast<u8>(r)];
  if (x >= info.base)
    core::panicking::panic_fmt(format_args("number not in the range 0..={}: {}", info.base - 1, x),
                               Location::caller());
  return x < 10 ? static_cast<u8>('0' + x) : static_cast<u8>(info.ten + (x - 10));
}

Result fmt_radix_u64(u64 x, Radix r, Formatter& f) { return radix_generic<u64>(x, r, f); }
Result fmt_radix_u128(u128 x, Radix r, Formatter& f) {
  if ((x >> 64) == 0) return radix_generic<u64>(static_cast<u64>(x), r, f);
  return radix_generic<u128>(x, r, f);
}

// ---------------------------------------------------------------------------
// Scientific notation.

namespace {

template <class U>
usize digit_count(U n) {
  usize k = 1;
  while (n >= 10) {
    n /= 10;
    ++k;
  }
  return k;
}

template <class U>
Result exp_generic(U n, bool is_nonnegative, bool upper, Formatter& f) {
  usize e = 0;
  // The n >= 10 test keeps zero from looping forever. 1500 becomes n = 15, e = 2.
  while (n % 10 == 0 && n >= 10) {
    n /= 10;
    ++e;
  }
  usize added = 0;
  Option<usize> prec = f.precision();
  if (prec.is_some()) {
    usize p = *prec;
    usize k = digit_count(n) - 1;
    added = p > k ? p - k : 0;
    usize removed = k > p ? k - p : 0;
    if (removed > 0) {
      // Drops all surplus digits but the last, which then decides the rounding. 9996 at precision
      // 2 has one surplus digit, 6: 999 rounds to 1000, is cut to 100, and prints as 1.00e4.
      for (usize i = 1; i < removed; ++i) {
        n /= 10;
        ++e;
      }
      U rem = n % 10;
      n /= 10;
      ++e;
      if (rem >= 5) {
        n += 1;
        // A carry into a new leading digit (999 -> 1000) would add a digit;
        // drop it so exactly `p` fraction digits remain.
        if (digit_count(n) > p + 1) {
          n /= 10;
          ++e;
        }
      }
    }
  }
  u8 buf[40];
  usize curr = 40;
  // Each digit placed behind the point raises e by one, so 15 with e = 2 becomes 1.5 with e = 3.
  while (n >= 100) {
    curr -= 2;
    put_pair(buf, curr, static_cast<usize>(n % 100));
    n /= 100;
    e += 2;
  }
  usize m = static_cast<usize>(n);
  if (m >= 10) {
    buf[--curr] = static_cast<u8>('0' + m % 10);
    m /= 10;
    e += 1;
  }
  // The point only when a fraction digit follows (shifted digits or the
  // zeros precision adds); precision 0 therefore gives "1e3", not "1.e3".
  if (added != 0 || curr != 40) buf[--curr] = '.';
  buf[--curr] = static_cast<u8>('0' + m);

  u8 ebuf[3];
  ebuf[0] = upper ? 'E' : 'e';
  usize elen;
  if (e < 10) {
    ebuf[1] = static_cast<u8>('0' + e);
    elen = 2;
  } else {
    // A u128 has at most 39 digits, so e never exceeds 38 and two places suffice.
    put_pair(ebuf, 1, e);
    elen = 3;
  }
  Str sign = !is_nonnegative ? Str("-") : f.sign_plus() ? Str("+") : Str("");
  // The parts borrow buf and ebuf, so they must be written out before this function returns.
  Part parts[3] = {Part::Copy(Bytes(buf + curr, 40 - curr)), Part::Zero(added),
                   Part::Copy(Bytes(ebuf, elen))};
  Formatted formatted{sign, Slice<const Part>(parts, 3)};
  return f.pad_formatted_parts(formatted);
}

}  // namespace

Result exp_u64(u64 n, bool is_nonnegative, bool upper, Formatter& f) {
  return exp_generic<u64>(n, is_nonnegative, upper, f);
}
Result exp_u128(u128 n, bool is_nonnegative, bool upper, Formatter& f) {
  return exp_generic<u128>(n, is_nonnegative, upper, f);
}

}  // namespace tarn::core::fmt::num

namespace tarn::core::fmt {

Result fmt_pointer(const void* p, Formatter& f) {
  Option<usize> old_width = f.width();
  u32 old_flags = f.flags();
  if (f.alternate()) {
    f.set_flags(f.flags() | FLAG_SIGN_AWARE_ZERO_PAD);
    // 18 is "0x" plus the 16 hex digits of a 64-bit address; a width the caller gave wins.
    if (f.width().is_none()) f.set_width(Some(usize{18}));
  }
  f.set_flags(f.flags() | FLAG_ALTERNATE);
  Result r = num::fmt_radix_u64(reinterpret_cast<usize>(p), num::Radix::LowerHex, f);
  f.set_width(old_width);
  f.set_flags(old_flags);
  return r;
}

}  // namespace tarn::core::fmt
