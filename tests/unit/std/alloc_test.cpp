/*
 * Checks the allocator entry points directly: alignment, zeroing, what realloc preserves, and the
 * block's survival when realloc fails. Blocks are released with the size and alignment they
 * currently have, so after a successful realloc that is the new size. A last test covers the
 * process-wide allocation error hook, which it leaves at the default.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "support/prelude.hpp"



namespace {

bool aligned(const void* p, usize a) { return reinterpret_cast<usize>(p) % a == 0; }

TEST(SystemAllocator, HonoursAlignmentOnEveryPath) {
  // The cases mix alignments above, equal to and below the size, and end with an empty block,
  // which must still yield an aligned, non-null pointer.
  struct Case {
    usize size, align;
  } cases[] = {{1, 8}, {8, 8}, {64, 32}, {3, 4}, {16, 16}, {100, 64}, {1, 4096}, {0, 16}};
  for (const Case& c : cases) {
    u8* p = __tarn_alloc(c.size, c.align);
    ASSERT_NE(p, nullptr) << c.size << "/" << c.align;
    EXPECT_TRUE(aligned(p, c.align)) << c.size << "/" << c.align;
    __tarn_dealloc(p, c.size, c.align);
    u8* z = __tarn_alloc_zeroed(c.size, c.align);
    ASSERT_NE(z, nullptr);
    EXPECT_TRUE(aligned(z, c.align));
    for (usize i = 0; i < c.size; ++i) EXPECT_EQ(z[i], 0) << i;
    __tarn_dealloc(z, c.size, c.align);
  }
}

TEST(SystemAllocator, ReallocKeepsAlignmentAndContents) {
  struct Case {
    usize size, align, new_size;
  } cases[] = {{64, 32, 128}, {64, 32, 16}, {1, 8, 9}, {24, 8, 4}, {48, 16, 4096}, {16, 256, 8}};
  for (const Case& c : cases) {
    u8* p = __tarn_alloc(c.size, c.align);
    ASSERT_NE(p, nullptr);
    for (usize i = 0; i < c.size; ++i) p[i] = static_cast<u8>(i + 1);
    u8* q = __tarn_realloc(p, c.size, c.align, c.new_size);
    ASSERT_NE(q, nullptr);
    EXPECT_TRUE(aligned(q, c.align)) << c.size << "->" << c.new_size << " @" << c.align;
    // Only the shorter length is preserved: 24 to 4 checks 4 bytes, 1 to 9 checks 1.
    usize keep = c.size < c.new_size ? c.size : c.new_size;
    for (usize i = 0; i < keep; ++i) ASSERT_EQ(q[i], static_cast<u8>(i + 1));
    __tarn_dealloc(q, c.new_size, c.align);
  }
}

TEST(SystemAllocator, FailedReallocLeavesTheOldBlock) {
  u8* p = __tarn_alloc(64, 64);
  ASSERT_NE(p, nullptr);
  memset(p, 0xAB, 64);
  // Over-aligned, so the fallback path: the new block is refused.
  EXPECT_EQ(__tarn_realloc(p, 64, 64, usize(1) << 62), nullptr);
  for (int i = 0; i < 64; ++i) ASSERT_EQ(p[i], 0xAB);
  // After a failed realloc the caller still owns the old block, at its old size.
  __tarn_dealloc(p, 64, 64);
}

void my_hook(Layout) {}

TEST(AllocErrorHook, TakeReturnsTheInstalledHookThenTheDefault) {
  tarn::std::alloc::set_alloc_error_hook(my_hook);
  EXPECT_EQ(tarn::std::alloc::take_alloc_error_hook(), &my_hook);
  // Taking the hook also resets it, so a second take finds the default.
  EXPECT_EQ(tarn::std::alloc::take_alloc_error_hook(), &tarn::std::alloc::default_alloc_error_hook);
}

}  // namespace
