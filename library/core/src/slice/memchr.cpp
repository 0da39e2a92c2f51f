/*
 * Searches for a byte from either end, 16 bytes at a time, XORing two words with the repeated byte
 * so that a match becomes zero. The word loops only stop at a block holding a match; byte loops
 * then find its index and cover the edges.
 */
#include "tarn/core/slice/memchr.hpp"

#include <cstring>

namespace tarn::core::slice::memchr {

namespace {
// Callers only pass aligned addresses; memcpy keeps the read well-defined.
inline u64 load(const u8* p) {
  u64 w;
  ::memcpy(&w, p, sizeof w);
  return w;
}
inline usize align_offset(const u8* p) {
  return (8 - reinterpret_cast<uintptr_t>(p) % 8) % 8;
}
}  // namespace

Option<usize> memchr_general_case(u8 x, Bytes text) {
  const u8* p = text.ptr;
  const usize n = text.len_;
  usize offset = align_offset(p);
  if (offset > n) offset = n;
  for (usize i = 0; i < offset; ++i)
    if (p[i] == x) return Some(i);

  const u64 rep = repeat_byte(x);
  // Needs n of at least 16: below that n - 16 wraps and the loads would run past the end.
  while (offset <= n - 16) {
    u64 u = load(p + offset) ^ rep;
    u64 v = load(p + offset + 8) ^ rep;
    if (contains_zero_byte(u) || contains_zero_byte(v)) break;
    offset += 16;
  }
  for (usize i = offset; i < n; ++i)
    if (p[i] == x) return Some(i);
  return None;
}

Option<usize> memrchr(u8 x, Bytes text) {
  const u8* p = text.ptr;
  const usize n = text.len_;
  usize prefix = align_offset(p);
  usize min, max;
  if (prefix > n) {
    min = max = n;
  } else {
    // Makes max - min a multiple of 16, so the word loop ends exactly at min: prefix 3 and n 40
    // give max 35.
    usize suffix = (n - prefix) & 15;
    min = prefix;
    max = n - suffix;
  }
  for (usize i = n; i > max; --i)
    if (p[i - 1] == x) return Some(i - 1);

  const u64 rep = repeat_byte(x);
  usize offset = max;
  while (offset > min) {
    u64 u = load(p + offset - 16) ^ rep;
    u64 v = load(p + offset - 8) ^ rep;
    if (contains_zero_byte(u) || contains_zero_byte(v)) break;
    offset -= 16;
  }
  for (usize i = offset; i > 0; --i)
    if (p[i - 1] == x) return Some(i - 1);
  return None;
}

}  // namespace tarn::core::slice::memchr
