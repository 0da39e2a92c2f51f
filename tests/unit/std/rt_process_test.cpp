// Start-up, shutdown and allocation failure, as only a whole process shows.
#include <csignal>
#include <cstdio>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "process_harness.hpp"

using harness::Stdio;

namespace {

// A file that cannot be opened reads as an empty string, so a missing report fails in the caller's
// line checks.
std::string slurp(const std::string& path) {
  std::ifstream f(path);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

// The pid keeps test processes that run at the same time from sharing a file.
std::string temp_path(const char* tag) {
  return std::string(testing::TempDir()) + "tarn_" + tag + "_" + std::to_string(getpid());
}

// The child starts with some of descriptors 0 to 2 closed, and start-up has to fill them.
// Otherwise the next file the program opened would take a standard number, and output meant for
// stderr could land in it.
TEST(StartUp, ClosedStandardDescriptorsAreReopenedOnDevNull) {
  struct Case {
    Stdio in, out, err;
  } cases[] = {
      {Stdio::Pipe, Stdio::Closed, Stdio::Pipe},
      {Stdio::Closed, Stdio::Closed, Stdio::Closed},
      {Stdio::Closed, Stdio::Pipe, Stdio::Pipe},
  };
  for (const Case& c : cases) {
    std::string path = temp_path("fds");
    harness::Options o;
    // The report goes to a file, since stdout and stderr may both be closed.
    o.args = {path};
    o.in = c.in;
    o.out = c.out;
    o.err = c.err;
    auto r = harness::run("report_fds", o);
    ASSERT_TRUE(r.exited);
    ASSERT_EQ(r.code, 0);
    std::istringstream lines(slurp(path));
    std::string line;
    Stdio want[3] = {c.in, c.out, c.err};
    for (int fd = 0; fd < 3; ++fd) {
      ASSERT_TRUE(std::getline(lines, line));
      // A closed descriptor must read like "1:/dev/null:rdwr"; a piped one only has to begin like
      // "1:pipe:", as the rest varies.
      if (want[fd] == Stdio::Closed)
        EXPECT_EQ(line, std::to_string(fd) + ":/dev/null:rdwr");
      else
        EXPECT_EQ(line.find(std::to_string(fd) + ":pipe:"), 0u) << line;
    }
    std::remove(path.c_str());
  }
}

TEST(StartUp, BrokenPipeIsAnErrorNotASignal) {
  harness::Options o;
  // Under the default action for SIGPIPE the write would kill the child. It must get EPIPE
  // instead, and reports that on stderr because stdout is the broken pipe.
  o.out = Stdio::BrokenPipe;
  auto r = harness::run("write_broken_pipe", o);
  EXPECT_TRUE(r.exited) << "signal " << r.signal;
  EXPECT_EQ(r.err, "EPIPE\n");
}

TEST(StartUp, MainResultIsTheExitCode) {
  // An exit status keeps only the low eight bits, so -1 arrives as 255.
  for (auto [arg, code] : {std::pair{"3", 3}, {"0", 0}, {"-1", 255}}) {
    harness::Options o;
    o.args = {arg};
    auto r = harness::run("exit_code", o);
    EXPECT_TRUE(r.exited);
    EXPECT_EQ(r.code, code) << arg;
  }
}

TEST(Shutdown, ExitFromAnotherThreadRunsAtExitOnce) {
  auto r = harness::run("exit_from_thread");
  EXPECT_TRUE(r.exited);
  EXPECT_EQ(r.code, 2);
  // The whole output is compared, so running the action a second time would fail the test.
  EXPECT_EQ(r.out, "at-exit ran\n");
}

TEST(Shutdown, AtExitChainStopsInTheTenthPass) {
  auto r = harness::run("at_exit_chain");
  EXPECT_TRUE(r.exited);
  EXPECT_EQ(r.code, 0);
  std::string want;
  // Ten action lines and no eleventh: what is pushed after the tenth pass is refused, not run, and
  // the exit code stays 0.
  for (int i = 1; i <= 10; ++i) want += "action " + std::to_string(i) + "\n";
  want += "refused after 10\nlate push refused\nargs after cleanup: 0\n";
  EXPECT_EQ(r.out, want);
}

TEST(Shutdown, PanickingAtExitActionDropsTheRestOfItsPass) {
  auto r = harness::run("at_exit_panic");
  EXPECT_TRUE(r.exited);
  EXPECT_EQ(r.code, 0);
  // Action 2 panics, so action 3 is destroyed without running; the process still exits with 0.
  EXPECT_EQ(r.out, "action 1 ran\naction 3 dropped\ncleanup panicked\n");
  EXPECT_NE(r.err.find("panicked at 'action 2 failed'"), std::string::npos) << r.err;
}

TEST(Args, NonUtf8ArgumentsComeBackByteForByte) {
  harness::Options o;
  o.args = {"plain", "\xff\xfe", "", "caf\xc3\xa9"};
  auto r = harness::run("print_args", o);
  EXPECT_EQ(r.code, 0);
  // One line of hex for each argument. The empty argument must keep its own empty line, and the
  // bytes ff fe, which are not UTF-8, come through unchanged.
  EXPECT_EQ(r.out, "706c61696e\nfffe\n\n636166c3a9\n");
}

TEST(AllocFailure, DefaultHookPrintsTheSizeThenAborts) {
  harness::Options o;
  // Lets an AddressSanitizer build return null for the huge request, where it would otherwise stop
  // with its own report. Other builds ignore the variable.
  o.env = {{"ASAN_OPTIONS", "allocator_may_return_null=1"}};
  auto r = harness::run("alloc_failure", o);
  EXPECT_FALSE(r.exited);
  EXPECT_EQ(r.signal, SIGABRT);
  // The size is 2 to the power of 61, far beyond what an allocator can supply.
  EXPECT_EQ(r.err, "memory allocation of 2305843009213693952 bytes failed\n");
}

TEST(AllocFailure, InstalledHookSeesTheLayoutThenAborts) {
  harness::Options o;
  o.args = {"hook"};
  o.env = {{"ASAN_OPTIONS", "allocator_may_return_null=1"}};
  auto r = harness::run("alloc_failure", o);
  EXPECT_FALSE(r.exited);
  EXPECT_EQ(r.signal, SIGABRT);
  // The default message must not appear as well, and the process still aborts after the hook has
  // run.
  EXPECT_EQ(r.err, "hook: size 2305843009213693952 align 8\n");
}

}  // namespace
