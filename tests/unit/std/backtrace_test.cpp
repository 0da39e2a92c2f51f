// Captured backtraces: frames beyond the allocation's first guess, and the
// capture's own frames kept out of the short form.
#include <string>

#include <gtest/gtest.h>

#include "support/prelude.hpp"

namespace bt = tarn::std::backtrace;

namespace {

std::string str(const tarn::String& s) { return std::string(s.as_str().data(), s.len()); }

size_t count(const std::string& hay, const std::string& needle) {
  size_t n = 0;
  for (size_t at = hay.find(needle); at != std::string::npos; at = hay.find(needle, at + 1)) ++n;
  return n;
}

__attribute__((noinline)) bt::Backtrace capture_at_depth(int n) {
  if (n <= 0) return bt::Backtrace::force_capture();
  bt::Backtrace b = capture_at_depth(n - 1);
  __asm__ volatile("" ::: "memory");
  return b;
}

TEST(Backtrace, DepthsAroundTheFirstGuess) {
  // Deep, shallow, deeper than any guess, shallow again: each capture holds
  // its own stack, whatever the one before it held.
  for (int depth : {3, 40, 1, 300, 2}) {
    bt::Backtrace b = capture_at_depth(depth);
    ASSERT_EQ(b.status(), bt::BacktraceStatus::Captured);
    EXPECT_GT(b.frame_count(), static_cast<size_t>(depth + 1));
    std::string shown = str(tarn::format("{}", b));
    EXPECT_EQ(shown.rfind("   0: (anonymous namespace)::capture_at_depth(int)\n", 0), 0u) << shown;
    EXPECT_EQ(count(shown, ": (anonymous namespace)::capture_at_depth(int)\n"), static_cast<size_t>(depth + 1))
        << depth;
    EXPECT_EQ(shown.find("force_capture"), std::string::npos);
    // Moved, it prints the same.
    bt::Backtrace moved = static_cast<bt::Backtrace&&>(b);
    EXPECT_EQ(str(tarn::format("{}", moved)), shown);
  }
}

}  // namespace
