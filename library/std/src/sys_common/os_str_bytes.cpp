/*
 * Writes mostly UTF-8 bytes to a formatter, either quoted and escaped or as lossy text. The quoted
 * form takes the bytes in chunks, a valid run and then the broken bytes after it, sending the run
 * through the character escapes and the rest out as hex. A failed write ends the output at once.
 */
#include "tarn/std/sys_common/os_str_bytes.hpp"

#include "tarn/core/char_/escape.hpp"
#include "tarn/core/str/lossy.hpp"

namespace tarn::std::sys_common::os_str_bytes {

namespace {
constexpr char HEX_UPPER[] = "0123456789ABCDEF";
}  // namespace

core::fmt::Result write_debug_chars(Str text, core::fmt::Formatter& f) {
  const u8* p = text.as_ptr();
  const u8* end = p + text.len();
  while (p < end) {
    // The text is valid UTF-8: decode without checks.
    u32 c = *p;
    // The lead byte alone gives the width, so a sequence cut short would be read past `end`. For
    // C3 A9, w is 2 and c is (3 << 6) | 0x29 = 0xE9.
    usize w = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    if (w == 2) c = ((c & 0x1F) << 6) | (p[1] & 0x3F);
    if (w == 3) c = ((c & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F);
    if (w == 4) c = ((c & 0x07) << 18) | ((p[1] & 0x3F) << 12) | ((p[2] & 0x3F) << 6) | (p[3] & 0x3F);
    p += w;
    auto esc = core::char_::escape_debug_ext(static_cast<Char>(c), true);
    for (;;) {
      Option<Char> e = esc.next();
      if (e.is_none()) break;
      if (f.write_char(*e).is_err()) return core::fmt::ERR;
    }
  }
  return core::fmt::OK;
}

core::fmt::Result debug_fmt_bytestring(Bytes b, core::fmt::Formatter& f) {
  if (f.write_char(U'"').is_err()) return core::fmt::ERR;
  auto chunks = core::str::Utf8Lossy::from_bytes(b).chunks();
  for (;;) {
    auto chunk = chunks.next();
    if (chunk.is_none()) break;
    if (write_debug_chars(chunk->valid, f).is_err()) return core::fmt::ERR;
    for (u8 x : chunk->broken) {
      // No terminator is stored, hence the explicit length 4.
      char hex[4] = {'\\', 'x', HEX_UPPER[x >> 4], HEX_UPPER[x & 15]};
      if (f.write_str(Str(hex, 4)).is_err()) return core::fmt::ERR;
    }
  }
  return f.write_char(U'"');
}

// Padded like any text when the bytes are wholly valid.
core::fmt::Result display_lossy(Bytes b, core::fmt::Formatter& f) {
  return core::str::Utf8Lossy::from_bytes(b).fmt_display(f);
}

}  // namespace tarn::std::sys_common::os_str_bytes
