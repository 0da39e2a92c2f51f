#include <gtest/gtest.h>

#include <cstring>

#include "support/prelude.hpp"

namespace {

namespace mc = tarn::core::slice::memchr;
namespace sysmc = tarn::std::sys::unix_::memchr;

long naive_first(const uint8_t* p, size_t n, uint8_t x) {
  for (size_t i = 0; i < n; ++i)
    if (p[i] == x) return static_cast<long>(i);
  return -1;
}
long naive_last(const uint8_t* p, size_t n, uint8_t x) {
  for (size_t i = n; i > 0; --i)
    if (p[i - 1] == x) return static_cast<long>(i - 1);
  return -1;
}
long as_long(Option<usize> o) { return o.is_some() ? static_cast<long>(*o) : -1; }

// Every start alignment, every length up to 64, and the needle byte placed at
// each position (alone, and as one of two), plus absent.
TEST(Memchr, AgreesWithNaiveScanAtEveryAlignmentAndLength) {
  alignas(16) uint8_t storage[96];
  for (size_t align = 0; align < 16; ++align)
    for (size_t len = 0; len <= 64; ++len)
      for (long pos = -1; pos < static_cast<long>(len); ++pos)
        for (long second = -1; second <= 1; ++second) {
          uint8_t* p = storage + align;
          std::memset(storage, 'x', sizeof storage);
          // A needle just outside the range must never be reported.
          if (align > 0) storage[align - 1] = 'n';
          p[len] = 'n';
          std::memset(p, 'a', len);
          if (pos >= 0) p[pos] = 'n';
          if (second >= 0 && pos >= 0) p[(pos + 7 + second * 5) % len] = 'n';
          Bytes b(p, len);
          long f = naive_first(p, len, 'n'), l = naive_last(p, len, 'n');
          ASSERT_EQ(as_long(mc::memchr('n', b)), f) << align << " " << len << " " << pos;
          ASSERT_EQ(as_long(mc::memrchr('n', b)), l) << align << " " << len << " " << pos;
          ASSERT_EQ(as_long(sysmc::memchr('n', b)), f) << align << " " << len << " " << pos;
          ASSERT_EQ(as_long(sysmc::memrchr('n', b)), l) << align << " " << len << " " << pos;
        }
}

TEST(Memchr, HighBytesAndZeroAreFoundExactly) {
  // Bytes with the top bit set next to the needle catch a sloppy zero-byte
  // test (borrows across bytes).
  alignas(16) uint8_t buf[48];
  for (int x : {0x00, 0x01, 0x7F, 0x80, 0xFE, 0xFF}) {
    for (size_t pos = 0; pos < sizeof buf; ++pos) {
      for (size_t i = 0; i < sizeof buf; ++i) buf[i] = static_cast<uint8_t>(x ^ (i % 2 ? 0x80 : 0x01));
      buf[pos] = static_cast<uint8_t>(x);
      Bytes b(buf, sizeof buf);
      ASSERT_EQ(as_long(mc::memchr(static_cast<uint8_t>(x), b)), static_cast<long>(pos)) << x;
      ASSERT_EQ(as_long(mc::memrchr(static_cast<uint8_t>(x), b)), static_cast<long>(pos)) << x;
    }
  }
}

TEST(Memchr, EmptyArraysHoldNothing) {
  EXPECT_TRUE(mc::memchr('a', Bytes()).is_none());
  EXPECT_TRUE(mc::memrchr('a', Bytes()).is_none());
  EXPECT_TRUE(sysmc::memchr('a', Bytes()).is_none());
  EXPECT_TRUE(sysmc::memrchr('a', Bytes(nullptr, 0)).is_none());
}

}  // namespace
