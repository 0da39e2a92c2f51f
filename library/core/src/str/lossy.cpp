#include "tarn/core/str/lossy.hpp"

#include "tarn/core/char_/escape.hpp"
#include "tarn/core/fmt/mod.hpp"
#include "tarn/core/str/validations.hpp"

namespace tarn::core::str {

fmt::Result Utf8Lossy::fmt_display(fmt::Formatter& f) const {
  if (bytes_.is_empty()) return f.pad("");
  // Replacements for broken sequences with nothing valid between them go
  // out together: the same text in far fewer writes on broken input.
  constexpr usize BATCH = 64;
  char pending[3 * BATCH];
  usize n = 0;
  auto flush = [&] {
    bool ok = n == 0 || f.write_str(Str(pending, n)).is_ok();
    n = 0;
    return ok;
  };
  auto it = chunks();
  for (;;) {
    auto c = it.next();
    if (c.is_none()) return flush() ? fmt::OK : fmt::ERR;
    // Entirely valid: the text is padded like any other.
    if (c->valid.len() == bytes_.len()) return f.pad(c->valid);
    if (!c->valid.is_empty() && (!flush() || f.write_str(c->valid).is_err())) return fmt::ERR;
    if (!c->broken.is_empty()) {
      if (n == sizeof pending && !flush()) return fmt::ERR;
      pending[n] = '\xEF', pending[n + 1] = '\xBF', pending[n + 2] = '\xBD';
      n += 3;
    }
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
