// Start-up, shutdown and allocation failure, as only a whole process shows.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "process_harness.hpp"

using harness::Stdio;

namespace {

// A file that is missing or cannot be read gives an empty string, so the caller's comparison fails
// rather than this helper.
std::string slurp(const std::string& path) {
  std::ifstream f(path);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

// The process id keeps test programs that run at the same time from sharing a file.
std::string temp_path(const char* tag) {
  return std::string(testing::TempDir()) + "tarn_" + tag + "_" + std::to_string(getpid());
}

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
    // The program reports into a file, because in some rows none of its standard descriptors is
    // connected to the test.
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
  o.out = Stdio::BrokenPipe;
  auto r = harness::run("write_broken_pipe", o);
  EXPECT_TRUE(r.exited) << "signal " << r.signal;
  // The error text comes over stderr, the one stream that still has a reader.
  EXPECT_EQ(r.err, "EPIPE\n");
}

TEST(StartUp, MainResultIsTheExitCode) {
  // An exit status keeps only the low eight bits, so -1 comes back as 255.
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
  EXPECT_EQ(r.out, "at-exit ran\n");
}

TEST(Shutdown, AtExitChainStopsInTheTenthPass) {
  auto r = harness::run("at_exit_chain");
  EXPECT_TRUE(r.exited);
  EXPECT_EQ(r.code, 0);
  std::string want;
  // Ten action lines are expected and then the refusals, so a chain of at-exit actions ends
  // instead of keeping the program alive.
  for (int i = 1; i <= 10; ++i) want += "action " + std::to_string(i) + "\n";
  want += "refused after 10\nlate push refused\nargs after cleanup: 0\n";
  EXPECT_EQ(r.out, want);
}

TEST(Shutdown, PanickingAtExitActionDropsTheRestOfItsPass) {
  auto r = harness::run("at_exit_panic");
  EXPECT_TRUE(r.exited);
  EXPECT_EQ(r.code, 0);
  // Action 3 is dropped without running once action 2 has panicked, yet the exit code above stays
  // 0.
  EXPECT_EQ(r.out, "action 1 ran\naction 3 dropped\ncleanup panicked\n");
  EXPECT_NE(r.err.find("panicked at 'action 2 failed'"), std::string::npos) << r.err;
}

TEST(Args, NonUtf8ArgumentsComeBackByteForByte) {
  harness::Options o;
  o.args = {"plain", "\xff\xfe", "", "caf\xc3\xa9"};
  auto r = harness::run("print_args", o);
  EXPECT_EQ(r.code, 0);
  // Each argument is printed in hexadecimal on its own line, so the empty one shows as a blank
  // line and the invalid UTF-8 bytes as fffe.
  EXPECT_EQ(r.out, "706c61696e\nfffe\n\n636166c3a9\n");
}

TEST(AllocFailure, DefaultHookPrintsTheSizeThenAborts) {
  harness::Options o;
  // Under AddressSanitizer a request this large (2305843009213693952 is 2 to the 61st) would end
  // the program inside the allocator. The option makes it return null, so the library's own
  // handling is reached.
  o.env = {{"ASAN_OPTIONS", "allocator_may_return_null=1"}};
  auto r = harness::run("alloc_failure", o);
  EXPECT_FALSE(r.exited);
  EXPECT_EQ(r.signal, SIGABRT);
  EXPECT_EQ(r.err, "memory allocation of 2305843009213693952 bytes failed\n");
}

TEST(AllocFailure, InstalledHookSeesTheLayoutThenAborts) {
  harness::Options o;
  o.args = {"hook"};
  o.env = {{"ASAN_OPTIONS", "allocator_may_return_null=1"}};
  auto r = harness::run("alloc_failure", o);
  EXPECT_FALSE(r.exited);
  EXPECT_EQ(r.signal, SIGABRT);
  // The whole of stderr is compared, so this also shows that the installed hook replaces the
  // default message.
  EXPECT_EQ(r.err, "hook: size 2305843009213693952 align 8\n");
}

}  // namespace

// A program with a plain `main` gets the cleanup at exit: its unfinished
// line is written, and the at-exit queue runs once.
TEST(PlainMain, CleanupRunsAtExitOnce) {
  struct Case {
    const char* mode;
    int code;
    const char* out;
  } cases[] = {
      {"partial", 0, "partial"},
      {"process-exit", 3, "partial"},
      {"late", 0, "partial destroyed at-exit"},
      {"blocked-thread", 0, "thread partial"},
  };
  for (const Case& c : cases) {
    harness::Options o;
    o.args = {c.mode};
    // Turns a hang at exit into a failed test.
    o.timeout_seconds = 20;
    auto r = harness::run("plain_main", o);
    ASSERT_TRUE(r.exited) << c.mode << ": signal " << r.signal;
    EXPECT_EQ(r.code, c.code) << c.mode;
    EXPECT_EQ(r.out, c.out) << c.mode;
    EXPECT_EQ(r.err, "cleanup\n") << c.mode;
  }
}

TEST(PlainMain, UnfinishedLineReachesAFile) {
  std::string path = temp_path("plain_main_out");
  pid_t pid = fork();
  if (pid == 0) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int null = open("/dev/null", O_WRONLY);
    // The child leaves through _exit so that it does not flush buffers or run exit handlers copied
    // from the test program. A failed set-up gives 120 and a failed exec 121, which the check
    // below prints as raw statuses 30720 and 30976.
    if (fd < 0 || null < 0 || dup2(fd, 1) < 0 || dup2(null, 2) < 0) _exit(120);
    std::string prog = harness::program_path("plain_main");
    execl(prog.c_str(), prog.c_str(), "partial", static_cast<char*>(nullptr));
    _exit(121);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(slurp(path), "partial");
  std::remove(path.c_str());
}

// At exit, threads still printing or a reader that has gone must not crash
// or hang the program.
TEST(PlainMain, ExitWithBusyThreadsOrClosedPipe) {
  harness::Options busy;
  busy.args = {"printing-thread"};
  // Output from the printing thread has no fixed length, so it is thrown away and only the exit is
  // checked.
  busy.out = Stdio::DevNull;
  busy.timeout_seconds = 20;
  auto r = harness::run("plain_main", busy);
  ASSERT_TRUE(r.exited) << "signal " << r.signal;
  EXPECT_EQ(r.code, 0);

  harness::Options closed;
  closed.args = {"partial"};
  closed.out = Stdio::BrokenPipe;
  closed.timeout_seconds = 20;
  r = harness::run("plain_main", closed);
  ASSERT_TRUE(r.exited) << "signal " << r.signal;
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.err, "cleanup\n");
}

// What a program without the runtime entry does not get, as the guide says.
TEST(PlainMain, NoMainThreadNameAndNoCatcher) {
  harness::Options o;
  o.args = {"name"};
  auto r = harness::run("plain_main", o);
  EXPECT_EQ(r.out, "unnamed");
  o.args = {"line"};
  o.out = Stdio::BrokenPipe;
  // The options are reused, so each run keeps what the one before it set. Here stdout has no
  // reader, and the write kills the program, unlike in BrokenPipeIsAnErrorNotASignal.
  r = harness::run("plain_main", o);
  EXPECT_FALSE(r.exited);
  EXPECT_EQ(r.signal, SIGPIPE) << "SIGPIPE keeps its default action";
  // Back to a pipe with a reader, so that SIGPIPE cannot end the next run before its panic does.
  o.out = Stdio::Pipe;
  o.args = {"panic"};
  r = harness::run("plain_main", o);
  EXPECT_FALSE(r.exited);
  EXPECT_EQ(r.signal, SIGABRT);
  EXPECT_NE(r.err.find("panicked at 'outside any catcher'"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("fatal runtime error: failed to initiate panic, error 5"), std::string::npos) << r.err;
}
