// Panics in spawned threads as a whole process shows them.
#include <gtest/gtest.h>

#include "process_harness.hpp"

namespace {

TEST(ThreadPanics, ReportNamesTheThreadAndJoinGetsThePayload) {
  auto r = harness::run("thread_panics");
  ASSERT_TRUE(r.exited) << r.signal << r.err;
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, "worker payload\nunnamed err\npoisoned\n");
  EXPECT_NE(r.err.find("thread 'worker' panicked at 'boom', "), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("thread '<unnamed>' panicked at 'quiet', "), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("thread '<unnamed>' panicked at 'while holding', "), std::string::npos)
      << r.err;
}

}  // namespace
