/*
 * Checks how the random byte source copes with a getrandom that gives too little, is interrupted
 * or fails. The fixture puts `scripted` in its place, which plays back `script` and logs each
 * requested length in `asked`, so a test sees both the bytes and the calls behind them. Scripted
 * bytes are all 0xAB, and any other byte shows that the fallback file was read. The script, the
 * log and the unavailable flag outlive a single call, so `SetUp` must clear them before each
 * scenario.
 */
#include <gtest/gtest.h>

#include <errno.h>

#include <dirent.h>

#include <cstring>
#include <vector>

#include "support/panic.hpp"
#include "support/prelude.hpp"

namespace sysrand = tarn::std::sys::unix_::rand;

namespace {

// A scripted getrandom: each call takes the next step (an errno to fail
// with, or a count of bytes to fill with 0xAB); past the script, full fills.
struct Step {
  int err;
  usize fill;
};
std::vector<Step> script;
std::vector<usize> asked;
usize next_step = 0;

isize scripted(void* buf, usize len, unsigned flags) {
  EXPECT_EQ(flags, 1u);  // GRND_NONBLOCK
  asked.push_back(len);
  Step s = next_step < script.size() ? script[next_step++] : Step{0, len};
  if (s.err) {
    errno = s.err;
    return -1;
  }
  // Never writes past the caller's buffer, even when a step's count is larger than the request.
  usize n = s.fill < len ? s.fill : len;
  ::memset(buf, 0xAB, n);
  return static_cast<isize>(n);
}

int open_descriptors() {
  int n = 0;
  // The count takes in "." and ".." and the descriptor opendir itself holds, so only the
  // difference between two counts means anything.
  DIR* d = opendir("/proc/self/fd");
  while (readdir(d)) ++n;
  closedir(d);
  return n;
}

class FillBytes : public ::testing::Test {
 protected:
  void SetUp() override {
    script.clear();
    asked.clear();
    next_step = 0;
    sysrand::testing::set_getrandom_unavailable(false);
    sysrand::replace_getrandom(&scripted);
  }
  void TearDown() override {
    sysrand::replace_getrandom(nullptr);
    sysrand::testing::set_getrandom_unavailable(false);
  }
  static std::vector<u8> fill(usize n) {
    std::vector<u8> buf(n, 0);
    sysrand::imp::fill_bytes(Slice<u8>(buf.data(), n));
    return buf;
  }
  static bool all_scripted(const std::vector<u8>& b) {
    for (u8 x : b)
      if (x != 0xAB) return false;
    return true;
  }
};

TEST_F(FillBytes, ShortReadsAndInterruptionsAreCalledAgainForTheRest) {
  script = {{0, 5}, {EINTR, 0}, {0, 3}, {EINTR, 0}};
  auto b = fill(32);
  EXPECT_TRUE(all_scripted(b));
  // 32 are asked for and 5 come, leaving 27; the interruption repeats 27; 3 more leave 24; that is
  // interrupted too, and the fifth call, past the script, fills all 24.
  EXPECT_EQ(asked, (std::vector<usize>{32, 27, 27, 24, 24}));
  EXPECT_FALSE(sysrand::testing::getrandom_unavailable());
}

TEST_F(FillBytes, AnEmptyBufferMakesNoCall) {
  fill(0);
  EXPECT_TRUE(asked.empty());
}

TEST_F(FillBytes, EnosysAndEpermFallBackForGood) {
  for (int err : {ENOSYS, EPERM}) {
    // The ENOSYS round leaves getrandom marked unavailable, so without a fresh start the EPERM
    // round would make no scripted call at all.
    SetUp();
    script = {{0, 4}, {err, 0}};
    int fds = open_descriptors();
    auto b = fill(64);
    EXPECT_EQ(open_descriptors(), fds) << "the file is closed again";
    EXPECT_EQ(asked.size(), 2u);
    EXPECT_TRUE(sysrand::testing::getrandom_unavailable());
    // The file overwrote what getrandom had written.
    EXPECT_FALSE(all_scripted(b));
    auto again = fill(64);
    EXPECT_EQ(asked.size(), 2u) << "later calls go straight to the file";
    EXPECT_NE(b, again);
  }
}

TEST_F(FillBytes, EagainFallsBackForThisCallOnly) {
  script = {{EAGAIN, 0}};
  auto b = fill(64);
  EXPECT_FALSE(all_scripted(b));
  EXPECT_FALSE(sysrand::testing::getrandom_unavailable());
  auto again = fill(16);
  EXPECT_TRUE(all_scripted(again));
  // One call per fill: the second runs past the script and succeeds, which it could not do had
  // EAGAIN set the lasting flag.
  EXPECT_EQ(asked.size(), 2u);
}

TEST_F(FillBytes, AnyOtherErrorPanics) {
  script = {{EFAULT, 0}};
  EXPECT_EQ(support::panic_message([] { fill(8); }), "unexpected getrandom error: 14");
}

TEST(RandomKeys, TheRealSourceGivesDifferentKeys) {
  auto a = sysrand::hashmap_random_keys();
  auto b = sysrand::hashmap_random_keys();
  EXPECT_NE(a, b);
  EXPECT_NE(a.first, a.second);
}

}  // namespace
