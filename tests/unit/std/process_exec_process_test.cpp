// Command::exec replaces the running program, keeping its process id; a
// failed exec returns the error and the program goes on.
#include <string>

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
