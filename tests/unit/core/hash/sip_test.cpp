/*
 * Checks the streaming SipHash hashers against fixed digests and against a separate one-shot
 * reference, then checks how values of different types feed them. The reference is itself held to
 * the fixed 2-4 digests, which is what lets it stand as the measure for the 1-3 variant, random
 * keys and split input. Bytes enter a hasher through write or write_int, and finish must give the
 * same digest however the input was cut. The last part hashes whole values with a fresh default
 * hasher, where equal values must agree across owned and borrowed forms. Random input comes from
 * fixed seeds, so failures repeat.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <tuple>
#include <vector>

#include "support/prelude.hpp"

namespace {

// SipHash-c-d as the paper describes it, over the whole message at once.
u64 rotl(u64 x, int b) { return (x << b) | (x >> (64 - b)); }
// c is the number of rounds after each message word and d the number at the end. With len 0 no
// byte of m is read, so m may be null.
u64 reference_siphash(int c, int d, u64 k0, u64 k1, const u8* m, size_t len) {
  u64 v0 = k0 ^ 0x736f6d6570736575ull, v1 = k1 ^ 0x646f72616e646f6dull;
  u64 v2 = k0 ^ 0x6c7967656e657261ull, v3 = k1 ^ 0x7465646279746573ull;
  // The comma operators fix the order from left to right, and each step uses the result of the one
  // before, so the steps cannot be rearranged freely.
  auto round = [&] {
    v0 += v1, v1 = rotl(v1, 13), v1 ^= v0, v0 = rotl(v0, 32);
    v2 += v3, v3 = rotl(v3, 16), v3 ^= v2;
    v0 += v3, v3 = rotl(v3, 21), v3 ^= v0;
    v2 += v1, v1 = rotl(v1, 17), v1 ^= v2, v2 = rotl(v2, 32);
  };
  size_t words = len / 8;
  // Runs one pass more than there are whole words, so a final word is mixed in even when len is a
  // multiple of 8. For len 11, words is 1 and the second pass takes bytes 8 to 10 plus the length.
  for (size_t w = 0; w <= words; ++w) {
    u64 mi = 0;
    if (w < words) {
      // Building the word by shifts makes it little-endian on any host and needs no alignment of
      // m.
      for (int i = 0; i < 8; ++i) mi |= u64(m[w * 8 + i]) << (8 * i);
    } else {
      for (size_t i = 0; i < len % 8; ++i) mi |= u64(m[w * 8 + i]) << (8 * i);
      // At most seven bytes are left over, so the top byte is free for the length. Only its low
      // eight bits are kept: 295 is stored as 39.
      mi |= u64(len & 0xff) << 56;
    }
    v3 ^= mi;
    for (int i = 0; i < c; ++i) round();
    v0 ^= mi;
  }
  v2 ^= 0xff;
  for (int i = 0; i < d; ++i) round();
  return v0 ^ v1 ^ v2 ^ v3;
}

// The key bytes 00 to 0f read as two little-endian words, so byte 00 ends up lowest in K0.
const u64 K0 = 0x0706050403020100ull, K1 = 0x0f0e0d0c0b0a0908ull;

TEST(SipHash, PublishedSipHash24Vectors) {
  // Messages 00, 00 01, 00 01 02, ... under the key 00 01 .. 0f.
  struct Case {
    size_t len;
    u64 want;
  } cases[] = {
      {0, 0x726fdb47dd0e0e31ull},  {1, 0x74f839c593dc67fdull},  {2, 0x0d6c8009d9a94f5aull},
      {3, 0x85676696d7fb7e2dull},  {4, 0xcf2794e0277187b7ull},  {5, 0x18765564cd99a68dull},
      {6, 0xcbc9466e58fee3ceull},  {7, 0xab0200f58b01d137ull},  {8, 0x93f5f5799a932462ull},
      {9, 0x9e0082df0ba9e4b0ull},  {10, 0x7a5dbbc594ddb9f3ull}, {11, 0xf4b32f46226bada7ull},
      {12, 0x751e8fbc860ee5fbull}, {13, 0x14ea5627c0843d90ull}, {14, 0xf723ca908e7af2eeull},
      {15, 0xa129ca6149be45e5ull}, {16, 0x3f2acc7f57c29bdbull}, {63, 0x958a324ceb064572ull},
  };
  u8 msg[64];
  for (int i = 0; i < 64; ++i) msg[i] = static_cast<u8>(i);
  for (auto c : cases) {
    tarn::SipHasher24 h(K0, K1);
    h.write(tarn::Bytes(msg, c.len));
    EXPECT_EQ(h.finish(), c.want) << c.len;
    tarn::SipHasher s(K0, K1);
    s.write(tarn::Bytes(msg, c.len));
    EXPECT_EQ(s.finish(), c.want) << c.len;
    // Ties the reference to the fixed digests; the later tests rely on it for cases that have
    // none.
    EXPECT_EQ(reference_siphash(2, 4, K0, K1, msg, c.len), c.want) << c.len;
  }
}

TEST(SipHash, BothRoundCountsMatchTheReferenceForAnySplitOfTheInput) {
  std::mt19937_64 rng(9);
  std::vector<u8> msg(300);
  for (auto& b : msg) b = static_cast<u8>(rng());
  // Every length up to 40 is tried, covering each possible leftover of a word several times, then
  // steps of 17 reach past 255, where the length byte wraps.
  for (size_t len = 0; len < msg.size(); len += (len < 40 ? 1 : 17)) {
    u64 k0 = rng(), k1 = rng();
    u64 want13 = reference_siphash(1, 3, k0, k1, msg.data(), len);
    u64 want24 = reference_siphash(2, 4, k0, k1, msg.data(), len);
    for (int split = 0; split < 6; ++split) {
      tarn::SipHasher13 a(k0, k1);
      tarn::SipHasher24 b(k0, k1);
      size_t at = 0;
      while (at < len) {
        // Split 0 writes the whole message at once, and testing for it first also avoids a
        // remainder by zero. The others cut random pieces of 1 to split * 5 bytes, capped at what
        // is left. For len 0 nothing is written at all.
        size_t n = split == 0 ? len : std::min<size_t>(len - at, 1 + rng() % (split * 5));
        a.write(tarn::Bytes(msg.data() + at, n));
        b.write(tarn::Bytes(msg.data() + at, n));
        at += n;
      }
      ASSERT_EQ(a.finish(), want13) << len << " " << split;
      ASSERT_EQ(b.finish(), want24) << len << " " << split;
    }
  }
}

TEST(SipHash, IntegerWritesAreTheirBytes) {
  std::mt19937_64 rng(4);
  for (int round = 0; round < 200; ++round) {
    tarn::SipHasher13 a(1, 2), b(1, 2);
    // Five writes of mixed widths let integers straddle the hasher's 8-byte words. The byte side
    // reads the first bytes of x in memory, which are its low-order bytes on a little-endian host,
    // matching the narrowing casts.
    for (int i = 0; i < 5; ++i) {
      u64 x = rng();
      switch (rng() % 4) {
        case 0: a.write_int(u8(x)), b.write(tarn::Bytes(reinterpret_cast<u8*>(&x), 1)); break;
        case 1: a.write_int(u16(x)), b.write(tarn::Bytes(reinterpret_cast<u8*>(&x), 2)); break;
        case 2: a.write_int(u32(x)), b.write(tarn::Bytes(reinterpret_cast<u8*>(&x), 4)); break;
        case 3: a.write_int(x), b.write(tarn::Bytes(reinterpret_cast<u8*>(&x), 8)); break;
      }
    }
    ASSERT_EQ(a.finish(), b.finish());
  }
}

TEST(SipHash, FinishLeavesTheHasherUsable) {
  u8 msg[20];
  for (int i = 0; i < 20; ++i) msg[i] = static_cast<u8>(i * 7);
  tarn::SipHasher13 h(K0, K1);
  // Eleven bytes leave three in an unfinished word. finish must not fold them or the length into
  // the stored state, or the second call and the later write up to 20 bytes would give other
  // digests.
  h.write(tarn::Bytes(msg, 11));
  EXPECT_EQ(h.finish(), reference_siphash(1, 3, K0, K1, msg, 11));
  EXPECT_EQ(h.finish(), reference_siphash(1, 3, K0, K1, msg, 11));
  h.write(tarn::Bytes(msg + 11, 9));
  EXPECT_EQ(h.finish(), reference_siphash(1, 3, K0, K1, msg, 20));
}

TEST(SipHash, DefaultHasherIsSipHash13WithZeroKeys) {
  tarn::DefaultHasher a, b = tarn::DefaultHasher::new_();
  EXPECT_EQ(a.finish(), reference_siphash(1, 3, 0, 0, nullptr, 0));
  a.write(Str("hello").as_bytes());
  b.write(Str("hello").as_bytes());
  EXPECT_EQ(a.finish(), b.finish());
}

TEST(SipHash, DebugForms) {
  tarn::SipHasher13 h(1, 2);
  // Before any write the four state words already depend on the keys, so this text holds only for
  // keys 1 and 2.
  EXPECT_EQ(tarn::format("{:?}", h),
            Str("SipHasher13 { hasher: Hasher { k0: 1, k1: 2, length: 0, state: State { v0: 8317987319222330740, v2: "
                "7816392313619706464, v1: 7237128888997146479, v3: 8387220255154660721 }, tail: 0, ntail: 0, "
                "_marker: Sip13Rounds } }"));
  EXPECT_TRUE(tarn::format("{:?}", tarn::SipHasher(0, 0)).as_str().as_bytes().len() > 0);
  String s = tarn::format("{:?}", tarn::SipHasher(0, 0));
  // Compares just the first 32 bytes, the exact length of the expected prefix; the number must
  // change along with the text.
  EXPECT_EQ(Str(s.as_str().data(), 32), Str("SipHasher(SipHasher24 { hasher: "));
  String d = tarn::format("{:?}", tarn::DefaultHasher());
  EXPECT_EQ(Str(d.as_str().data(), 28), Str("DefaultHasher(SipHasher13 { "));
  EXPECT_EQ(tarn::format("{:?}", tarn::RandomState()), Str("RandomState { .. }"));
}

// Each call starts a new hasher with the same keys, so two digests can be compared directly.
template <class T>
u64 digest(const T& v) {
  tarn::DefaultHasher h;
  tarn::core::hash::hash(v, h);
  return h.finish();
}

struct Point {
  int x, y;
  std::string label;  // not part of equality, so not hashed
  // x goes in before y, and that order is what separates {1, 2} from {2, 1} below.
  template <class H>
  void hash(H& state) const {
    tarn::core::hash::hash(x, state);
    tarn::core::hash::hash(y, state);
  }
};

TEST(Hash, EqualValuesHashEquallyAcrossForms) {
  EXPECT_EQ(digest(Str("PATH")), digest(String::from("PATH")));
  Vec<u8> bytes{1, 2, 3};
  u8 raw[] = {1, 2, 3};
  EXPECT_EQ(digest(bytes), digest(tarn::Bytes(raw, 3)));
  EXPECT_EQ(digest(tarn::std::ffi::OsStr::from_str("x")), digest(tarn::std::ffi::OsString::from(Str("x"))));
  EXPECT_EQ(digest(std::make_pair(Str("a"), 1)), digest(std::make_tuple(String::from("a"), 1)));
  EXPECT_EQ(digest(Point{1, 2, "one"}), digest(Point{1, 2, "two"}));
  EXPECT_NE(digest(Point{1, 2, ""}), digest(Point{2, 1, ""}));
  EXPECT_EQ(digest(u64(5)), digest(u64(5)));
  EXPECT_NE(digest(u64(5)), digest(u64(6)));
  // Text ends with a marker and slices start with their length, so
  // splitting differently changes the digest.
  EXPECT_NE(digest(std::make_pair(Str("ab"), Str("c"))), digest(std::make_pair(Str("a"), Str("bc"))));
  // Both pairs hold the bytes 1, 2, 3 in the same order, so only the slice lengths can tell them
  // apart.
  u8 a1[] = {1}, a2[] = {2, 3}, b1[] = {1, 2}, b2[] = {3};
  EXPECT_NE(digest(std::make_pair(tarn::Bytes(a1, 1), tarn::Bytes(a2, 2))),
            digest(std::make_pair(tarn::Bytes(b1, 2), tarn::Bytes(b2, 1))));
}

}  // namespace
