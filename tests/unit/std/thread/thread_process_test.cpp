// Panics in spawned threads as a whole process shows them.
#include <csignal>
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

namespace {

// A panic out of a thread-local destructor at thread exit: the hook
// reports it, then the process stops with the fatal runtime error.
TEST(ThreadLocal, PanickingDestructorIsFatal) {
  auto r = harness::run("tls_drop_panic");
  ASSERT_FALSE(r.exited) << r.out << r.err;
  EXPECT_EQ(r.signal, SIGABRT);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("panicked at 'dropped', "), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("fatal runtime error: thread local panicked on drop\n"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("terminate"), std::string::npos) << r.err;
}

TEST(MainThread, HandleIsNamedMainWithTheFirstId) {
  auto r = harness::run("thread_main_debug");
  ASSERT_TRUE(r.exited) << r.err;
  EXPECT_EQ(r.out, "Thread { id: ThreadId(1), name: Some(\"main\") }\n");
}

}  // namespace
