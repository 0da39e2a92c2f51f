#include "alloc/src/str.hpp"

#include <string.h>

#include "core/src/unicode/unicode_data.hpp"

namespace tarn::alloc::str {

namespace {

namespace ud = core::unicode::unicode_data;

// Decodes the character starting at p[i] of valid UTF-8 (a truncated
// sequence at the end is decoded from the bytes present, never read past).
inline Char decode_at(const u8* p, usize n, usize i, usize* len) {
  u8 b = p[i];
  if (b < 0x80) {
    *len = 1;
    return b;
  }
  usize l = b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
  if (l > n - i) l = n - i;
  u32 c = b & (0x7F >> l);
  for (usize k = 1; k < l; ++k) c = (c << 6) | (p[i + k] & 0x3F);
  *len = l;
  return static_cast<Char>(c);
}

// Start of the character that ends just before byte `end` (> 0).
inline usize char_start_before(const u8* p, usize end) {
  usize i = end - 1;
  while (i > 0 && (p[i] & 0xC0) == 0x80) --i;
  return i;
}

// Appends through a small staging buffer so growth happens only when the
// mapped form does not fit, as with push_str.
inline void append(Vec<u8>& v, const u8* bytes, usize k) {
  if (v.capacity() - v.len() < k) v.reserve(k);
  ::memcpy(v.as_ptr() + v.len(), bytes, k);
  v.set_len(v.len() + k);
}

inline void append_mapping(Vec<u8>& v, ud::ThreeChars m) {
  u8 buf[12];
  usize k = String::encode_utf8(m.chars[0], buf);
  if (m.chars[1] != 0) {
    k += String::encode_utf8(m.chars[1], buf + k);
    if (m.chars[2] != 0) k += String::encode_utf8(m.chars[2], buf + k);
  }
  append(v, buf, k);
}

constexpr u64 kHigh = 0x8080808080808080ull;
constexpr u64 kOnes = 0x0101010101010101ull;

// Bytes of an all-ASCII word whose value lies in [lo, hi], marked by 0x20 in
// that byte. Each byte is below 0x80, so the additions never carry.
inline u64 ascii_range_mask(u64 w, u8 lo, u8 hi) {
  u64 ge_lo = w + kOnes * (0x80 - lo);
  u64 gt_hi = w + kOnes * (0x80 - hi - 1);
  return ((ge_lo ^ gt_hi) & kHigh) >> 2;
}

// ASCII letters map one-to-one inside the ASCII range, so runs of ASCII are
// converted a word at a time; the rest goes through the case tables.
template <bool Lower>
String convert(Str s) {
  const u8* p = s.as_ptr();
  const usize n = s.len();
  String out = String::with_capacity(n);
  Vec<u8>& v = out.as_mut_vec();
  usize i = 0;
  while (i < n) {
    if (p[i] < 0x80) {
      while (i + 8 <= n) {
        u64 w;
        ::memcpy(&w, p + i, 8);
        if (w & kHigh) break;
        if constexpr (Lower)
          w |= ascii_range_mask(w, 'A', 'Z');
        else
          w &= ~ascii_range_mask(w, 'a', 'z');
        append(v, reinterpret_cast<const u8*>(&w), 8);
        i += 8;
      }
      while (i < n && p[i] < 0x80) {
        u8 b = p[i++];
        if constexpr (Lower) {
          if (b >= 'A' && b <= 'Z') b |= 0x20;
        } else {
          if (b >= 'a' && b <= 'z') b &= ~0x20;
        }
        append(v, &b, 1);
      }
      continue;
    }
    usize len;
    Char c = decode_at(p, n, i, &len);
    if constexpr (Lower) {
      if (c == U'\u03A3') {
        bool final = false;
        // Before: the nearest character that is not case-ignorable is cased.
        bool before = false;
        for (usize j = i; j > 0;) {
          usize k = char_start_before(p, j);
          usize l;
          Char d = decode_at(p, n, k, &l);
          j = k;
          if (ud::case_ignorable::lookup(d)) continue;
          before = ud::cased::lookup(d);
          break;
        }
        if (before) {
          bool after = false;
          for (usize j = i + len; j < n;) {
            usize l;
            Char d = decode_at(p, n, j, &l);
            j += l;
            if (ud::case_ignorable::lookup(d)) continue;
            after = ud::cased::lookup(d);
            break;
          }
          final = !after;
        }
        const u8 sigma[2] = {0xCF, static_cast<u8>(final ? 0x82 : 0x83)};
        append(v, sigma, 2);
        i += len;
        continue;
      }
      append_mapping(v, ud::conversions::to_lower(c));
    } else {
      append_mapping(v, ud::conversions::to_upper(c));
    }
    i += len;
  }
  return out;
}

}  // namespace

String to_lowercase(Str s) { return convert<true>(s); }
String to_uppercase(Str s) { return convert<false>(s); }

}  // namespace tarn::alloc::str
