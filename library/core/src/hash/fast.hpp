// A fast unkeyed-quality hasher for keys that nobody outside the program
// chooses: integers the program counts up, its own identifiers, addresses.
// Each write folds its input into one 64-bit word with a 64x64->128-bit
// multiply whose halves are xored ("folded multiply"); `finish` does one
// more, so every input bit reaches every output bit with probability close
// to one half (tests/unit/core/hash/fast_test.cpp checks this). An integer
// key costs two multiplies, against SipHash-1-3's dozen rounds.
//
// It is NOT a defence against hash flooding: with the seed known (the
// default seed is a constant, so iteration orders repeat from run to run)
// or guessed, colliding keys are easy to compute. Keys that come from a
// network peer, a file or a user keep the default `RandomState`.
#pragma once

#include <cstring>
#include <type_traits>

#include "tarn/core/fmt/mod.hpp"
#include "tarn/core/primitive.hpp"
#include "tarn/core/slice/mod.hpp"

namespace tarn::core::hash::fast {

namespace detail {
// Digits of pi (after the first), as nothing-up-the-sleeve odd-looking words.
inline constexpr u64 K0 = 0x243f6a8885a308d3;
inline constexpr u64 K1 = 0x13198a2e03707344;
inline constexpr u64 K2 = 0xa4093822299f31d0;
inline constexpr u64 K3 = 0x082efa98ec4e6c89;
inline constexpr u64 DEFAULT_SEED = 0x452821e638d01377;

[[gnu::always_inline]] inline u64 folded_multiply(u64 a, u64 b) {
  u128 p = static_cast<u128>(a) * b;
  return static_cast<u64>(p) ^ static_cast<u64>(p >> 64);
}
inline u64 load64(const u8* p) {
  u64 x;
  ::memcpy(&x, p, 8);
  return x;
}
inline u64 load32(const u8* p) {
  u32 x;
  ::memcpy(&x, p, 4);
  return x;
}
}  // namespace detail

/// The hasher of `FastState`: a folded-multiply hash, a few cycles a key, that
/// mixes every input bit into every output bit. Not keyed against flooding:
/// use it only for keys the program itself chooses. Debug prints "FastHasher
/// { .. }".
class FastHasher {
 public:
  /// The default seed.
  constexpr FastHasher() : acc_(detail::DEFAULT_SEED) {}
  /// Another seed.
  explicit constexpr FastHasher(u64 seed) : acc_(seed) {}

  /// Feeds an integer of up to 64 bits as one word.
  template <class I>
  [[gnu::always_inline]] void write_int(I v) {
    static_assert(sizeof(I) <= 8);
    u64 x = static_cast<u64>(static_cast<::std::make_unsigned_t<I>>(v));
    acc_ = detail::folded_multiply(acc_ ^ x, detail::K0);
  }

  /// Feeds bytes; the length is mixed in, so inputs that differ only by
  /// trailing zero bytes differ.
  void write(Slice<const u8> bytes) {
    const u8* p = bytes.ptr;
    usize n = bytes.len();
    u64 s = acc_;
    u64 a = 0, b = 0;
    if (n <= 16) {
      if (n >= 8) {
        a = detail::load64(p);
        b = detail::load64(p + n - 8);
      } else if (n >= 4) {
        a = detail::load32(p);
        b = detail::load32(p + n - 4);
      } else if (n > 0) {
        a = (u64(p[0]) << 16) | (u64(p[n >> 1]) << 8) | p[n - 1];
      }
    } else {
      usize left = n;
      while (left > 16) {
        s = detail::folded_multiply(detail::load64(p) ^ detail::K1, detail::load64(p + 8) ^ s);
        p += 16;
        left -= 16;
      }
      a = detail::load64(p + left - 16);
      b = detail::load64(p + left - 8);
    }
    acc_ = detail::folded_multiply(a ^ detail::K1 ^ static_cast<u64>(n), b ^ s ^ detail::K2);
  }

  /// The digest; the hasher is left as it was, so more input may follow.
  [[gnu::always_inline]] u64 finish() const { return detail::folded_multiply(acc_ ^ detail::K2, detail::K3); }

  // The running word is not shown: it would tell the seed.
  fmt::Result fmt_debug(fmt::Formatter& f) const { return f.write_str("FastHasher { .. }"); }

 private:
  u64 acc_;
};

/// The map parameter that selects `FastHasher`: `HashMap<K, V, FastState>`.
/// Faster than `RandomState` but unkeyed: the seed is a constant, iteration
/// orders repeat from run to run, and colliding keys are easy to compute. Keys
/// that come from a network peer, a file or a user keep `RandomState`.
/// @code
/// tarn::HashMap<tarn::u32, tarn::String, tarn::FastState> by_id;
/// @endcode
class FastState {
 public:
  /// Hashing costs a few cycles, next to the cache misses of a lookup in a large
  /// table; the hash table tunes its probing to that.
  static constexpr bool CHEAP_HASH = true;

  /// The default seed: every such state hashes alike.
  constexpr FastState() : seed_(detail::DEFAULT_SEED) {}
  /// A different but equally fixed family of hashers.
  static constexpr FastState with_seed(u64 seed) { return FastState(seed); }
  /// A fresh hasher.
  constexpr FastHasher build_hasher() const { return FastHasher(seed_); }
  fmt::Result fmt_debug(fmt::Formatter& f) const { return f.write_str("FastState { .. }"); }

 private:
  explicit constexpr FastState(u64 seed) : seed_(seed) {}
  u64 seed_;
};

}  // namespace tarn::core::hash::fast

namespace tarn {
using core::hash::fast::FastHasher;
using core::hash::fast::FastState;
}  // namespace tarn
