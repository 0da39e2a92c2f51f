#include "tarn/alloc/str.hpp"

#include <string.h>

#include "tarn/core/char_/methods.hpp"
#include "tarn/core/unicode/search.hpp"
#include "tarn/core/unicode/unicode_data.hpp"

namespace tarn::alloc::str {

namespace {

namespace ud = core::unicode::unicode_data;
namespace search = core::unicode::search;

// Decodes the character starting at p[i] of valid UTF-8 (a truncated
// sequence at the end is decoded from the bytes present, never read past).
inline Char decode_at(const u8* p, usize n, usize i, usize* len) {
  u8 b = p[i];
  if (b < 0x80) {
    *len = 1;
    return b;
  }
  usize l = b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
  u32 c = b & (0x7F >> l);
  if (l > n - i) l = n - i;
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

using core::char_::len_utf8;

inline u8* encode(Char c, u8* out) { return out + core::char_::encode_utf8_raw(c, out); }

// Writes straight into the string's buffer. Growth happens only when the
// next piece does not fit, exactly as push_str of that piece would, so the
// capacity stays the input length whenever the result fits in it.
class Sink {
 public:
  explicit Sink(Vec<u8>& v) : v_(v), base_(v.as_ptr()), len_(v.len()), cap_(v.capacity()) {}
  ~Sink() { v_.set_len(len_); }

  u8* room(usize k) {
    if (cap_ - len_ < k) {
      v_.set_len(len_);
      v_.reserve(k);
      base_ = v_.as_ptr();
      cap_ = v_.capacity();
    }
    return base_ + len_;
  }
  void commit(u8* end) { len_ = static_cast<usize>(end - base_); }

  void put(const u8* bytes, usize k) {
    u8* p = room(k);
    ::memcpy(p, bytes, k);
    len_ += k;
  }
  void put_char(Char c) { commit(encode(c, room(len_utf8(c)))); }
  void put_mapping(ud::ThreeChars m) {
    usize k = len_utf8(m.chars[0]);
    if (m.chars[1] != 0) {
      k += len_utf8(m.chars[1]);
      if (m.chars[2] != 0) k += len_utf8(m.chars[2]);
    }
    u8* p = encode(m.chars[0], room(k));
    if (m.chars[1] != 0) {
      p = encode(m.chars[1], p);
      if (m.chars[2] != 0) p = encode(m.chars[2], p);
    }
    commit(p);
  }

 private:
  Vec<u8>& v_;
  u8* base_;
  usize len_;
  usize cap_;
};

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
void convert_into(Str s, Vec<u8>& out) {
  const u8* p = s.as_ptr();
  const usize n = s.len();
  Sink v(out);
  for (usize i = 0; i < n;) {
    if (p[i] < 0x80) {
      while (i + 8 <= n) {
        u64 w;
        ::memcpy(&w, p + i, 8);
        if (w & kHigh) break;
        if constexpr (Lower)
          w |= ascii_range_mask(w, 'A', 'Z');
        else
          w &= ~ascii_range_mask(w, 'a', 'z');
        v.put(reinterpret_cast<const u8*>(&w), 8);
        i += 8;
      }
      while (i < n && p[i] < 0x80) {
        u8 b = p[i++];
        if constexpr (Lower) {
          if (b >= 'A' && b <= 'Z') b |= 0x20;
        } else {
          if (b >= 'a' && b <= 'z') b &= 0xDF;
        }
        v.put(&b, 1);
      }
      continue;
    }
    // Two-byte characters (Latin-1 to Arabic) are the common case outside
    // ASCII: decode and map them without the general decoder.
    if ((p[i] & 0xE0) == 0xC0 && i + 1 < n) {
      const u32 c2 = (static_cast<u32>(p[i] & 0x1F) << 6) | (p[i + 1] & 0x3F);
      const u32 e = (Lower ? search::LOWER_DIRECT : search::UPPER_DIRECT).entry[c2];
      if (!(e & search::DirectCases::MULTI) && !(Lower && c2 == 0x3A3)) {
        if (e >= 0x80 && e < 0x800) {
          u8* q = v.room(2);
          q[0] = static_cast<u8>(0xC0 | (e >> 6));
          q[1] = static_cast<u8>(0x80 | (e & 0x3F));
          v.commit(q + 2);
        } else {
          v.put_char(static_cast<Char>(e));
        }
        i += 2;
        continue;
      }
    }
    // Three-byte characters outside the few BMP blocks with case mappings
    // (CJK, kana, symbols) are copied as they are.
    {
      const search::CasedBlocks& cased = Lower ? search::LOWER_BLOCKS : search::UPPER_BLOCKS;
      auto uncased3 = [&](usize at) {
        return at + 2 < n && (p[at] & 0xF0) == 0xE0 &&
               !cased.has((static_cast<u32>(p[at] & 0x0F) << 4) | ((p[at + 1] & 0x3F) >> 2));
      };
      if (uncased3(i)) {
        usize j = i + 3;
        while (uncased3(j)) j += 3;
        v.put(p + i, j - i);
        i = j;
        continue;
      }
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
        v.put(sigma, 2);
        i += len;
        continue;
      }
    }
    if (static_cast<u32>(c) < search::DIRECT_LIMIT) {
      const u32 e = (Lower ? search::LOWER_DIRECT : search::UPPER_DIRECT).entry[static_cast<u32>(c)];
      if (!(e & search::DirectCases::MULTI)) {
        v.put_char(static_cast<Char>(e));
        i += len;
        continue;
      }
    }
    if constexpr (Lower) {
      v.put_mapping(ud::conversions::to_lower(c));
    } else {
      v.put_mapping(ud::conversions::to_upper(c));
    }
    i += len;
  }
}

template <bool Lower>
String convert(Str s) {
  String out = String::with_capacity(s.len());
  convert_into<Lower>(s, out.as_mut_vec());
  return out;
}

}  // namespace

String to_lowercase(Str s) { return convert<true>(s); }
String to_uppercase(Str s) { return convert<false>(s); }

}  // namespace tarn::alloc::str
