#include "core/src/str/lossy.hpp"

namespace tarn::core::str {

// The validator already finds the maximal valid prefix and the length of
// the broken sequence after it (1 to 3 bytes; a sequence cut short by the
// end of input is broken as far as it goes), which is exactly one chunk.
Option<Utf8LossyChunk> Utf8LossyChunksIter::next() {
  const usize n = source_.len_;
  if (n == 0) return None;
  const u8* v = source_.ptr;
  auto r = run_utf8_validation(source_);
  if (r.is_ok()) {
    source_ = Bytes(v + n, 0);
    return Some(Utf8LossyChunk{Str(v, n), Bytes()});
  }
  const Utf8Error& e = r.error();
  usize valid = e.valid_up_to();
  usize broken = e.error_len().is_some() ? *e.error_len() : n - valid;
  source_ = source_.from(valid + broken);
  return Some(Utf8LossyChunk{Str(v, valid), Bytes(v + valid, broken)});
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
