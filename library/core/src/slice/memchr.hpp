// Internal: the word-at-a-time byte search of text patterns and the debug builders.
// Byte search two machine words at a time, for code that cannot assume a C
// library (the platform layer has its own over glibc).
#pragma once

#include "tarn/core/option.hpp"
#include "tarn/core/slice/mod.hpp"

namespace tarn::core::slice::memchr {

inline constexpr u64 LO = 0x0101010101010101ULL;
inline constexpr u64 HI = 0x8080808080808080ULL;

// Whether some byte of `x` is zero.
constexpr bool contains_zero_byte(u64 x) { return ((x - LO) & ~x & HI) != 0; }
constexpr u64 repeat_byte(u8 b) { return static_cast<u64>(b) * LO; }

// Requires at least 16 bytes.
TARN_EXPORT Option<usize> memchr_general_case(u8 x, Bytes text);

// Index of the first byte equal to `x`.
inline Option<usize> memchr(u8 x, Bytes text) {
  if (text.len_ < 16) {
    for (usize i = 0; i < text.len_; ++i)
      if (text.ptr[i] == x) return Some(i);
    return None;
  }
  return memchr_general_case(x, text);
}

// Index of the last byte equal to `x`.
TARN_EXPORT Option<usize> memrchr(u8 x, Bytes text);

}  // namespace tarn::core::slice::memchr
