// UTF-8 validation and lossy chunking for the OS-string and I/O layers.
// Kept here, small and private, until the text layer's validator is in place;
// only this header needs to change then.
#pragma once

#include "core/src/option.hpp"
#include "core/src/primitive.hpp"
#include "core/src/result.hpp"
#include "core/src/str/mod.hpp"

namespace tarn::std::sys_common::utf8_check {

// Where validation stopped: `valid_up_to` bytes are good; `error_len` is the
// length of the bad sequence, or None when the input ended inside one.
struct Utf8Error {
  usize valid_up_to;
  Option<u8> error_len;
  friend bool operator==(const Utf8Error& a, const Utf8Error& b) {
    return a.valid_up_to == b.valid_up_to && a.error_len == b.error_len;
  }
};

// Checks the sequence at `i`. Valid: sets `*width` to its length and returns
// 0. Invalid: `*width` is 0 and the result is the bad length (1..3), or 0 when
// the input ends inside a sequence that could still be valid.
inline usize scan_one(const u8* p, usize n, usize i, usize* width) {
  u8 b = p[i];
  if (b < 0x80) {
    *width = 1;
    return 0;
  }
  usize w;
  u8 lo = 0x80, hi = 0xBF;
  if (b >= 0xC2 && b <= 0xDF) {
    w = 2;
  } else if (b >= 0xE0 && b <= 0xEF) {
    w = 3;
    if (b == 0xE0) lo = 0xA0;
    if (b == 0xED) hi = 0x9F;  // surrogates are not scalar values
  } else if (b >= 0xF0 && b <= 0xF4) {
    w = 4;
    if (b == 0xF0) lo = 0x90;
    if (b == 0xF4) hi = 0x8F;
  } else {
    *width = 0;
    return 1;
  }
  for (usize k = 1; k < w; ++k) {
    if (i + k >= n) {
      *width = 0;
      return 0;  // truncated
    }
    u8 c = p[i + k];
    bool good = k == 1 ? (c >= lo && c <= hi) : (c >= 0x80 && c <= 0xBF);
    if (!good) {
      *width = 0;
      return k;
    }
  }
  *width = w;
  return 0;
}

inline Result<Str, Utf8Error> from_utf8(Bytes b) {
  const u8* p = b.ptr;
  usize n = b.len(), i = 0;
  while (i < n) {
    // ASCII runs are the common case.
    while (i + 8 <= n) {
      u64 w;
      __builtin_memcpy(&w, p + i, 8);
      if (w & 0x8080808080808080ull) break;
      i += 8;
    }
    if (i >= n) break;
    usize width;
    usize bad = scan_one(p, n, i, &width);
    if (width == 0) {
      if (bad == 0) return Err(Utf8Error{i, None});
      return Err(Utf8Error{i, Some(static_cast<u8>(bad))});
    }
    i += width;
  }
  return Ok(Str(p, n));
}

// One piece of lossy decoding: a valid text part and the invalid bytes that
// end it (empty at the very end).
struct Utf8Chunk {
  Str valid;
  Bytes invalid;
};

// Splits bytes into lossy chunks; `next` is None when they are used up.
class Utf8Chunks {
 public:
  explicit Utf8Chunks(Bytes b) : rest_(b) {}
  Option<Utf8Chunk> next() {
    if (rest_.is_empty()) return None;
    auto r = from_utf8(rest_);
    if (r.is_ok()) {
      Utf8Chunk c{r.value(), Bytes()};
      rest_ = Bytes(rest_.end(), 0);
      return Some(c);
    }
    usize good = r.error().valid_up_to;
    usize bad = r.error().error_len.is_some() ? *r.error().error_len : rest_.len() - good;
    Utf8Chunk c{Str(rest_.ptr, good), Bytes(rest_.ptr + good, bad)};
    rest_ = rest_.from(good + bad);
    return Some(c);
  }

 private:
  Bytes rest_;
};

}  // namespace tarn::std::sys_common::utf8_check
