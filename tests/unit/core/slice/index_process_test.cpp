// Where a panic says it happened, as a user reads it on standard error
// (tests/programs/index_panic.cpp).
#include <regex>
#include <string>

#include <gtest/gtest.h>

#include "process_harness.hpp"

namespace {

// Clears TARN_BACKTRACE so that a setting inherited from the caller's environment cannot influence
// the output.
harness::Outcome run(const std::string& mode) {
  harness::Options o;
  o.args = {mode};
  o.unset_env = {"TARN_BACKTRACE"};
  return harness::run("index_panic", o);
}

TEST(IndexPanic, NamesTheCallersLine) {
  struct Case {
    const char* mode;
    // The index of the "negative" row is 2^64 - 1, which is what -1 becomes as an unsigned 64-bit
    // value.
    const char* message;
  };
  const Case cases[] = {
      {"vec", "index out of bounds: the len is 3 but the index is 10"},
      {"slice", "index out of bounds: the len is 3 but the index is 7"},
      {"negative", "index out of bounds: the len is 3 but the index is 18446744073709551615"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    harness::Outcome r = run(c.mode);
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.code, 101);
    ASSERT_FALSE(r.out.empty());
    // The program prints the line number it expects to panic on as its first output line, so edits
    // to its source need no change here.
    std::string line = r.out.substr(0, r.out.find('\n'));
    // Relative to the source root: the build maps the prefix away.
    std::string want = std::string("thread 'main' panicked at '") + c.message +
                       "', tests/programs/index_panic.cpp:" + line + ":";
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test. The column after the last colon stays open.
    EXPECT_EQ(r.err.rfind(want, 0), 0u) << r.err;
  }
}

TEST(IndexPanic, LibraryFilesPrintRelativeToTheSourceRoot) {
  harness::Outcome r = run("library");
  ASSERT_TRUE(r.exited);
  EXPECT_EQ(r.code, 101);
  // Line and column may be any numbers here, so changes inside the library file do not break the
  // test.
  EXPECT_TRUE(std::regex_search(
      r.err, std::regex("^thread 'main' panicked at 'capacity overflow', library/alloc/src/raw_vec\\.cpp:[0-9]+:[0-9]+\n")))
      << r.err;
}

}  // namespace
