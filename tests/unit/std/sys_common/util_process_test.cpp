// dumb_print and the fatal runtime error path, seen from outside the process.
#include <csignal>

#include <gtest/gtest.h>

#include "process_harness.hpp"

TEST(FatalRuntimeError, FormattedMessageThenAbort) {
  harness::Options o;
  o.err = harness::Stdio::Pipe;
  auto r = harness::run("fatal_formatted", o);
  ASSERT_FALSE(r.exited);
  EXPECT_EQ(r.signal, SIGABRT);
  EXPECT_EQ(r.err, "line 1 of  ab\nfatal runtime error: broken invariant 0xff\n");
}
