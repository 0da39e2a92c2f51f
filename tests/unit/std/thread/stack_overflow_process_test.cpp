// Stack overflow reports, and faults that are not overflows, as whole
// processes show them.
#include <csignal>
#include <cstring>
#include <sstream>

#include <gtest/gtest.h>

#include "process_harness.hpp"

namespace {

TEST(StackOverflow, RecursionIsReportedWithTheThreadName) {
  // The mode is the argument for the child program, the name is what its report must call the
  // overflowing thread.
  struct Case {
    const char* mode;
    const char* name;
  } cases[] = {{"main", "main"}, {"worker", "worker"}, {"unnamed", "<unknown>"}};
  for (const Case& c : cases) {
    harness::Options o;
    o.args = {c.mode};
    auto r = harness::run("stack_overflow", o);
    EXPECT_FALSE(r.exited) << c.mode;
    // The process must die by the abort signal, not by an exit code or the original SIGSEGV.
    EXPECT_EQ(r.signal, SIGABRT) << c.mode;
    // Compares the whole of stderr, so a second report or any stray line fails too.
    EXPECT_EQ(r.err, std::string("\nthread '") + c.name +
                         "' has overflowed its stack\nfatal runtime error: stack overflow\n")
        << c.mode;
  }
}

// Clean-up run by another thread cannot take the initial thread's alternate
// stack away from under it: that thread may still overflow before the exit.
TEST(StackOverflow, CleanUpOnAnotherThreadKeepsTheMainThreadsAltStack) {
  harness::Options o;
  o.args = {"cleanup_elsewhere"};
  auto r = harness::run("stack_overflow", o);
  EXPECT_FALSE(r.exited);
  EXPECT_EQ(r.signal, SIGABRT);
  EXPECT_EQ(r.err, "\nthread 'main' has overflowed its stack\nfatal runtime error: stack overflow\n");
}

TEST(StackOverflow, OtherFaultsKeepTheDefaultAction) {
  harness::Options o;
  o.args = {"null"};
  auto r = harness::run("stack_overflow", o);
  EXPECT_FALSE(r.exited);
  EXPECT_EQ(r.signal, SIGSEGV);
  // Nothing on stderr shows that a fault outside the stack's guard area is not reported as an
  // overflow.
  EXPECT_EQ(r.err, "");
}

TEST(StackOverflow, EndedThreadsAltStacksAreReusedUpToALimit) {
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
  // AddressSanitizer gives threads alternate stacks of its own and reserves
  // inaccessible regions where unmapped stacks were, so the program cannot
  // tell a kept stack from a freed one there.
  GTEST_SKIP() << "alternate stacks are the sanitizer's";
#endif
#endif
  harness::Options o;
  o.args = {"altstack"};
  auto r = harness::run("stack_overflow", o);
  EXPECT_TRUE(r.exited);
  if (r.out == "sanitizer\n") GTEST_SKIP() << "the sanitizer owns every thread's alternate stack";
  EXPECT_EQ(r.out, "reused\nkept 16 of 20\n");
}

// The initial thread's guard is the page below the stack the C library
// reports, whatever the stack limit and however much the arguments and
// environment take at the top of the stack: a fault there is an overflow,
// a fault one byte lower is not. (The largest limit takes the C library's
// own answer.)
TEST(StackOverflow, TheMainThreadGuardIsThePageBelowTheReportedStack) {
  bool asan = false;
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
  asan = true;
#endif
#endif
  const char* limits[] = {"", "1048576", "8388608", "8388731", "16777216", "1073741824",
                          "2199023255552"};
  for (const char* limit : limits) {
    // AddressSanitizer cannot start with a limit that is no page multiple.
    if (asan && std::string(limit) == "8388731") continue;
    for (size_t env_bytes : {size_t{0}, size_t{20000}}) {
      for (const char* where : {"inside", "below"}) {
        harness::Options o;
        o.args = {where};
        if (*limit != 0) o.args = {"limit", limit, where};
        if (env_bytes != 0) o.env = {{"TARN_TEST_PADDING", std::string(env_bytes, 'x')}};
        auto r = harness::run("main_guard", o);
        // AddressSanitizer notes a large jump to the signal stack.
        for (const char* note : {"False positive error reports may follow\n",
                                 "For details see https://github.com/google/sanitizers/issues/189\n"})
          if (auto at = r.err.find(note); asan && at != std::string::npos) r.err.erase(at, strlen(note));
        std::ostringstream ctx;
        ctx << where << ", limit " << limit << ", padding " << env_bytes << ": " << r.out;
        EXPECT_FALSE(r.exited) << ctx.str();
        if (std::string(where) == "inside") {
          EXPECT_EQ(r.signal, SIGABRT) << ctx.str();
          EXPECT_EQ(r.err, "\nthread 'main' has overflowed its stack\nfatal runtime error: stack overflow\n")
              << ctx.str();
        } else {
          EXPECT_EQ(r.signal, SIGSEGV) << ctx.str();
          EXPECT_EQ(r.err, "") << ctx.str();
        }
      }
    }
  }
}

TEST(StackOverflow, AHandlerInstalledBeforeStartUpIsKept) {
  auto r = harness::run("own_segv_handler");
  EXPECT_TRUE(r.exited) << r.signal;
  EXPECT_EQ(r.code, 3);
  EXPECT_EQ(r.out, "own handler\n");
}

struct StackReport {
  size_t got = 0, min = 0;
};

StackReport stack_with(const std::vector<std::pair<std::string, std::string>>& env,
                       std::vector<std::string> args = {}) {
  harness::Options o;
  o.env = env;
  // Without this, a value inherited from the shell that runs the tests would replace the default
  // size being measured.
  if (env.empty()) o.unset_env = {"TARN_MIN_STACK"};
  o.args = std::move(args);
  auto r = harness::run("thread_stack", o);
  EXPECT_TRUE(r.exited && r.code == 0) << r.err;
  StackReport s;
  // The child prints the size its thread got and then the minimum, in that order.
  std::istringstream(r.out) >> s.got >> s.min;
  return s;
}

TEST(MinStack, EnvironmentSetsTheDefaultSize) {
  // A leading plus sign is accepted. The expected size is the larger of the two numbers: with a
  // minimum of 131072, asking for 65536 gives 131072.
  for (const char* v : {"65536", "+65536"}) {
    StackReport small = stack_with({{"TARN_MIN_STACK", v}});
    EXPECT_EQ(small.got, std::max<size_t>(65536, small.min)) << v;
  }
  struct Case {
    // Values that do not parse as an unsigned size, because of letters, a minus sign, a space or
    // overflow, are ignored, and the default of 2u << 20 = 2,097,152 bytes applies.
    const char* value;
  } fallbacks[] = {{"abc"}, {""}, {"-5"}, {"+"}, {" 5"}, {"99999999999999999999999"}};
  for (const Case& c : fallbacks) {
    StackReport s = stack_with({{"TARN_MIN_STACK", c.value}});
    EXPECT_EQ(s.got, 2u << 20) << c.value;
  }
  // Below the C library's minimum the minimum wins.
  StackReport tiny = stack_with({{"TARN_MIN_STACK", "1"}});
  EXPECT_EQ(tiny.got, tiny.min);
}

TEST(MinStack, UnsetMeansTwoMebibytesAndSizesNeedNotBePages) {
  EXPECT_EQ(stack_with({}).got, 2u << 20);
  // The C library may round the size either way, but not by more than a page.
  StackReport odd = stack_with({}, {"200001"});
  // Accepts 195,906 to 204,096 bytes, both ends included.
  EXPECT_GT(odd.got, 200001u - 4096);
  EXPECT_LT(odd.got, 200001u + 4096);
}

}  // namespace
