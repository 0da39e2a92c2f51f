#include "core/src/str/validations.hpp"

#include <cstring>

namespace tarn::core::str {

namespace {
constexpr u64 NONASCII_MASK = 0x8080808080808080ULL;

// Reads a word the compiler may not assume aligned beyond what the caller
// checked; memcpy keeps it free of aliasing trouble.
inline u64 load_word(const u8* p) {
  u64 w;
  ::memcpy(&w, p, sizeof w);
  return w;
}
}  // namespace

// clang-format off
const u8 UTF8_CHAR_WIDTH[256] = {
  1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1, 1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,
  1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1, 1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,
  1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1, 1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,
  1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1, 1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,
  0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0, 0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,
  0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0, 0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,
  0,0,2,2,2,2,2,2,2,2,2,2,2,2,2,2, 2,2,2,2,2,2,2,2,2,2,2,2,2,2,2,2,
  3,3,3,3,3,3,3,3,3,3,3,3,3,3,3,3, 4,4,4,4,4,0,0,0,0,0,0,0,0,0,0,0,
};
// clang-format on

Result<Unit, Utf8Error> run_utf8_validation(Bytes bytes) {
  const u8* v = bytes.ptr;
  const usize n = bytes.len_;
  usize i = 0;
  const usize block_end = n >= 15 ? n - 15 : 0;
  const usize align = (8 - reinterpret_cast<uintptr_t>(v) % 8) % 8;

  while (i < n) {
    const usize start = i;
    const u8 first = v[i];
    if (first < 0x80) {
      // Runs of ASCII dominate real text: take them 16 bytes at a time once
      // the cursor sits on an aligned word.
      if (((align - i) & 7) == 0) {
        while (i < block_end) {
          u64 w1 = load_word(v + i);
          u64 w2 = load_word(v + i + 8);
          if ((w1 | w2) & NONASCII_MASK) break;
          i += 16;
        }
        while (i < n && v[i] < 0x80) ++i;
      } else {
        ++i;
      }
      continue;
    }

    // error_len counts the bytes accepted before the failing one; a missing
    // byte leaves it absent.
#define TARN_NEXT_OR_FAIL(accepted)                      \
  do {                                                   \
    ++i;                                                 \
    if (i >= n) return Err(Utf8Error::from_raw(start, 0));      \
  } while (0)
#define TARN_FAIL(len) return Err(Utf8Error::from_raw(start, len))

    switch (UTF8_CHAR_WIDTH[first]) {
      case 2:
        TARN_NEXT_OR_FAIL(1);
        if (!utf8_is_cont_byte(v[i])) TARN_FAIL(1);
        break;
      case 3: {
        TARN_NEXT_OR_FAIL(1);
        u8 b = v[i];
        bool ok = first == 0xE0   ? (b >= 0xA0 && b <= 0xBF)
                  : first == 0xED ? (b >= 0x80 && b <= 0x9F)
                                  : utf8_is_cont_byte(b);
        if (!ok) TARN_FAIL(1);
        TARN_NEXT_OR_FAIL(2);
        if (!utf8_is_cont_byte(v[i])) TARN_FAIL(2);
        break;
      }
      case 4: {
        TARN_NEXT_OR_FAIL(1);
        u8 b = v[i];
        bool ok = first == 0xF0   ? (b >= 0x90 && b <= 0xBF)
                  : first == 0xF4 ? (b >= 0x80 && b <= 0x8F)
                                  : utf8_is_cont_byte(b);
        if (!ok) TARN_FAIL(1);
        TARN_NEXT_OR_FAIL(2);
        if (!utf8_is_cont_byte(v[i])) TARN_FAIL(2);
        TARN_NEXT_OR_FAIL(3);
        if (!utf8_is_cont_byte(v[i])) TARN_FAIL(3);
        break;
      }
      default:
        TARN_FAIL(1);
    }
#undef TARN_NEXT_OR_FAIL
#undef TARN_FAIL
    ++i;
  }
  return Ok();
}

}  // namespace tarn::core::str
