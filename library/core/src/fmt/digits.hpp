// Internal: the decimal digit writer of integer and float formatting.
// Decimal digits in whole 64-bit words, for the integer and float writers:
// no loop or branch on the digit count, which is rarely predictable, and
// each word is stored once where a reader of the text will load it.
#pragma once

#include "tarn/core/num/pow10.hpp"
#include "tarn/core/primitive.hpp"

namespace tarn::core::fmt::digits {

// The eight decimal digits of n < 10^8 in ASCII, the first in the lowest
// byte: the two four-digit halves, then each half's pairs, then each pair's
// digits, every step on all lanes of the word at once.
inline u64 ascii8(u64 n) {
  u64 x = n / 10000 | (n % 10000) << 32;
  u64 q = ((x * 10486) >> 20) & 0x0000007F0000007Full;  // / 100 in each 32-bit lane
  x = q | (x - q * 100) << 16;
  u64 t = ((x * 103) >> 10) & 0x000F000F000F000Full;  // / 10 in each 16-bit lane
  x = t | (x - t * 10) << 8;
  return x | 0x3030303030303030ull;
}

// The number of decimal digits of n (one for zero).
inline usize dec_len(u64 n) {
  // From the bit length (1233 / 4096 is just below log10 2) and one
  // comparison; | 1: zero has one digit, and no power of ten above 1 is odd.
  unsigned bits = 64 - unsigned(__builtin_clzll(n | 1));
  usize len = ((bits * 1233) >> 12) + 1;
  return len - ((n | 1) < ::tarn::core::num::POW10_U64[len - 1]);
}

// Exactly `len` digits of n < 10^len (leading zeros included) at
// buf[0, len). Stores whole words: buf[0, max(len, 8)) must be writable, and
// bytes past len up to 8 are left with junk for later writes to cover.
inline void put_fixed(u64 n, usize len, u8* buf) {
  if (len == 0) return;
  if (len <= 8) {
    u64 w = ascii8(n) >> (8 * (8 - len));
    __builtin_memcpy(buf, &w, 8);
  } else if (len <= 16) {
    u64 hi = ascii8(n / 100000000) >> (8 * (16 - len)), lo = ascii8(n % 100000000);
    __builtin_memcpy(buf, &hi, 8);
    __builtin_memcpy(buf + len - 8, &lo, 8);
  } else {
    u64 rest = n % 10000000000000000ull;
    u64 top = ascii8(n / 10000000000000000ull) >> (8 * (24 - len));
    u64 mid = ascii8(rest / 100000000), lo = ascii8(rest % 100000000);
    __builtin_memcpy(buf, &top, 8);
    __builtin_memcpy(buf + len - 16, &mid, 8);
    __builtin_memcpy(buf + len - 8, &lo, 8);
  }
}

// The digits of n at buf[0, len), returning len; the same room as put_fixed.
inline usize put(u64 n, u8* buf) {
  usize len = dec_len(n);
  put_fixed(n, len, buf);
  return len;
}

}  // namespace tarn::core::fmt::digits
