// Lossy UTF-8: a view over arbitrary bytes that splits them into valid text
// and the broken sequences between, each broken part to be shown as U+FFFD.
#pragma once

#include "tarn/core/fmt/engine.hpp"
#include "tarn/core/iter.hpp"
#include "tarn/core/option.hpp"
#include "tarn/core/str/validations.hpp"

namespace tarn::core::str {

/// One step of lossy decoding: a run of valid text and the broken sequence
/// after it.
struct Utf8LossyChunk {
  /// The valid text before the break (may be empty).
  Str valid;
  /// The broken sequence: the lead byte and the continuation bytes accepted
  /// before the one that failed, 1 to 3 bytes; empty only in the last chunk.
  Bytes broken;  // at most 3 bytes; empty only in the last chunk
};

/// The chunks of a `Utf8Lossy`, front to back; empty input yields none.
/// Linear time: each call scans on from where the previous chunk ended.
class Utf8LossyChunksIter : public core::iter::Iterator<Utf8LossyChunksIter> {
 public:
  /// Over `source`, which it borrows.
  explicit Utf8LossyChunksIter(Bytes source) : source_(source) {}
  /// The next chunk, or None when the bytes are used up.
  Option<Utf8LossyChunk> next();

 private:
  Bytes source_;
};

/// A view of arbitrary bytes as text, each broken UTF-8 sequence shown as
/// U+FFFD: Display writes the text (padded like a `Str` when the bytes are
/// all valid), Debug quotes and escapes it with each broken byte as "\xff".
/// `String::from_utf8_lossy` makes the owned form. Borrows the bytes; never
/// allocates.
/// @snippet text.cpp lossy
class Utf8Lossy {
 public:
  /// A view of `b`.
  static Utf8Lossy from_bytes(Bytes b) { return Utf8Lossy(b); }
  /// A view of text that is valid already.
  static Utf8Lossy from_str(Str s) { return Utf8Lossy(s.as_bytes()); }
  /// The valid runs and broken sequences, in order.
  Utf8LossyChunksIter chunks() const { return Utf8LossyChunksIter(bytes_); }
  /// The bytes viewed.
  Bytes as_bytes() const { return bytes_; }
  TARN_EXPORT fmt::Result fmt_display(fmt::Formatter& f) const;
  TARN_EXPORT fmt::Result fmt_debug(fmt::Formatter& f) const;

 private:
  explicit Utf8Lossy(Bytes b) : bytes_(b) {}
  Bytes bytes_;
};

namespace detail {

constexpr u64 NONASCII_MASK = 0x8080808080808080ULL;

inline u64 load_word(const u8* p) {
  u64 w;
  __builtin_memcpy(&w, p, sizeof w);
  return w;
}

// How many bytes of the sequence led by `v[i]` (not ASCII) are acceptable:
// its whole width when it is well-formed, else the lead byte and the
// continuation bytes accepted before the one that fails (a byte past the
// end reads as 0, which fails). Returns the width negated when well-formed.
inline isize sequence_at(const u8* v, usize n, usize i) {
  auto at = [&](usize k) -> u32 { return k < n ? v[k] : 0u; };
  auto cont = [](u32 b) { return (b & 0xC0) == 0x80; };
  u32 first = v[i];
  switch (UTF8_CHAR_WIDTH[first]) {
    case 2:
      return cont(at(i + 1)) ? -2 : 1;
    case 3: {
      u32 b = at(i + 1);
      bool ok = first == 0xE0 ? (b >= 0xA0 && b <= 0xBF) : first == 0xED ? (b >= 0x80 && b <= 0x9F) : cont(b);
      if (!ok) return 1;
      return cont(at(i + 2)) ? -3 : 2;
    }
    case 4: {
      u32 b = at(i + 1);
      bool ok = first == 0xF0 ? (b >= 0x90 && b <= 0xBF) : first == 0xF4 ? (b >= 0x80 && b <= 0x8F) : cont(b);
      if (!ok) return 1;
      if (!cont(at(i + 2))) return 2;
      return cont(at(i + 3)) ? -4 : 3;
    }
    default:
      return 1;
  }
}

}  // namespace detail

// Scans from where the previous chunk ended, so each byte is looked at a
// bounded number of times however much of the input is broken (restarting
// a block validator at every broken sequence made broken input costly).
inline Option<Utf8LossyChunk> Utf8LossyChunksIter::next() {
  const usize n = source_.len_;
  if (n == 0) return None;
  const u8* v = source_.ptr;
  usize i = 0;
  while (i < n) {
    if (v[i] < 0x80) {
      ++i;
      while (i + 8 <= n && !(detail::load_word(v + i) & detail::NONASCII_MASK)) i += 8;
      while (i < n && v[i] < 0x80) ++i;
      continue;
    }
    isize r = detail::sequence_at(v, n, i);
    if (r < 0) {
      i += static_cast<usize>(-r);
      continue;
    }
    usize broken = static_cast<usize>(r);
    source_ = source_.from(i + broken);
    return Some(Utf8LossyChunk{Str(v, i), Bytes(v + i, broken)});
  }
  source_ = Bytes(v + n, 0);
  return Some(Utf8LossyChunk{Str(v, n), Bytes()});
}

}  // namespace tarn::core::str
