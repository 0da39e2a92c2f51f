// A fixed-capacity text buffer for panic messages that must be composed
// before the formatting machinery is reachable. Overlong input is cut.
#pragma once

#include "core/src/primitive.hpp"
#include "core/src/str/mod.hpp"

namespace tarn::core::str {

template <usize N>
struct MsgBuf {
  char buf[N];
  usize len = 0;

  void push(Str s) {
    for (usize i = 0; i < s.len() && len < N; ++i) buf[len++] = s.data()[i];
  }
  void push_char(char c) {
    if (len < N) buf[len++] = c;
  }
  void push_u64(u64 v) {
    char tmp[20];
    usize n = 0;
    do {
      tmp[n++] = static_cast<char>('0' + v % 10);
      v /= 10;
    } while (v);
    while (n) push_char(tmp[--n]);
  }
  void push_hex(u64 v) {
    char tmp[16];
    usize n = 0;
    do {
      tmp[n++] = "0123456789abcdef"[v & 15];
      v >>= 4;
    } while (v);
    while (n) push_char(tmp[--n]);
  }
  Str as_str() const { return Str(buf, len); }
};

}  // namespace tarn::core::str
