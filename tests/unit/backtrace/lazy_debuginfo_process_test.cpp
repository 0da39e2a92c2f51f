// The DWARF libraries are opened by the first symbolized backtrace, not at
// start-up, and a process where they cannot be opened still prints its
// backtraces, with names and without lines (tests/programs/lazy_debuginfo).
#include <string>

#include <gtest/gtest.h>

#include "process_harness.hpp"

namespace {

bool contains(const std::string& s, const std::string& part) { return s.find(part) != std::string::npos; }

harness::Outcome run(const std::string& mode) {
  harness::Options o;
  if (!mode.empty()) o.args = {mode};
  o.unset_env = {"TARN_BACKTRACE", "TARN_LIB_BACKTRACE"};
  return harness::run("lazy_debuginfo", o);
}

TEST(LazyDebuginfo, OpenedByTheFirstSymbolizedBacktrace) {
  harness::Outcome o = run("");
  ASSERT_TRUE(o.exited);
  ASSERT_EQ(o.code, 0) << o.err;
  // Capturing walks the stack only; printing resolves.
  EXPECT_TRUE(contains(o.out, "start: libdw false libelf false libz false loaded false\n")) << o.out;
  EXPECT_TRUE(contains(o.out, "captured: libdw false libelf false libz false loaded false\n")) << o.out;
  EXPECT_TRUE(contains(o.out, "printed: libdw true libelf true libz true loaded true\n")) << o.out;
  EXPECT_TRUE(contains(o.out, "capture_here()\n")) << o.out;
  EXPECT_TRUE(contains(o.out, "lazy_debuginfo.cpp:")) << o.out;
}

TEST(LazyDebuginfo, FailingToOpenThemGivesFramesWithoutLines) {
  harness::Outcome o = run("refuse");
  ASSERT_TRUE(o.exited);
  ASSERT_EQ(o.code, 0) << o.err;
  EXPECT_TRUE(contains(o.out, "printed: libdw false libelf false libz false loaded false\n")) << o.out;
  // Names still come from the symbol table.
  EXPECT_TRUE(contains(o.out, "capture_here()\n")) << o.out;
  EXPECT_FALSE(contains(o.out, "lazy_debuginfo.cpp:")) << o.out;
  EXPECT_FALSE(contains(o.out, " at ")) << o.out;
}

}  // namespace
