// Command::exec replaces the running program, keeping its process id; a
// failed exec returns the error and the program goes on.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "process_harness.hpp"

TEST(Exec, ReplacesTheProcess) {
  harness::Options o;
  o.args = {"ok"};
  auto r = harness::run("exec_replace", o);
  ASSERT_TRUE(r.exited) << r.err;
  EXPECT_EQ(r.code, 0) << r.err;
  // Standard output writes whole lines; the shell's $$ is the same pid.
  std::string before = "before exec ";
  ASSERT_EQ(r.out.rfind(before, 0), 0u) << r.out;
  std::string pid = r.out.substr(before.size(), r.out.find('\n') - before.size());
  EXPECT_EQ(r.out.substr(r.out.find('\n') + 1), "renamed set " + pid + "\n");
}

TEST(Exec, FailureReturnsAndTheProgramGoesOn) {
  harness::Options o;
  o.args = {"missing"};
  auto r = harness::run("exec_replace", o);
  ASSERT_TRUE(r.exited);
  EXPECT_EQ(r.code, 0);
  EXPECT_NE(r.out.find("still here: NotFound\n"), std::string::npos) << r.out;
}

TEST(Exec, FailureLeavesTheCallerAsItWas) {
  harness::Options o;
  o.args = {"restores"};
  auto r = harness::run("exec_replace", o);
  ASSERT_TRUE(r.exited) << "signal " << r.signal << " " << r.err;
  EXPECT_EQ(r.code, 0) << r.err;
  std::vector<std::string> lines;
  for (size_t at = 0, nl; (nl = r.out.find('\n', at)) != std::string::npos; at = nl + 1)
    lines.push_back(r.out.substr(at, nl - at));
  ASSERT_EQ(lines.size(), 4u) << r.out;
  EXPECT_EQ(lines[0], "NotFound");
  // Descriptors, their close-on-exec flags, directory, mask, SIGPIPE.
  EXPECT_NE(lines[1].find("fd0=pipe:"), std::string::npos) << lines[1];
  EXPECT_NE(lines[1].find("(cloexec) cwd="), std::string::npos) << lines[1];
  EXPECT_NE(lines[1].find("usr1=blocked sigpipe=ignored"), std::string::npos) << lines[1];
  EXPECT_EQ(lines[2], lines[1]);
  EXPECT_EQ(lines[3], "broken pipe: EPIPE");
}
