#include "core/src/str/traits.hpp"

#include "core/src/panicking.hpp"
#include "core/src/str/msgbuf.hpp"
#include "core/src/str/validations.hpp"

namespace tarn::core::str {

namespace {

constexpr usize MAX_DISPLAY_LENGTH = 256;

// The character in its debug form between single quotes. Only the escapes
// that need no Unicode tables are applied here.
template <usize N>
void push_char_debug(MsgBuf<N>& m, Char c) {
  m.push_char('\'');
  switch (c) {
    case U'\0': m.push("\\0"); break;
    case U'\t': m.push("\\t"); break;
    case U'\r': m.push("\\r"); break;
    case U'\n': m.push("\\n"); break;
    case U'\'': m.push("\\'"); break;
    case U'\\': m.push("\\\\"); break;
    default:
      if (c < 0x20 || c == 0x7F) {
        m.push("\\u{");
        m.push_hex(c);
        m.push_char('}');
      } else {
        u8 enc[4];
        u32 v = static_cast<u32>(c);
        usize n;
        if (v < 0x80) {
          enc[0] = static_cast<u8>(v);
          n = 1;
        } else if (v < 0x800) {
          enc[0] = static_cast<u8>(0xC0 | (v >> 6));
          enc[1] = static_cast<u8>(0x80 | (v & 0x3F));
          n = 2;
        } else if (v < 0x10000) {
          enc[0] = static_cast<u8>(0xE0 | (v >> 12));
          enc[1] = static_cast<u8>(0x80 | ((v >> 6) & 0x3F));
          enc[2] = static_cast<u8>(0x80 | (v & 0x3F));
          n = 3;
        } else {
          enc[0] = static_cast<u8>(0xF0 | (v >> 18));
          enc[1] = static_cast<u8>(0x80 | ((v >> 12) & 0x3F));
          enc[2] = static_cast<u8>(0x80 | ((v >> 6) & 0x3F));
          enc[3] = static_cast<u8>(0x80 | (v & 0x3F));
          n = 4;
        }
        m.push(Str(enc, n));
      }
  }
  m.push_char('\'');
}

}  // namespace

void slice_error_fail(Str s, usize begin, usize end, const Location& loc) {
  Str shown = truncate_to_char_boundary(s, MAX_DISPLAY_LENGTH);
  Str ellipsis = shown.len() < s.len() ? Str("[...]") : Str("");
  MsgBuf<MAX_DISPLAY_LENGTH + 192> m;

  if (begin > s.len() || end > s.len()) {
    usize oob = begin > s.len() ? begin : end;
    m.push("byte index ");
    m.push_u64(oob);
    m.push(" is out of bounds of `");
    m.push(shown);
    m.push("`");
    m.push(ellipsis);
    panicking::panic(m.as_str(), loc);
  }
  if (begin > end) {
    m.push("begin <= end (");
    m.push_u64(begin);
    m.push(" <= ");
    m.push_u64(end);
    m.push(") when slicing `");
    m.push(shown);
    m.push("`");
    m.push(ellipsis);
    panicking::panic(m.as_str(), loc);
  }
  usize index = !s.is_char_boundary(begin) ? begin : end;
  usize char_start = index;
  while (!s.is_char_boundary(char_start)) --char_start;
  const u8* p = s.as_ptr() + char_start;
  Char c = next_code_point(p);
  usize char_end = static_cast<usize>(p - s.as_ptr());
  m.push("byte index ");
  m.push_u64(index);
  m.push(" is not a char boundary; it is inside ");
  push_char_debug(m, c);
  m.push(" (bytes ");
  m.push_u64(char_start);
  m.push("..");
  m.push_u64(char_end);
  m.push(") of `");
  m.push(shown);
  m.push("`");
  m.push(ellipsis);
  panicking::panic(m.as_str(), loc);
}

void str_index_overflow_fail(const Location& loc) {
  panicking::panic("attempted to index str up to maximum usize", loc);
}

}  // namespace tarn::core::str
