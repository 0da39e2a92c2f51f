#include "tarn/core/str/validations.hpp"

#include <cstring>

#include "tarn/core/arch/x86.hpp"
#include "tarn/core/str/simd/kernels.hpp"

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

namespace {

// The sequence-at-a-time validator from a character boundary `i`: slow on
// unpredictable input, but it names the exact fault.
Result<Unit, Utf8Error> validate_from(const u8* v, usize n, usize i) {
  while (i < n) {
    const usize start = i;
    const u8 first = v[i];
    if (first < 0x80) {
      ++i;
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

// A shift-based automaton over the well-formed sequences: each byte's row
// packs, for every state, the next state's bit offset into one word, so a
// step is one table load (independent of the state) and one shift. No
// branch depends on the byte values, which is what mixed-script text needs.
enum : u32 { S_ACCEPT, S_ERROR, S_CONT1, S_CONT2, S_CONT3, S_E0, S_ED, S_F0, S_F4, S_COUNT };

constexpr u32 next_state(u32 s, u32 b) {
  bool cont = b >= 0x80 && b <= 0xBF;
  switch (s) {
    case S_ACCEPT:
      if (b < 0x80) return S_ACCEPT;
      if (b >= 0xC2 && b <= 0xDF) return S_CONT1;
      if (b == 0xE0) return S_E0;
      if (b == 0xED) return S_ED;
      if (b >= 0xE1 && b <= 0xEF) return S_CONT2;
      if (b == 0xF0) return S_F0;
      if (b >= 0xF1 && b <= 0xF3) return S_CONT3;
      if (b == 0xF4) return S_F4;
      return S_ERROR;
    case S_CONT1: return cont ? S_ACCEPT : S_ERROR;
    case S_CONT2: return cont ? S_CONT1 : S_ERROR;
    case S_CONT3: return cont ? S_CONT2 : S_ERROR;
    case S_E0: return b >= 0xA0 && b <= 0xBF ? S_CONT1 : S_ERROR;
    case S_ED: return b >= 0x80 && b <= 0x9F ? S_CONT1 : S_ERROR;
    case S_F0: return b >= 0x90 && b <= 0xBF ? S_CONT2 : S_ERROR;
    case S_F4: return b >= 0x80 && b <= 0x8F ? S_CONT2 : S_ERROR;
    default: return S_ERROR;
  }
}

struct DfaTable {
  u64 row[256];
};
constexpr DfaTable make_dfa() {
  DfaTable t{};
  for (u32 b = 0; b < 256; ++b) {
    u64 r = 0;
    for (u32 s = 0; s < S_COUNT; ++s) r |= static_cast<u64>(next_state(s, b) * 6) << (s * 6);
    t.row[b] = r;
  }
  return t;
}
constexpr DfaTable DFA = make_dfa();

}  // namespace

namespace {

// The scalar validator from the character boundary `i`: words of ASCII at a
// time, the automaton over other text, and the stepwise validator to name a
// fault.
Result<Unit, Utf8Error> scalar_from(const u8* v, usize n, usize i) {
  const usize block_end = n >= 15 ? n - 15 : 0;
  const usize align = (8 - reinterpret_cast<uintptr_t>(v) % 8) % 8;

  while (i < n) {
    if (v[i] < 0x80) {
      // Runs of ASCII dominate real text: take them 16 bytes at a time once
      // the cursor sits on an aligned word (32 while far from the end).
      if (((align - i) & 7) == 0) {
        while (i + 32 <= n) {
          u64 w = load_word(v + i) | load_word(v + i + 8) | load_word(v + i + 16) |
                  load_word(v + i + 24);
          if (w & NONASCII_MASK) break;
          i += 32;
        }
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
    // Non-ASCII: run the automaton over a block from this lead byte, then
    // to the end of the sequence it is in. Any fault sends the scalar
    // validator over the block to say exactly where and what it is.
    // Only the low 6 bits of a state word name the state; the shift masks
    // its count the same way, so a step is a single shift.
    const usize start = i;
    u64 st = S_ACCEPT * 6;
    if (n - i >= 256) {
      // One load per eight bytes; the bytes come out of the (little-endian)
      // word by shifts. Two words of plain ASCII between characters hand
      // back to the fast loop, so text with rare accents stays on it.
      usize j = 0;
      unsigned ascii_words = 0;
      for (; j < 256; j += 8) {
        u64 w = load_word(v + i + j);
        if (!(w & NONASCII_MASK) && (st & 63) == S_ACCEPT * 6) {
          if (++ascii_words == 2) break;
        } else {
          ascii_words = 0;
        }
#pragma GCC unroll 8
        for (int k = 0; k < 8; ++k) st = DFA.row[(w >> (8 * k)) & 0xFF] >> (st & 63);
      }
      i += j;
    } else {
      for (; i < n; ++i) st = DFA.row[v[i]] >> (st & 63);
    }
    while (i < n && (st & 63) != S_ACCEPT * 6 && (st & 63) != S_ERROR * 6)
      st = DFA.row[v[i++]] >> (st & 63);
    if ((st & 63) != S_ACCEPT * 6) return validate_from(v, n, start);
  }
  return Ok();
}

// The last character boundary at or before `m` in a prefix the vector check
// passed: before a sequence that starts in the last three bytes and does
// not end by `m` (or cannot start one at all).
usize boundary_before(const u8* v, usize m) {
  for (usize back = 1; back <= 3 && back <= m; ++back) {
    u8 b = v[m - back];
    if (b < 0x80) return m;
    if (b >= 0xC0) {
      usize w = UTF8_CHAR_WIDTH[b];
      return w == 0 || w > back ? m - back : m;
    }
  }
  return m;
}

// Inputs shorter than this skip the vector check: below a few blocks the
// scalar loop is as fast.
constexpr usize VECTOR_MIN = 128;

}  // namespace

usize utf8_vector_prefix(arch::SimdLevel level, Bytes bytes) {
  switch (level) {
    case arch::SimdLevel::Avx512:
      return simd::utf8_prefix_avx512(bytes.ptr, bytes.len_);
    case arch::SimdLevel::Avx2:
      return simd::utf8_prefix_avx2(bytes.ptr, bytes.len_);
    case arch::SimdLevel::Sse41:
      return simd::utf8_prefix_sse41(bytes.ptr, bytes.len_);
    case arch::SimdLevel::Scalar:
      break;
  }
  return 0;
}

Result<Unit, Utf8Error> run_utf8_validation_at(arch::SimdLevel level, Bytes bytes) {
  const u8* v = bytes.ptr;
  const usize n = bytes.len_;
  // The vector check clears a prefix; the scalar validator takes over at
  // the last boundary in it, and names the fault if the vector check
  // stopped at one.
  usize m = level == arch::SimdLevel::Scalar ? 0 : utf8_vector_prefix(level, bytes);
  return scalar_from(v, n, boundary_before(v, m));
}

usize find_noting_non_ascii_at(arch::SimdLevel level, Bytes v, u8 delim, bool* non_ascii) {
  if (level >= arch::SimdLevel::Avx2) return simd::find_noting_high_avx2(v.ptr, v.len_, delim, non_ascii);
  const void* hit = v.len_ ? __builtin_memchr(v.ptr, delim, v.len_) : nullptr;
  usize end = hit ? usize(static_cast<const u8*>(hit) - v.ptr) : v.len_;
  u8 any = 0;
  for (usize i = 0; i < end; ++i) any |= v.ptr[i];
  if (any & 0x80) *non_ascii = true;
  return end;
}

usize find_noting_non_ascii(Bytes v, u8 delim, bool* non_ascii) {
  return find_noting_non_ascii_at(arch::simd_level(), v, delim, non_ascii);
}

Result<Unit, Utf8Error> run_utf8_validation(Bytes bytes) {
  if (bytes.len_ < VECTOR_MIN) return scalar_from(bytes.ptr, bytes.len_, 0);
  return run_utf8_validation_at(arch::simd_level(), bytes);
}

}  // namespace tarn::core::str
