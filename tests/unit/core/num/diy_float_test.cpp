/*
 * Checks the arithmetic of Fp, an integer f scaled by two to the power e. Fixed cases cover the
 * two ways of shifting f left while e falls, random products are held against 128-bit integers,
 * and the death tests cover targets that normalize_to rejects.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "tarn/core/num/diy_float.hpp"
#include "support/panic.hpp"
#include "support/prelude.hpp"

namespace {

using tarn::i16;
using tarn::core::num::diy_float::Fp;

// Each leading zero bit of f costs one from e: 0xFFFFFFFF has 32 of them, so e goes from 10 to
// -22. Zero has no top bit to raise and still lowers e by 63.
TEST(DiyFloat, Normalize) {
  struct Case {
    Fp in, out;
  } cases[] = {
      {{1, 0}, {u64(1) << 63, -63}},
      {{u64(1) << 63, 5}, {u64(1) << 63, 5}},
      {{0x00000000FFFFFFFF, 10}, {0xFFFFFFFF00000000, -22}},
      {{3, -1000}, {u64(3) << 62, -1062}},
      {{0, 4}, {0, 4 - 63}},
  };
  for (const Case& c : cases) {
    Fp n = c.in.normalize();
    EXPECT_EQ(n.f, c.out.f) << c.in.f;
    EXPECT_EQ(n.e, c.out.e) << c.in.f;
  }
}

TEST(DiyFloat, MulRoundsHalfUpOnDroppedBits) {
  Fp a{u64(1) << 63, 3}, b{u64(1) << 63, -7};
  Fp p = a.mul(b);
  EXPECT_EQ(p.f, u64(1) << 62);
  EXPECT_EQ(p.e, 3 - 7 + 64);
  // Against the exact 128-bit product rounded half up at bit 63.
  std::mt19937_64 rng(1);
  for (int i = 0; i < 100000; ++i) {
    u64 x = rng(), y = rng() >> (rng() % 64);
    tarn::u128 exact = tarn::u128(x) * y;
    // Adding 2^63 cannot overflow, as the largest product is 2^128 - 2^65 + 1.
    u64 want = u64((exact + (tarn::u128(1) << 63)) >> 64);
    ASSERT_EQ((Fp{x, 0}.mul(Fp{y, 0}).f), want) << x << " * " << y;
  }
}

TEST(DiyFloat, NormalizeTo) {
  Fp v{0x10, 4};
  Fp w = v.normalize_to(-55);
  EXPECT_EQ(w.f, u64(1) << 63);
  EXPECT_EQ(w.e, -55);
  EXPECT_EQ(v.normalize_to(4), v);
  EXPECT_EQ((Fp{0, 100}.normalize_to(-100)), (Fp{0, -100}));
}

TEST(DiyFloat, DebugForm) {
  tarn::String s = tarn::format("{:?}", Fp{u64(1) << 63, -63});
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(s.as_ptr()), s.len()),
            "Fp { f: 9223372036854775808, e: -63 }");
  tarn::String p = tarn::format("{:#?}", Fp{5, 2});
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(p.as_ptr()), p.len()), "Fp {\n    f: 5,\n    e: 2,\n}");
}

using DiyFloatDeathTest = ::testing::Test;

TEST_F(DiyFloatDeathTest, NormalizeToRefusesLosingBitsOrShiftingRight) {
  EXPECT_PANIC_DEATH((void)(Fp{1, 0}.normalize_to(1)), "assertion failed: edelta >= 0");
  // Shifting 3 left by 63 keeps just its low bit, so shifting back gives 1.
  EXPECT_PANIC_DEATH((void)(Fp{3, 0}.normalize_to(-63)),
               "assertion failed: `\\(left == right\\)`\n  left: `1`,\n right: `3`");
  EXPECT_PANIC_DEATH((void)(Fp{3, 0}.normalize_to(-100)), "left: `0`,\n right: `3`");
}

}  // namespace
