// Quality of FastHasher: avalanche (one flipped input bit flips each output
// bit about half the time) for integers and for byte strings of every read
// path, an even spread of sequential keys over table buckets, and the
// streaming rules a map relies on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "support/prelude.hpp"

using tarn::FastHasher;
using tarn::FastState;

namespace {

u64 hash_u64(u64 seed, u64 x) {
  FastHasher h(seed);
  h.write_int(x);
  return h.finish();
}
u64 hash_u32(u64 seed, u32 x) {
  FastHasher h(seed);
  h.write_int(x);
  return h.finish();
}
u64 hash_bytes(u64 seed, const u8* p, usize n) {
  FastHasher h(seed);
  h.write(Slice<const u8>(p, n));
  return h.finish();
}

// For every (input bit, output bit) the share of keys where flipping the
// input bit flipped the output bit; reports the worst distance from 1/2.
struct Avalanche {
  explicit Avalanche(usize in_bits) : in(in_bits), flips(in_bits * 64, 0) {}
  void add(usize bit, u64 diff) {
    for (usize j = 0; j < 64; ++j) flips[bit * 64 + j] += (diff >> j) & 1;
  }
  double worst(usize samples) const {
    double w = 0;
    for (u64 f : flips) w = std::max(w, std::abs(static_cast<double>(f) / static_cast<double>(samples) - 0.5));
    return w;
  }
  usize in;
  std::vector<u64> flips;
};

TEST(FastHasher, IntegerAvalanche) {
  // 20000 samples give a standard deviation of 0.0035 per cell; 0.02 is
  // beyond 5.5 of them, so an ideal hash passes and a weak mix does not
  // (a single folded multiply leaves cells at 0 and 1).
  constexpr usize N = 20000;
  for (u64 seed : {u64(0), u64(0x452821e638d01377), u64(0xffffffffffffffff)}) {
    std::mt19937_64 rng(seed + 1);
    Avalanche a64(64), a32(32);
    for (usize n = 0; n < N; ++n) {
      u64 k = rng();
      u64 h = hash_u64(seed, k);
      for (usize i = 0; i < 64; ++i) a64.add(i, h ^ hash_u64(seed, k ^ (u64(1) << i)));
      u32 k32 = static_cast<u32>(k);
      u64 h32 = hash_u32(seed, k32);
      for (usize i = 0; i < 32; ++i) a32.add(i, h32 ^ hash_u32(seed, k32 ^ (u32(1) << i)));
    }
    EXPECT_LT(a64.worst(N), 0.02) << "u64 keys, seed " << seed;
    EXPECT_LT(a32.worst(N), 0.02) << "u32 keys, seed " << seed;
  }
}

TEST(FastHasher, ByteStringAvalanche) {
  // One length per read path: 1-3 bytes (three picked bytes), 4-7 (two
  // overlapping 4-byte words), 8-16 (two overlapping 8-byte words), and
  // longer (16-byte steps with an overlapping last step). Each sample takes
  // a random seed as well, so that the shortest inputs, which have only a
  // few hundred values, still give 6000 different samples.
  constexpr usize N = 6000;  // sd 0.0065 per cell; 0.035 is over 5 of them
  for (usize len : {1, 2, 3, 4, 5, 7, 8, 9, 12, 15, 16, 17, 24, 31, 32, 33, 48, 50}) {
    std::mt19937_64 rng(len);
    Avalanche a(len * 8);
    std::vector<u8> buf(len);
    for (usize n = 0; n < N; ++n) {
      for (auto& b : buf) b = static_cast<u8>(rng());
      u64 seed = rng();
      u64 h = hash_bytes(seed, buf.data(), len);
      for (usize i = 0; i < len * 8; ++i) {
        buf[i / 8] ^= static_cast<u8>(1u << (i % 8));
        a.add(i, h ^ hash_bytes(seed, buf.data(), len));
        buf[i / 8] ^= static_cast<u8>(1u << (i % 8));
      }
    }
    EXPECT_LT(a.worst(N), 0.035) << "length " << len;
  }
}

// Pearson's chi-square of bucket counts against the uniform spread.
double chi_square(const std::vector<u64>& counts, double expected) {
  double x = 0;
  for (u64 c : counts) x += (static_cast<double>(c) - expected) * (static_cast<double>(c) - expected) / expected;
  return x;
}

TEST(FastHasher, SequentialKeysSpreadOverBuckets) {
  // Keys a program counts up, or addresses of aligned objects. A table
  // takes its bucket from the low bits and its tag from the top 7.
  struct Case {
    u64 start, stride;
  };
  const Case cases[] = {{0, 1}, {1000000, 1}, {0, 8}, {0, 64}, {0, 4096}, {u64(1) << 40, u64(1) << 20}};
  constexpr usize KEYS = 1 << 16, BUCKETS = 1 << 10, TAGS = 128;
  for (const Case& c : cases) {
    std::vector<u64> low(BUCKETS, 0), top(TAGS, 0), all;
    all.reserve(KEYS);
    for (usize i = 0; i < KEYS; ++i) {
      u64 h = hash_u64(0x452821e638d01377, c.start + i * c.stride);
      ++low[h & (BUCKETS - 1)];
      ++top[h >> 57];
      all.push_back(h);
    }
    // Chi-square with n-1 degrees of freedom has mean n-1 and standard
    // deviation sqrt(2(n-1)); six deviations above is far out for a good hash.
    EXPECT_LT(chi_square(low, double(KEYS) / BUCKETS), (BUCKETS - 1) + 6 * std::sqrt(2.0 * (BUCKETS - 1)))
        << "low bits, start " << c.start << " stride " << c.stride;
    EXPECT_LT(chi_square(top, double(KEYS) / TAGS), (TAGS - 1) + 6 * std::sqrt(2.0 * (TAGS - 1)))
        << "top bits, start " << c.start << " stride " << c.stride;
    std::sort(all.begin(), all.end());
    EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end()) << "a full collision";
  }
}

TEST(FastHasher, LengthAndOrderMatter) {
  // Runs of zero bytes of every length up to 40 all differ, as do the
  // empty input and no input at all.
  std::vector<u64> seen;
  u8 zeros[40] = {};
  for (usize n = 0; n <= 40; ++n) seen.push_back(hash_bytes(3, zeros, n));
  seen.push_back(FastHasher(3).finish());
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(std::adjacent_find(seen.begin(), seen.end()), seen.end());

  FastHasher ab(3), ba(3);
  ab.write_int(u64(1));
  ab.write_int(u64(2));
  ba.write_int(u64(2));
  ba.write_int(u64(1));
  EXPECT_NE(ab.finish(), ba.finish());
}

TEST(FastHasher, FinishKeepsTheStateAndStatesAgree) {
  FastHasher h = FastState().build_hasher();
  tarn::core::hash::hash(Str("key"), h);
  u64 first = h.finish();
  EXPECT_EQ(first, h.finish());
  h.write_int(u8(1));
  EXPECT_NE(first, h.finish());

  // Every default state hashes alike; another seed does not.
  EXPECT_EQ(tarn::core::hash::hash_one(FastState(), Str("key")), tarn::core::hash::hash_one(FastState(), Str("key")));
  EXPECT_NE(tarn::core::hash::hash_one(FastState(), u64(5)),
            tarn::core::hash::hash_one(FastState::with_seed(1), u64(5)));
  EXPECT_EQ(tarn::format("{:?} {:?}", FastState(), h), "FastState { .. } FastHasher { .. }");
}

}  // namespace
