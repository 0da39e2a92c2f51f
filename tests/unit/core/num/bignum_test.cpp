/*
 * Checks fixed-capacity big integers of 32-bit and 8-bit digits, and the FullOps digit arithmetic,
 * against plain integer results. Hand-picked cases pin down digit counts, carries, ordering and
 * debug text, then seeded random loops compare each operation with u128 or u32 arithmetic. Both
 * loops read results back through value_of, which looks at the whole digit array and not just the
 * digits in use. Arithmetic changes its object in place, so tests that need an operand again work
 * on a copy. The death tests at the end cover broken preconditions and results too large for the
 * capacity.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "tarn/core/num/bignum.hpp"
#include "support/panic.hpp"
#include "support/prelude.hpp"

namespace {

using tarn::core::num::bignum::Big32x40;
using tarn::core::num::bignum::Big8x3;
using tarn::core::num::bignum::FullOps;
using u128 = tarn::u128;

// The value of a big integer as a 128-bit number, for comparing with plain
// integer arithmetic; every digit beyond 128 bits must be zero.
template <class B>
u128 value_of(const B& b) {
  // Horner's scheme from the top digit down: for Big8x3 digits {3, 2, 1}, v goes 1, 0x102,
  // 0x10203. The loop runs over CAPACITY rather than size, so a stray non-zero digit above size
  // shows up as a wrong value or a failed check.
  u128 v = 0;
  for (tarn::usize i = B::CAPACITY; i-- > 0;) {
    if (i * B::DIGIT_BITS >= 128) {
      EXPECT_EQ(b.base[i], 0u) << "digit " << i;
      continue;
    }
    v = (v << B::DIGIT_BITS) | b.base[i];
  }
  return v;
}

// from_u64 takes only 64 bits, so the two halves are built apart, the upper one is moved up by 64
// bits, and they are added. The halves cannot overlap, so the sum is exactly v.
Big32x40 big_from_u128(u128 v) {
  Big32x40 b = Big32x40::from_u64(u64(v));
  Big32x40 hi = Big32x40::from_u64(u64(v >> 64));
  hi.mul_pow2(64);
  return b.add(hi);
}

// The size from from_u64 runs up to the highest non-zero digit: 2^32 is the first value that needs
// two, and zero needs none.
TEST(Bignum, FromU64SizesAndZero) {
  struct Case {
    u64 v;
    usize size;
    usize bits;
  } cases[] = {
      {0, 0, 0},
      {1, 1, 1},
      {0xFFFFFFFFu, 1, 32},
      {u64(1) << 32, 2, 33},
      {~u64(0), 2, 64},
  };
  for (const Case& c : cases) {
    Big32x40 b = Big32x40::from_u64(c.v);
    EXPECT_EQ(b.size, c.size) << c.v;
    EXPECT_EQ(b.digits().len(), c.size) << c.v;
    EXPECT_EQ(b.is_zero(), c.v == 0) << c.v;
    EXPECT_EQ(b.bit_length(), c.bits) << c.v;
    EXPECT_EQ(value_of(b), u128(c.v));
  }
  // Unlike from_u64(0), from_small(0) keeps one digit in use. is_zero and bit_length must
  // therefore go by the digits' value, not by size.
  Big32x40 s = Big32x40::from_small(0);
  EXPECT_EQ(s.size, 1u);
  EXPECT_TRUE(s.is_zero());
  EXPECT_EQ(s.bit_length(), 0u);
}

TEST(Bignum, CarriesGrowTheSize) {
  Big32x40 a = Big32x40::from_small(0xFFFFFFFFu);
  a.add_small(1);
  EXPECT_EQ(a.size, 2u);
  EXPECT_EQ(a.base[0], 0u);
  EXPECT_EQ(a.base[1], 1u);

  Big32x40 b = Big32x40::from_small(1);
  // 33 is one whole 32-bit digit plus one bit, so the 1 lands in base[1] as 2 and base[0] is left
  // zero.
  b.mul_pow2(33);
  EXPECT_EQ(b.size, 2u);
  EXPECT_EQ(b.base[0], 0u);
  EXPECT_EQ(b.base[1], 2u);

  // A zero built by from_u64 has no digits at all; growing from it must work.
  Big32x40 z = Big32x40::from_u64(0);
  z.mul_pow2(5);
  EXPECT_TRUE(z.is_zero());
  z.add_small(7);
  EXPECT_EQ(z.size, 1u);
  EXPECT_EQ(value_of(z), u128(7));

  // A sum whose size is below the other operand's keeps the larger size.
  Big32x40 small = Big32x40::from_small(1);
  Big32x40 wide = Big32x40::from_u64(u64(1) << 40);
  EXPECT_EQ(small.add(wide).size, 2u);
}

TEST(Bignum, MulPow5SplitsIntoLargestDigitPowers) {
  Big32x40 a = Big32x40::from_small(3);
  a.mul_pow5(14);
  Big32x40 b = Big32x40::from_small(3);
  // 1220703125 is 5^13, the largest power of five that fits 32 bits, so 5^14 takes one
  // multiplication by it and one by 5.
  b.mul_small(1220703125u).mul_small(5);
  EXPECT_EQ(a, b);
  u128 p = 3;
  for (int i = 0; i < 14; ++i) p *= 5;
  EXPECT_EQ(value_of(a), p);
  Big32x40 one = Big32x40::from_small(9);
  EXPECT_EQ(value_of(one.mul_pow5(0)), u128(9));
}

TEST(Bignum, DivRem) {
  Big32x40 q = Big32x40::from_small(0), r = Big32x40::from_small(0);
  Big32x40::from_small(100).div_rem(Big32x40::from_small(7), q, r);
  EXPECT_EQ(value_of(q), u128(14));
  EXPECT_EQ(value_of(r), u128(2));
  // The dividend is left alone; a dividend below the divisor gives q = 0.
  Big32x40 n = Big32x40::from_small(5);
  // q and r still hold 14 and 2 from the division above, so this also shows that div_rem
  // overwrites its outputs whatever they held.
  n.div_rem(Big32x40::from_u64(u64(1) << 40), q, r);
  EXPECT_EQ(value_of(n), u128(5));
  EXPECT_TRUE(q.is_zero());
  EXPECT_EQ(value_of(r), u128(5));

  Big32x40 d = Big32x40::from_u64(1000000007);
  // Unlike div_rem, div_rem_small leaves the quotient in the object itself and returns the
  // remainder.
  EXPECT_EQ(d.div_rem_small(10), 7u);
  EXPECT_EQ(value_of(d), u128(100000000));
}

TEST(Bignum, OrderingIgnoresSizeEqualityComparesAllDigits) {
  Big32x40 a = Big32x40::from_u64(5);
  Big32x40 b = Big32x40::from_small(5);
  b.size = 3;  // unnormalised: high digits in use are zero
  EXPECT_EQ(a, b);
  EXPECT_TRUE((a <=> b) == 0);
  Big32x40 big = Big32x40::from_u64(u64(1) << 32);
  EXPECT_LT(a, big);
  // b has three digits in use and big only two, yet big is greater: order follows the value, not
  // the size.
  EXPECT_GT(big, b);
}

// Random operands checked against 128-bit integer arithmetic.
TEST(Bignum, AgreesWithWideIntegers) {
  std::mt19937_64 rng(42);
  for (int n = 0; n < 20000; ++n) {
    // The random right shift varies the operands' bit lengths; without it nearly all would fill 64
    // bits, and short or zero values would hardly occur.
    u64 x = rng() >> (rng() % 64), y = rng() >> (rng() % 64);
    u32 s = u32(rng() >> (32 + rng() % 32));
    Big32x40 bx = Big32x40::from_u64(x), by = Big32x40::from_u64(y);
    ASSERT_EQ(value_of(Big32x40(bx).add(by)), u128(x) + y);
    ASSERT_EQ(value_of(Big32x40(bx).add_small(s)), u128(x) + s);
    ASSERT_EQ(value_of(Big32x40(bx).mul_small(s)), u128(x) * s);
    ASSERT_EQ(value_of(Big32x40(bx).mul_digits(by.digits())), u128(x) * y);
    unsigned shift = unsigned(rng() % 64);
    ASSERT_EQ(value_of(Big32x40(bx).mul_pow2(shift)), u128(x) << shift);
    // For x = 1 and shift 5 this gives 64 - 63 + 5 = 6. Zero needs its own case, since
    // countl_zero(0) is 64 and the formula would yield shift.
    ASSERT_EQ(Big32x40(bx).mul_pow2(shift).bit_length(), x ? 64 - std::countl_zero(x) + shift : 0);
    ASSERT_EQ(bx < by, x < y);
    ASSERT_EQ(bx == by, x == y);
    if (x >= y) {
      ASSERT_EQ(value_of(Big32x40(bx).sub(by)), u128(x - y));
    }
    unsigned bit = unsigned(rng() % 64);
    ASSERT_EQ(bx.get_bit(bit), (x >> bit) & 1);
    if (s > 0) {
      Big32x40 q = bx;
      ASSERT_EQ(q.div_rem_small(s), x % s);
      ASSERT_EQ(value_of(q), u128(x / s));
    }
    if (y > 0) {
      // x fills the upper half, so the dividend reaches up to four digits and the quotient can be
      // wider than 64 bits.
      u128 wide = (u128(x) << 64) | rng();
      Big32x40 bw = big_from_u128(wide), q = Big32x40::from_small(0), r = q;
      bw.div_rem(by, q, r);
      ASSERT_EQ(value_of(q), wide / y);
      ASSERT_EQ(value_of(r), wide % y);
    }
  }
}

// The 8-bit instance runs the same template on every digit boundary.
TEST(Bignum, Big8x3AgreesWithPlainIntegers) {
  std::mt19937 rng(7);
  const u32 LIMIT = 1u << 24;
  for (int n = 0; n < 20000; ++n) {
    u32 x = u32(rng() % LIMIT) >> (rng() % 24), y = u32(rng() % LIMIT) >> (rng() % 24);
    u8 s = u8(rng());
    Big8x3 bx = Big8x3::from_u64(x), by = Big8x3::from_u64(y);
    // Results of 2^24 or more do not fit three 8-bit digits and would panic, so each growing
    // operation is guarded. The guards widen to u64 because a product such as x * y can overflow
    // 32 bits.
    if (u64(x) + y < LIMIT) {
      ASSERT_EQ(value_of(Big8x3(bx).add(by)), u128(x + y));
    }
    if (u64(x) * s < LIMIT) {
      ASSERT_EQ(value_of(Big8x3(bx).mul_small(s)), u128(x * s));
    }
    if (u64(x) * y < LIMIT) {
      ASSERT_EQ(value_of(Big8x3(bx).mul_digits(by.digits())), u128(x * y));
    }
    unsigned shift = unsigned(rng() % 24);
    if ((u64(x) << shift) < LIMIT) {
      ASSERT_EQ(value_of(Big8x3(bx).mul_pow2(shift)), u128(x) << shift);
    }
    // 5^4 is 625, split as 125 * 5 because 125 is the largest power of five in a byte. The largest
    // x let through is 26843.
    if (u64(x) * 125 * 5 < LIMIT) {
      ASSERT_EQ(value_of(Big8x3(bx).mul_pow5(4)), u128(x) * 625);
    }
    if (x >= y) {
      ASSERT_EQ(value_of(Big8x3(bx).sub(by)), u128(x - y));
    }
    ASSERT_EQ(bx < by, x < y);
    if (y > 0) {
      Big8x3 q = Big8x3::from_small(0), r = q;
      bx.div_rem(by, q, r);
      ASSERT_EQ(value_of(q), u128(x / y));
      ASSERT_EQ(value_of(r), u128(x % y));
    }
    if (s > 0) {
      Big8x3 q = bx;
      ASSERT_EQ(q.div_rem_small(s), x % s);
      ASSERT_EQ(value_of(q), u128(x / s));
    }
  }
}

TEST(Bignum, FullOps) {
  using F8 = FullOps<u8>;
  // 200 + 100 + 1 is 301, or 256 + 45: the value wraps to 45 and the carry is set.
  EXPECT_EQ(F8::full_add(200, 100, true).value, u8(45));
  EXPECT_TRUE(F8::full_add(200, 100, true).carry);
  EXPECT_FALSE(F8::full_add(200, 55, false).carry);
  EXPECT_EQ(F8::full_mul(255, 255, 255).high, 255);
  EXPECT_EQ(F8::full_mul(255, 255, 255).low, 0);
  // 255 * 255 + 255 + 255 is 65535, exactly the largest two-digit value, so a product plus two
  // extra digits cannot overflow the high and low pair.
  EXPECT_EQ(F8::full_mul_add(255, 255, 255, 255).high, 255);
  EXPECT_EQ(F8::full_mul_add(255, 255, 255, 255).low, 255);
  // The last argument is the high digit of the dividend: 0x0F34 / 0x10 is 0xF3 remainder 4. The
  // quotient fits one digit because the high digit is below the divisor.
  EXPECT_EQ(F8::full_div_rem(0x34, 0x10, 0x0F).quot, 0xF3);
  EXPECT_EQ(F8::full_div_rem(0x34, 0x10, 0x0F).rem, 0x04);
  using F16 = FullOps<tarn::u16>;
  EXPECT_EQ(F16::full_mul(0xFFFF, 0xFFFF, 0).high, 0xFFFE);
}

// Copies by pointer and length, so it does not rely on a terminating NUL.
std::string debug_of(const tarn::String& s) {
  return std::string(reinterpret_cast<const char*>(s.as_ptr()), s.len());
}

// The top digit in use prints without padding and lower ones are padded to full digit width, eight
// hex places or two. The count follows size, so the unnormalised 5 shows its leading zero digit.
TEST(Bignum, DebugForm) {
  Big32x40 three_digits = Big32x40::from_u64(0xABCDEF0123);
  three_digits.mul_pow2(32);
  Big32x40 unnormalised = Big32x40::from_small(5);
  unnormalised.size = 2;
  struct Case {
    tarn::String got;
    const char* want;
  } cases[] = {
      {tarn::format("{:?}", Big32x40::from_u64(u64(1) << 32)), "0x1_00000000"},
      {tarn::format("{:?}", Big32x40::from_u64(0)), "0x0"},
      {tarn::format("{:?}", Big32x40::from_small(0)), "0x0"},
      {tarn::format("{:?}", Big32x40::from_u64(0xDEADBEEF)), "0xdeadbeef"},
      {tarn::format("{:?}", three_digits), "0xab_cdef0123_00000000"},
      {tarn::format("{:?}", unnormalised), "0x0_00000005"},
      {tarn::format("{:?}", Big8x3::from_u64(0x10203)), "0x1_02_03"},
  };
  for (const Case& c : cases) EXPECT_EQ(debug_of(c.got), c.want);
}

using BignumDeathTest = ::testing::Test;

TEST_F(BignumDeathTest, CapacityAndPreconditionsPanic) {
  EXPECT_PANIC_DEATH(Big32x40::from_small(1).sub(Big32x40::from_small(2)), "assertion failed: noborrow");
  // 1280 / 32 is a shift of 40 whole digits, which is refused even before any digit could be
  // stored; 24 / 8 = 3 is the same limit for Big8x3.
  EXPECT_PANIC_DEATH(Big32x40::from_small(1).mul_pow2(1280), "assertion failed: digits < 40");
  EXPECT_PANIC_DEATH(Big8x3::from_small(1).mul_pow2(24), "assertion failed: digits < 3");
  EXPECT_PANIC_DEATH(Big32x40::from_small(1).div_rem_small(0), "assertion failed: other > 0");
  EXPECT_PANIC_DEATH(
      {
        Big32x40 q = Big32x40::from_small(0);
        Big32x40 r = q;
        Big32x40::from_small(1).div_rem(Big32x40::from_u64(0), q, r);
      },
      "assertion failed: !d.is_zero\\(\\)");
  EXPECT_PANIC_DEATH(FullOps<u32>::full_div_rem(1, 0, 0), "attempt to divide by zero");
  // Stores at position CAPACITY are bounds-check panics.
  EXPECT_PANIC_DEATH(Big8x3::from_u64(0xFFFFFF).add_small(1), "the len is 3 but the index is 3");
  EXPECT_PANIC_DEATH(Big8x3::from_u64(0xFFFFFF).add(Big8x3::from_small(1)), "the len is 3 but the index is 3");
  EXPECT_PANIC_DEATH(Big8x3::from_u64(0x800000).mul_small(2), "the len is 3 but the index is 3");
  EXPECT_PANIC_DEATH(Big8x3::from_u64(0x800000).mul_pow2(1), "the len is 3 but the index is 3");
  // The top digits sit at positions 2 and 1, so their product belongs at position 3, one past the
  // end.
  EXPECT_PANIC_DEATH(Big8x3::from_u64(0x10000).mul_digits(Big8x3::from_u64(0x100).digits()),
               "the len is 3 but the index is 3");
  // 2^1279 is the top bit of digit 39 (39 * 32 + 31) and still fits; doubling it carries into
  // digit 40.
  EXPECT_PANIC_DEATH(Big32x40::from_small(1).mul_pow2(1279).mul_small(2), "the len is 40 but the index is 40");
  EXPECT_PANIC_DEATH(
      {
        Big8x3 b = Big8x3::from_small(1);
        b.size = 4;
        (void)b.digits();
      },
      "out of range for slice of length 3");
}

}  // namespace
