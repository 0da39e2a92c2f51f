// The small programs a newcomer writes first, written the obvious way
// (tests/programs/everyday.cpp), compile and do what they say.
#include <gtest/gtest.h>

#include <string>

#include "process_harness.hpp"

namespace {

// Runs the `everyday` program with the mode as its only argument; the default empty input suits
// modes that read nothing.
harness::Outcome run(const char* mode, const std::string& input = "") {
  harness::Options o;
  o.args = {mode};
  o.input = input;
  return harness::run("everyday", o);
}

TEST(Everyday, EchoServerAnswersEachClient) {
  auto r = run("echo");
  EXPECT_TRUE(r.exited && r.code == 0) << r.err;
  EXPECT_EQ(r.out, "echo: hello from first\necho: bye\necho: hello from second\necho: bye\n");
}

TEST(Everyday, PipelineOfThreeChildren) {
  auto r = run("pipeline");
  EXPECT_TRUE(r.exited && r.code == 0) << r.err;
  EXPECT_EQ(r.out, "1 a\n3 b\n1 c\nuniq: exit code: 0\n");
}

TEST(Everyday, ConfigurationInAHashMap) {
  auto r = run("config", "# settings\nhost = example.org\n\nport=8081\nbad line\n  debug = yes  \n");
  EXPECT_TRUE(r.exited && r.code == 0) << r.err;
  // The comment and the blank line are skipped, spaces around keys and values are trimmed, and the
  // line without "=" goes to the error output, which leaves three settings.
  EXPECT_EQ(r.out, "host = example.org\nport = 8081\nhas debug: true\n3 settings\n");
  EXPECT_EQ(r.err, "not a setting: \"bad line\"\n");
  auto defaults = run("config", "");
  // Defaults are printed for missing keys but not counted as settings.
  EXPECT_EQ(defaults.out, "host = localhost\nport = 80\nhas debug: false\n0 settings\n");
}

TEST(Everyday, PanickingWorkerShowsItsFrames) {
  auto r = run("worker");
  EXPECT_TRUE(r.exited && r.code == 0) << r.err;
  EXPECT_EQ(r.out, "the worker panicked\n");
  // `rfind` with position 0 matches only a prefix, so the line number after the path is free to
  // change.
  EXPECT_EQ(r.err.rfind("worker failed: panicked at 'division of 7 by zero', tests/programs/everyday.cpp:", 0), 0u)
      << r.err;
  EXPECT_NE(r.err.find("divide(int, int)"), std::string::npos) << r.err;
}

}  // namespace
