/*
 * Builds a byte's escape in a four-byte buffer; iteration shrinks the live range start_ to end_
 * from either end, and Display prints what remains.
 */
#include "tarn/core/ascii.hpp"

namespace tarn::core::ascii {

EscapeDefault escape_default(u8 c) {
  static constexpr char HEX[] = "0123456789abcdef";
  EscapeDefault e;
  auto set = [&](u8 a, u8 b = 0, u8 x = 0, u8 y = 0, usize n = 1) {
    e.data_[0] = a;
    e.data_[1] = b;
    e.data_[2] = x;
    e.data_[3] = y;
    e.end_ = n;
  };
  switch (c) {
    case '\t': set('\\', 't', 0, 0, 2); break;
    case '\r': set('\\', 'r', 0, 0, 2); break;
    case '\n': set('\\', 'n', 0, 0, 2); break;
    case '\\':
    case '\'':
    case '"': set('\\', c, 0, 0, 2); break;
    default:
      // 0x9d lies above 0x7E, so its high half 9 and low half d give the four bytes \x9d.
      if (c >= 0x20 && c <= 0x7E)
        set(c);
      else
        set('\\', 'x', static_cast<u8>(HEX[c >> 4]), static_cast<u8>(HEX[c & 0xF]), 4);
  }
  return e;
}

fmt::Result EscapeDefault::fmt_display(fmt::Formatter& f) const {
  // After one next() on that escape, this writes x9d.
  return f.write_str(Str(data_ + start_, end_ - start_));
}

fmt::Result EscapeDefault::fmt_debug(fmt::Formatter& f) const { return f.pad("EscapeDefault { .. }"); }

}  // namespace tarn::core::ascii
