#include "core/src/str/lossy.hpp"

namespace tarn::core::str {

namespace {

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

}  // namespace

// Scans from where the previous chunk ended, so each byte is looked at a
// bounded number of times however much of the input is broken (restarting
// a block validator at every broken sequence made broken input costly).
Option<Utf8LossyChunk> Utf8LossyChunksIter::next() {
  const usize n = source_.len_;
  if (n == 0) return None;
  const u8* v = source_.ptr;
  usize i = 0;
  while (i < n) {
    if (v[i] < 0x80) {
      ++i;
      while (i + 8 <= n && !(load_word(v + i) & NONASCII_MASK)) i += 8;
      while (i < n && v[i] < 0x80) ++i;
      continue;
    }
    isize r = sequence_at(v, n, i);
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

#include "core/src/char_/escape.hpp"
#include "core/src/fmt/mod.hpp"
#include "core/src/str/validations.hpp"

namespace tarn::core::str {

fmt::Result Utf8Lossy::fmt_display(fmt::Formatter& f) const {
  if (bytes_.is_empty()) return f.pad("");
  auto it = chunks();
  for (;;) {
    auto c = it.next();
    if (c.is_none()) return Ok();
    // Entirely valid: the text is padded like any other.
    if (c->valid.len() == bytes_.len()) return f.pad(c->valid);
    if (f.write_str(c->valid).is_err()) return Err(fmt::Error{});
    if (!c->broken.is_empty() && f.write_char(U'\uFFFD').is_err()) return Err(fmt::Error{});
  }
}

fmt::Result Utf8Lossy::fmt_debug(fmt::Formatter& f) const {
  if (f.write_char(U'"').is_err()) return Err(fmt::Error{});
  auto it = chunks();
  for (auto c = it.next(); c.is_some(); c = it.next()) {
    // Unescaped runs go out in one piece.
    const u8* p = c->valid.as_ptr();
    const u8* end = p + c->valid.len();
    const u8* run = p;
    while (p < end) {
      const u8* at = p;
      Char ch = next_code_point(p);
      char_::EscapeDebug esc = char_::escape_debug(ch);
      if (esc.len() != 1) {
        if (f.write_str(Str(run, static_cast<usize>(at - run))).is_err()) return Err(fmt::Error{});
        for (auto e = esc.next(); e.is_some(); e = esc.next())
          if (f.write_char(*e).is_err()) return Err(fmt::Error{});
        run = p;
      }
    }
    if (f.write_str(Str(run, static_cast<usize>(end - run))).is_err()) return Err(fmt::Error{});
    for (u8 b : c->broken) {
      char hex[4] = {'\\', 'x', "0123456789abcdef"[b >> 4], "0123456789abcdef"[b & 15]};
      if (f.write_str(Str(hex, 4)).is_err()) return Err(fmt::Error{});
    }
  }
  return f.write_char(U'"');
}

}  // namespace tarn::core::str
