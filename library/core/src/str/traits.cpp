#include "core/src/str/traits.hpp"

#include "core/src/char_/escape.hpp"
#include "core/src/char_/methods.hpp"
#include "core/src/panicking.hpp"
#include "core/src/str/msgbuf.hpp"
#include "core/src/str/validations.hpp"

namespace tarn::core::str {

namespace {

constexpr usize MAX_DISPLAY_LENGTH = 256;

// The character in its debug form between single quotes.
template <usize N>
void push_char_debug(MsgBuf<N>& m, Char c) {
  m.push_char('\'');
  char_::EscapeDebug esc = char_::escape_debug(c);
  for (auto e = esc.next(); e.is_some(); e = esc.next()) {
    u8 enc[4];
    m.push(Str(enc, char_::encode_utf8_raw(*e, enc)));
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
