// Panic reports, exit codes and the fatal endings, as only a whole process
// shows them (tests/programs/panics.cpp).
#include <csignal>
#include <regex>
#include <string>

#include <gtest/gtest.h>

#include "process_harness.hpp"

namespace {

const char* NOTE = "note: run with `TARN_BACKTRACE=1` environment variable to display a backtrace\n";

// A panic during a panic prints the whole stack, whatever TARN_BACKTRACE
// says. Listings are folded to one line before matching (a regular
// expression over a long listing recurses too deeply).
const std::string FULL_BACKTRACE = "<full backtrace>\n";

std::string fold_backtraces(const std::string& err) {
  static const std::string HEADER = "stack backtrace:\n";
  std::string out;
  size_t at = 0;
  for (;;) {
    size_t h = err.find(HEADER, at);
    if (h == std::string::npos) return out + err.substr(at);
    out += err.substr(at, h - at);
    size_t p = h + HEADER.size();
    bool full = err.compare(p, 9, "   0:    ") == 0 && err.find(" 0x", p) < err.find('\n', p);
    while (p < err.size() && err[p] == ' ') p = err.find('\n', p) == std::string::npos ? err.size() : err.find('\n', p) + 1;
    out += full ? "<full backtrace>\n" : "<backtrace>\n";
    at = p;
  }
}

// "thread '<name>' panicked at '<msg>', <this program's source>:<line>:<col>\n"
std::string report(const std::string& thread, const std::string& msg) {
  return "thread '" + thread + "' panicked at '" + msg + "', [^\n]*tests/programs/panics\\.cpp:[0-9]+:[0-9]+\n";
}

std::string escape(const std::string& s) {
  static const std::regex special(R"([.^$|()\[\]{}*+?\\])");
  return std::regex_replace(s, special, R"(\$&)");
}

harness::Outcome run(const std::string& mode, std::vector<std::pair<std::string, std::string>> env = {}) {
  harness::Options o;
  o.args = {mode};
  if (env.empty()) o.unset_env = {"TARN_BACKTRACE"};
  o.env = std::move(env);
  return harness::run("panics", o);
}

struct Case {
  const char* mode;
  bool exited;
  int code_or_signal;
  std::string err;  // a regular expression for all of standard error
};

TEST(PanicProcess, ReportsAndEndings) {
  const Case cases[] = {
      {"literal", true, 101, report("main", "boom") + escape(NOTE)},
      {"payload", true, 101, report("main", "Box<Any>") + escape(NOTE)},
      {"resume", true, 101, ""},
      {"twice", true, 3, report("main", "again") + escape(NOTE) + report("main", "again")},
      {"unnamed", true, 0, report("<unnamed>", "in a thread") + escape(NOTE)},
      {"spawned", true, 0, report("<unnamed>", "in a spawned thread") + escape(NOTE)},
      {"named", true, 0, report("worker", "in a spawned thread") + escape(NOTE)},
      {"drop_panics", false, SIGILL,
       report("main", "first") + escape(NOTE) + report("main", "second") + FULL_BACKTRACE +
           "thread panicked while panicking\\. aborting\\.\n"},
      {"set_hook_while_panicking", false, SIGILL,
       report("main", "first") + escape(NOTE) +
           "thread 'main' panicked at 'cannot modify the panic hook from a panicking thread', [^\n]+\n" +
           FULL_BACKTRACE + "thread panicked while panicking\\. aborting\\.\n"},
      // The hook's own panic runs the hook again (a double panic); its panic
      // in turn stops the process before any hook.
      {"hook_panics", false, SIGILL, "thread panicked while processing panic\\. aborting\\.\n"},
      {"foreign", false, SIGABRT, "fatal runtime error: Tarn cannot catch foreign exceptions\n"},
      {"swallow", false, SIGABRT,
       report("main", "swallowed") + escape(NOTE) + "fatal runtime error: Tarn panics must be rethrown\n"},
      {"no_catcher", false, SIGABRT,
       report("<unnamed>", "nobody catches this") + escape(NOTE) +
           "fatal runtime error: failed to initiate panic, error 5\n"},
  };
  for (const Case& c : cases) {
    harness::Outcome r = run(c.mode);
    EXPECT_EQ(r.exited, c.exited) << c.mode << " signal " << r.signal;
    EXPECT_EQ(r.exited ? r.code : r.signal, c.code_or_signal) << c.mode;
    std::string folded = fold_backtraces(r.err);
    EXPECT_TRUE(std::regex_match(folded, std::regex(c.err))) << c.mode << " wrote:\n" << folded;
    // Buffered output of main is flushed on the way out, also after a panic.
    if (r.exited) {
      EXPECT_NE(r.out.find("started"), std::string::npos) << c.mode;
    }
    if (std::string(c.mode) == "hook_panics") {
      EXPECT_EQ(r.out, "hook ran\nhook ran\n");
    }
    // A spawned thread's catcher hands the payload to `join`.
    if (std::string(c.mode) == "spawned" || std::string(c.mode) == "named") {
      EXPECT_NE(r.out.find("joined: panicked"), std::string::npos) << c.mode;
    }
  }
}

TEST(PanicProcess, BacktraceVariableSilencesTheNote) {
  for (const char* value : {"1", "full", ""}) {
    harness::Outcome r = run("literal", {{"TARN_BACKTRACE", value}});
    EXPECT_EQ(r.code, 101);
    // The backtrace takes the hint's place.
    std::string folded = fold_backtraces(r.err);
    EXPECT_TRUE(std::regex_search(folded, std::regex("^" + report("main", "boom") + "<(full )?backtrace>\n")))
        << value << ":\n" << folded;
    EXPECT_EQ(r.err.find(NOTE), std::string::npos) << value;
  }
  harness::Outcome off = run("literal", {{"TARN_BACKTRACE", "0"}});
  EXPECT_TRUE(std::regex_match(off.err, std::regex(report("main", "boom") + escape(NOTE)))) << off.err;
}

}  // namespace
