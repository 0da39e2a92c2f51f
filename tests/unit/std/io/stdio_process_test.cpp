// The standard streams as a whole process sees them: closed descriptors,
// flushing at exit, aborts, leaked locks and write errors.
#include <cerrno>
#include <csignal>
#include <cstring>

#include <gtest/gtest.h>

#include "process_harness.hpp"

using harness::Stdio;

namespace {

// Runs the helper program with the mode as its only argument, replacing whatever args the caller
// set. The options are taken by value, so one set can serve several runs.
harness::Outcome run_mode(const std::string& mode, harness::Options o = {}) {
  o.args = {mode};
  return harness::run("stdio_modes", o);
}

TEST(StdioProcess, ClosedStdoutIsABottomlessSink) {
  auto r = run_mode("closed-out");
  ASSERT_TRUE(r.exited);
  EXPECT_EQ(r.code, 0);
  // The verdict comes over stderr, since stdout is the stream being closed.
  EXPECT_EQ(r.err, "ok\n");
}

TEST(StdioProcess, ClosedStdinIsAnEmptySource) {
  auto r = run_mode("closed-in");
  ASSERT_TRUE(r.exited);
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.err, "ok\n");
}

TEST(StdioProcess, LinesInLinesOut) {
  harness::Options o;
  o.input = "alpha\nbeta\nno newline";
  auto r = run_mode("echo", o);
  ASSERT_TRUE(r.exited);
  EXPECT_EQ(r.out, "1:alpha\n2:beta\n3:no newline");
}

TEST(StdioProcess, StdinLinesLockForTheWalk) {
  harness::Options o;
  o.input = "alpha\r\n\nbad \xff\nlone\rcr\nno newline";
  auto r = run_mode("lines", o);
  ASSERT_TRUE(r.exited);
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "1:[alpha]\n2:[]\n3:error InvalidData\n4:[lone\rcr]\n5:[no newline]\nafter: 0\n");
}

TEST(StdioProcess, StdinKeepsWhatALinesWalkLeft) {
  harness::Options o;
  // The walk takes "head" only. The bytes after it must still be there for the next reader, which
  // gets "b" (98) and "c" (99) as separate pieces.
  o.input = "head\nb c";
  auto r = run_mode("lines-then-rest", o);
  ASSERT_TRUE(r.exited);
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "first: \"head\"\npiece: [98]\npiece: [99]\n");
}

TEST(StdioProcess, ExitFlushesAPartialLine) {
  auto r = run_mode("partial");
  ASSERT_TRUE(r.exited);
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, "line\npartial");
  EXPECT_EQ(r.err, "wrote\n");
}

TEST(StdioProcess, AbortLeavesThePartialLineUnwritten) {
  auto r = run_mode("abort");
  EXPECT_FALSE(r.exited);
  EXPECT_EQ(r.signal, SIGABRT);
  // The finished line had already gone out at its newline. Only the text after it was still
  // buffered, and abort runs no exit cleanup.
  EXPECT_EQ(r.out, "line\n");
}

TEST(StdioProcess, LeakedLockDoesNotHangTheExit) {
  harness::Options o;
  o.timeout_seconds = 20;
  o.env = {{"ASAN_OPTIONS", "detect_leaks=0"}};  // the leak is the point
  auto r = run_mode("leaked-lock", o);
  ASSERT_TRUE(r.exited);
  EXPECT_EQ(r.code, 0);
  // The exit gives up the buffered text instead of waiting for a lock that is never released.
  EXPECT_EQ(r.out, "");
  // Held by the exiting thread itself, the lock is reentrant: output flushes.
  auto same = run_mode("leaked-lock-same-thread", o);
  ASSERT_TRUE(same.exited);
  EXPECT_EQ(same.out, "partial");
}

TEST(StdioProcess, WriteErrorsOtherThanEbadfReachTheCaller) {
  struct Case {
    Stdio out;
    // These are the Linux errno values: 32 is EPIPE and 28 is ENOSPC. A normal exit with the first
    // also shows that SIGPIPE did not kill the process.
    const char* err;
  } cases[] = {{Stdio::BrokenPipe, "err 32\n"}, {Stdio::DevFull, "err 28\n"}};
  for (const Case& c : cases) {
    harness::Options o;
    o.out = c.out;
    auto r = run_mode("write-error", o);
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.err, c.err);
  }
}

TEST(StdioProcess, PrintingFailuresPanicNamingTheStream) {
  struct Case {
    Stdio out;
    std::string text;
  } cases[] = {
      {Stdio::BrokenPipe, "failed printing to stdout: Broken pipe (os error 32)"},
      {Stdio::DevFull, "failed printing to stdout: " + std::string(strerror(ENOSPC)) + " (os error 28)"},
  };
  for (const Case& c : cases) {
    harness::Options o;
    o.out = c.out;
    auto r = run_mode("println", o);
    ASSERT_TRUE(r.exited);
    // A panic ends the process with code 101. The message is searched for rather than compared
    // whole, so other text on stderr does not matter.
    EXPECT_EQ(r.code, 101);
    EXPECT_NE(r.err.find(c.text), std::string::npos) << r.err;
  }
}

TEST(StdioProcess, PrintTemplates) {
  auto r = run_mode("println");
  ASSERT_TRUE(r.exited);
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, "value 42 and   pad\n");
  EXPECT_EQ(r.err, "to stderr 7\n");
  harness::Options closed;
  closed.out = Stdio::Closed;  // reopened on /dev/null at start: still fine
  EXPECT_EQ(run_mode("println", closed).code, 0);
}

TEST(StdioProcess, SetPrintNoneInAFreshProcessTouchesNothing) {
  EXPECT_EQ(run_mode("set-print-none").err, "untouched\n");
}

TEST(StdioProcess, OutputAfterTheCleanupIsUnbuffered) {
  auto r = run_mode("unbuffered-after-exit");
  ASSERT_TRUE(r.exited);
  // Nothing flushes after the cleanup, so "late" can only arrive if it was written straight
  // through.
  EXPECT_EQ(r.out, "first late");
}

TEST(StdioProcess, LockIsReentrant) {
  auto r = run_mode("reentrant");
  ASSERT_TRUE(r.exited);
  // With a plain mutex the inner print would block on the lock its own thread holds.
  EXPECT_EQ(r.out, "outer inner\n");
}

}  // namespace
