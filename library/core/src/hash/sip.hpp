// SipHash (Aumasson and Bernstein): a keyed 64-bit hash that an attacker
// who does not know the key cannot make collide. `SipHasher13` (1
// compression round, 3 finalization rounds) serves hash maps,
// `SipHasher24`/`SipHasher` are the published standard form. `finish`
// leaves the hasher as it was, so more input may follow.
#pragma once

#include <bit>
#include <cstring>

#include "tarn/core/fmt/mod.hpp"
#include "tarn/core/primitive.hpp"
#include "tarn/core/slice/mod.hpp"

namespace tarn::core::hash::sip {

/// @cond
struct State {
  // The paper's v0..v3, in this order so that the rounds' paired lanes sit
  // side by side.
  u64 v0, v2, v1, v3;

  void compress() {
    v0 += v1;
    v1 = ::std::rotl(v1, 13);
    v1 ^= v0;
    v0 = ::std::rotl(v0, 32);
    v2 += v3;
    v3 = ::std::rotl(v3, 16);
    v3 ^= v2;
    v0 += v3;
    v3 = ::std::rotl(v3, 21);
    v3 ^= v0;
    v2 += v1;
    v1 = ::std::rotl(v1, 17);
    v1 ^= v2;
    v2 = ::std::rotl(v2, 32);
  }
  fmt::Result fmt_debug(fmt::Formatter& f) const {
    return f.debug_struct("State").field("v0", v0).field("v2", v2).field("v1", v1).field("v3", v3).finish();
  }
};

struct Sip13Rounds {
  static void c_rounds(State& s) { s.compress(); }
  static void d_rounds(State& s) {
    s.compress();
    s.compress();
    s.compress();
  }
  fmt::Result fmt_debug(fmt::Formatter& f) const { return f.write_str("Sip13Rounds"); }
};
struct Sip24Rounds {
  static void c_rounds(State& s) {
    s.compress();
    s.compress();
  }
  static void d_rounds(State& s) {
    s.compress();
    s.compress();
    s.compress();
    s.compress();
  }
  fmt::Result fmt_debug(fmt::Formatter& f) const { return f.write_str("Sip24Rounds"); }
};

namespace detail {
inline u64 load_le64(const u8* p) {
  u64 x;
  ::memcpy(&x, p, 8);
  return x;  // x86-64 is little-endian
}
// Up to 7 bytes as a little-endian word.
inline u64 load_tail(const u8* p, usize n) {
  u64 out = 0;
  usize i = 0;
  if (i + 3 < n) {
    u32 w;
    ::memcpy(&w, p, 4);
    out = w;
    i += 4;
  }
  if (i + 1 < n) {
    u16 w;
    ::memcpy(&w, p + i, 2);
    out |= u64(w) << (8 * i);
    i += 2;
  }
  if (i < n) out |= u64(p[i]) << (8 * i);
  return out;
}
}  // namespace detail

template <class S>
struct Hasher {
  u64 k0;
  u64 k1;
  usize length;
  State state;
  u64 tail;
  usize ntail;
  S _marker;

  constexpr Hasher(u64 key0, u64 key1)
      : k0(key0),
        k1(key1),
        length(0),
        state{key0 ^ 0x736f6d6570736575, key0 ^ 0x6c7967656e657261, key1 ^ 0x646f72616e646f6d,
              key1 ^ 0x7465646279746573},
        tail(0),
        ntail(0),
        _marker{} {}

  void write(Slice<const u8> msg) {
    const u8* p = msg.ptr;
    usize len = msg.len();
    length += len;
    usize needed = 0;
    if (ntail != 0) {
      needed = 8 - ntail;
      usize take = len < needed ? len : needed;
      tail |= detail::load_tail(p, take) << (8 * ntail);
      if (len < needed) {
        ntail += len;
        return;
      }
      absorb(tail);
      ntail = 0;
    }
    usize rest = len - needed;
    usize left = rest & 7;
    usize i = needed;
    // On a local copy: the input bytes may alias the state as far as the
    // compiler knows, which would keep the state out of registers.
    State st = state;
    for (; i < len - left; i += 8) {
      u64 m = detail::load_le64(p + i);
      st.v3 ^= m;
      S::c_rounds(st);
      st.v0 ^= m;
    }
    state = st;
    tail = detail::load_tail(p + i, left);
    ntail = left;
  }

  // An integer's bytes, without going through memory.
  template <class I>
  void write_int(I v) {
    constexpr usize n = sizeof(I);
    static_assert(n <= 8);
    u64 x = static_cast<u64>(static_cast<::std::make_unsigned_t<I>>(v));
    length += n;
    if (ntail + n < 8) {
      tail |= x << (8 * ntail);
      ntail += n;
      return;
    }
    // The word completes: its low part comes from the tail.
    u64 word = ntail == 0 ? x : (tail | (x << (8 * ntail)));
    absorb(word);
    usize used = 8 - ntail;
    ntail = n - used;
    tail = used < 8 ? x >> (8 * used) : 0;
  }

  u64 finish() const {
    State s = state;
    u64 b = (static_cast<u64>(length & 0xff) << 56) | tail;
    s.v3 ^= b;
    S::c_rounds(s);
    s.v0 ^= b;
    s.v2 ^= 0xff;
    S::d_rounds(s);
    return s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
  }

  fmt::Result fmt_debug(fmt::Formatter& f) const {
    return f.debug_struct("Hasher")
        .field("k0", k0)
        .field("k1", k1)
        .field("length", length)
        .field("state", state)
        .field("tail", tail)
        .field("ntail", ntail)
        .field("_marker", _marker)
        .finish();
  }

 private:
  void absorb(u64 m) {
    state.v3 ^= m;
    S::c_rounds(state);
    state.v0 ^= m;
  }
};

/// @endcond
/// The three public hashers share one shape: a key pair in, bytes, a digest out.
template <class S>
struct SipBase {
  /// The hashing state.
  Hasher<S> hasher;
  /// Keyed with `k0`, `k1`.
  constexpr SipBase(u64 k0, u64 k1) : hasher(k0, k1) {}
  /// Feeds bytes.
  void write(Slice<const u8> b) { hasher.write(b); }
  /// Feeds an integer as its little-endian bytes.
  template <class I>
  void write_int(I v) {
    hasher.write_int(v);
  }
  /// The digest; the hasher is left as it was, so more input may follow.
  u64 finish() const { return hasher.finish(); }
};

/// SipHash-1-3 (one compression round, three finalisation rounds), the hasher
/// of `RandomState`: keyed, so an attacker who does not know the key cannot
/// make keys collide.
/// @code
/// tarn::SipHasher13 h(1, 2);
/// h.write(tarn::Str("abc").as_bytes());
/// tarn::u64 digest = h.finish();
/// @endcode
struct SipHasher13 : SipBase<Sip13Rounds> {
  /// Both keys 0.
  constexpr SipHasher13() : SipBase(0, 0) {}
  /// Keyed with `k0`, `k1`.
  constexpr SipHasher13(u64 k0, u64 k1) : SipBase(k0, k1) {}
  /// Keyed with `k0`, `k1`.
  static constexpr SipHasher13 new_with_keys(u64 k0, u64 k1) { return SipHasher13(k0, k1); }
  fmt::Result fmt_debug(fmt::Formatter& f) const {
    return f.debug_struct("SipHasher13").field("hasher", hasher).finish();
  }
};

/// SipHash-2-4, the published standard form.
struct SipHasher24 : SipBase<Sip24Rounds> {
  /// Both keys 0.
  constexpr SipHasher24() : SipBase(0, 0) {}
  /// Keyed with `k0`, `k1`.
  constexpr SipHasher24(u64 k0, u64 k1) : SipBase(k0, k1) {}
  /// Keyed with `k0`, `k1`.
  static constexpr SipHasher24 new_with_keys(u64 k0, u64 k1) { return SipHasher24(k0, k1); }
  fmt::Result fmt_debug(fmt::Formatter& f) const {
    return f.debug_struct("SipHasher24").field("hasher", hasher).finish();
  }
};

/// SipHash-2-4 as a tuple around `SipHasher24`.
struct SipHasher {
  /// The hasher.
  SipHasher24 inner;
  /// Both keys 0.
  constexpr SipHasher() : inner(0, 0) {}
  /// Keyed with `k0`, `k1`.
  constexpr SipHasher(u64 k0, u64 k1) : inner(k0, k1) {}
  /// Keyed with `k0`, `k1`.
  static constexpr SipHasher new_with_keys(u64 k0, u64 k1) { return SipHasher(k0, k1); }
  /// Feeds bytes.
  void write(Slice<const u8> b) { inner.write(b); }
  /// Feeds an integer as its little-endian bytes.
  template <class I>
  void write_int(I v) {
    inner.write_int(v);
  }
  /// The digest; the hasher is left as it was.
  u64 finish() const { return inner.finish(); }
  fmt::Result fmt_debug(fmt::Formatter& f) const { return f.debug_tuple("SipHasher").field(inner).finish(); }
};

}  // namespace tarn::core::hash::sip

namespace tarn {
using core::hash::sip::SipHasher;
using core::hash::sip::SipHasher13;
using core::hash::sip::SipHasher24;
}  // namespace tarn
