// Backtraces as whole processes print them (tests/programs/backtraces.cpp,
// built with -g, plus its stripped and compressed-debug copies and a plugin
// it loads late).
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "process_harness.hpp"
#include "tarn/backtrace/symbolize/elf.hpp"
#include "support/prelude.hpp"

namespace {

// Serves as the directory the tests change into and as the prefix of the absolute paths the full
// style is expected to print, so it must be spelled the way the program's debug information spells
// it.
const std::string SOURCE_ROOT = TARN_SOURCE_ROOT;

// Compared byte for byte, final newline included, with the end of a short listing; its length is
// also what gets cut off to leave the bare listing.
const char* SHORT_NOTE = "note: Some details are omitted, run with `TARN_BACKTRACE=full` for a verbose backtrace.\n";
const char* HINT = "note: run with `TARN_BACKTRACE=1` environment variable to display a backtrace\n";

// The line of the program's source holding `text`.
int line_of(const std::string& file, const std::string& text) {
  // Looking the text up at run time keeps the expected line numbers right when the program's
  // source is edited. The first matching line wins, so the text must not occur earlier in the
  // file. A miss records a failure without stopping the test and returns 0.
  std::ifstream in(SOURCE_ROOT + "/tests/programs/" + file);
  std::string line;
  for (int n = 1; std::getline(in, line); ++n)
    if (line.find(text) != std::string::npos) return n;
  ADD_FAILURE() << text << " not in " << file;
  return 0;
}

// Each test starts the program as a child process and checks its output, exit code or signal. The
// working directory is set before the child starts, because the short style turns paths below it
// into "./..." ones.
class Backtraces : public ::testing::Test {
 protected:
  // Paths under the current directory print as "./...": run from the
  // source root.
  void SetUp() override {
    char buf[4096];
    // A fatal failure in SetUp keeps the test body from running, so no test compares paths from
    // the wrong directory.
    ASSERT_NE(getcwd(buf, sizeof buf), nullptr);
    saved_ = buf;
    ASSERT_EQ(chdir(SOURCE_ROOT.c_str()), 0);
  }
  // The working directory belongs to the whole process, so the tests that follow in this binary
  // would otherwise start in the source root.
  void TearDown() override { ASSERT_EQ(chdir(saved_.c_str()), 0); }

  harness::Outcome run(const std::string& mode, std::vector<std::pair<std::string, std::string>> env,
                       const std::string& program = "backtraces") {
    harness::Options o;
    o.args = {mode};
    // Either variable, if set in the environment of whoever runs the tests, would change the
    // result, so each one the test does not set is removed. With env {TARN_BACKTRACE=0}, just
    // TARN_LIB_BACKTRACE is unset. An empty value counts as set here and is passed on.
    for (const char* name : {"TARN_BACKTRACE", "TARN_LIB_BACKTRACE"}) {
      bool set = false;
      for (const auto& kv : env) set |= kv.first == name;
      if (!set) o.unset_env.push_back(name);
    }
    // Moved after the loop, which still reads env.
    o.env = std::move(env);
    return harness::run_path(harness::program_path(program), o);
  }

  std::string saved_;
};

// Splits at newlines without an empty piece at the end: "a\nb\n" gives "a" and "b", while "a\n\nb"
// keeps the empty middle line. A last line without a newline is kept too, as the end of the text
// then stands in for it.
std::vector<std::string> lines(const std::string& s) {
  std::vector<std::string> out;
  size_t at = 0;
  while (at < s.size()) {
    size_t nl = s.find('\n', at);
    if (nl == std::string::npos) nl = s.size();
    out.push_back(s.substr(at, nl - at));
    at = nl + 1;
  }
  return out;
}

// The "   N: " indices of a listing, in order.
std::vector<int> indices(const std::string& listing) {
  std::vector<int> out;
  // Matches "   0: " and "  10: ". Continuation lines and "at" lines are indented further, so no
  // digit follows within three spaces and they are passed over.
  static const std::regex index(R"(^ {0,3}([0-9]+): )");
  for (const std::string& l : lines(listing)) {
    std::smatch m;
    if (std::regex_search(l, m, index)) out.push_back(std::stoi(m[1]));
  }
  return out;
}

bool contains(const std::string& hay, const std::string& needle) { return hay.find(needle) != std::string::npos; }

TEST_F(Backtraces, ShortStyle) {
  int panic_line = line_of("backtraces.cpp", "panic(\"boom\")");
  int helper_line = line_of("backtraces.cpp", "inline void inlined_helper() { inner_panics(); }");
  // A value that is neither "0" nor "full" selects the short style, the empty one included.
  for (const char* value : {"1", "yes", ""}) {
    harness::Outcome o = run("panic", {{"TARN_BACKTRACE", value}});
    EXPECT_TRUE(o.exited);
    // The exit code of a process whose main thread panicked.
    EXPECT_EQ(o.code, 101);
    const std::string& e = o.err;
    size_t start = e.find("stack backtrace:\n");
    // Fatal, because npos + 17 wraps round to 16 and substr would quietly return the wrong text.
    ASSERT_NE(start, std::string::npos) << value << "\n" << e;
    // 17 is the length of "stack backtrace:\n".
    std::string listing = e.substr(start + 17);
    // The panic entry's own frames come first, numbered from 0.
    EXPECT_EQ(listing.rfind("   0: tarn_begin_unwind\n", 0), 0u) << listing;
    std::string at_line = "             at ./tests/programs/backtraces.cpp:";
    // The colon after the line number stops 12 from matching 123; the column that follows is left
    // open.
    EXPECT_TRUE(contains(listing, ": (anonymous namespace)::inner_panics()\n" + at_line +
                                      std::to_string(panic_line) + ":"))
        << listing;
    // The inlined helper is a symbol with its own index and its call site
    // (GCC names it plainly, Clang with its namespace).
    EXPECT_TRUE(std::regex_search(listing, std::regex(": (\\(anonymous namespace\\)::)?inlined_helper(\\(\\))?\n" +
                                                      at_line + std::to_string(helper_line) + ":")))
        << listing;
    // The file alone is checked for the outer frames; their line numbers stay free.
    EXPECT_TRUE(contains(listing, ": (anonymous namespace)::outer_with_inlined()\n" + at_line)) << listing;
    EXPECT_TRUE(contains(listing, ": (anonymous namespace)::run()\n" + at_line)) << listing;
    // What lies beyond the markers stays hidden.
    // The runtime's call of `main`, inlined into the start marker's frame,
    // goes with that frame.
    for (const char* hidden : {"default_hook", "tarn_panic_with_hook", "__tarn_end_short_backtrace",
                               "__tarn_begin_short_backtrace", "lang_start_internal", "__libc_start_main",
                               "FnRef", "0x"})
      EXPECT_FALSE(contains(listing, hidden)) << hidden << "\n" << listing;
    std::vector<int> idx = indices(listing);
    // The numbering has no gaps: inlined functions take an index of their own, and the hidden
    // frames at the start-up end use up none.
    for (size_t i = 0; i < idx.size(); ++i) EXPECT_EQ(idx[i], static_cast<int>(i));
    // The note has to be the very last text. The size is compared first because the subtraction
    // would wrap on a shorter listing.
    EXPECT_TRUE(listing.size() > strlen(SHORT_NOTE) &&
                listing.compare(listing.size() - strlen(SHORT_NOTE), std::string::npos, SHORT_NOTE) == 0)
        << listing;
  }
}

TEST_F(Backtraces, FullStyle) {
  harness::Outcome o = run("panic", {{"TARN_BACKTRACE", "full"}});
  EXPECT_EQ(o.code, 101);
  size_t start = o.err.find("stack backtrace:\n");
  ASSERT_NE(start, std::string::npos) << o.err;
  std::string listing = o.err.substr(start + 17);
  std::vector<std::string> ls = lines(listing);
  // Also guards the access to ls[0] below.
  ASSERT_GT(ls.size(), 10u);
  // In the full style an address stands between the index and the name, here with exactly twelve
  // hexadecimal digits, since " - " must follow them.
  static const std::regex first(R"(^ {3}0: +0x[0-9a-f]{12} - \S)");
  EXPECT_TRUE(std::regex_search(ls[0], first)) << ls[0];
  // Every frame, the runtime's too, indented by 31; the program's paths are
  // absolute, the library's as its debug information names them.
  for (const char* shown : {"default_hook", "__tarn_end_short_backtrace", "__tarn_begin_short_backtrace",
                            "lang_start_internal", "__libc_start_main", "inner_panics"})
    EXPECT_TRUE(contains(listing, shown)) << shown;
  // The leading newline pins the indentation to exactly 31 spaces; without it a deeper one would
  // match as well.
  EXPECT_TRUE(contains(listing, "\n" + std::string(31, ' ') + "at " + SOURCE_ROOT + "/tests/programs/backtraces.cpp:"));
  // The full style does not shorten paths, although the program runs in the source root.
  EXPECT_FALSE(contains(listing, "at ./tests/"));
  EXPECT_FALSE(contains(listing, "note:"));
}

TEST_F(Backtraces, DisabledPrintsTheHint) {
  // Unset and "0" behave alike: no listing, and the hint in its place.
  for (auto env : std::vector<std::vector<std::pair<std::string, std::string>>>{{}, {{"TARN_BACKTRACE", "0"}}}) {
    harness::Outcome o = run("panic", env);
    EXPECT_EQ(o.code, 101);
    EXPECT_FALSE(contains(o.err, "stack backtrace"));
    EXPECT_TRUE(contains(o.err, HINT)) << o.err;
  }
}

TEST_F(Backtraces, SecondPanicPrintsFullStyle) {
  // With "0" the first panic prints no listing, so the full one checked below can come from the
  // second panic alone, whatever the variable says.
  harness::Outcome o = run("double", {{"TARN_BACKTRACE", "0"}});
  EXPECT_FALSE(o.exited);
  // The process is killed by a signal instead of exiting with 101, as the second panic aborts it.
  EXPECT_EQ(o.signal, SIGILL);
  size_t second = o.err.find("panicked at 'second'");
  ASSERT_NE(second, std::string::npos) << o.err;
  // Searching from the second message on keeps output of the first panic from satisfying the
  // checks.
  std::string after = o.err.substr(second);
  // An address right after index 0 marks the full style; the short one prints none.
  EXPECT_TRUE(contains(after, "stack backtrace:\n   0:     0x")) << after;
  // The destructor is on the stack because it ran, and panicked, while the first panic was
  // unwinding.
  EXPECT_TRUE(contains(after, "~PanicsWhenDropped")) << after;
  EXPECT_TRUE(contains(after, "thread panicked while panicking. aborting.\n"));
}

TEST_F(Backtraces, DeepRecursionIsCut) {
  harness::Outcome o = run("recurse", {{"TARN_BACKTRACE", "1"}});
  EXPECT_EQ(o.code, 101);
  size_t start = o.err.find("stack backtrace:\n");
  ASSERT_NE(start, std::string::npos);
  std::string listing = o.err.substr(start);
  std::vector<int> idx = indices(listing);
  ASSERT_FALSE(idx.empty());
  // At most 101 frames examined; the panic entry takes a few of them.
  EXPECT_LE(idx.back(), 100);
  // The lower bound shows that the walk went on to its limit and did not end early. It stays below
  // 100 to leave room for frames that are examined but not shown.
  EXPECT_GE(idx.back(), 80);
  EXPECT_TRUE(contains(listing, "recurse(int)"));
  // The caller of the recursion lies deeper than the limit, so it must not be reached.
  EXPECT_FALSE(contains(listing, "::run()"));
  EXPECT_TRUE(contains(listing, SHORT_NOTE));
}

TEST_F(Backtraces, SpawnedThreadStopsAtItsStart) {
  harness::Outcome o = run("thread", {{"TARN_BACKTRACE", "1"}});
  // The panic ends its own thread; the process still finishes normally.
  EXPECT_EQ(o.code, 0);
  EXPECT_TRUE(contains(o.err, "thread '<unnamed>' panicked at 'boom'"));
  EXPECT_TRUE(contains(o.err, ": (anonymous namespace)::inner_panics()\n")) << o.err;
  // The closure, inlined into the start marker, is the last frame shown.
  int line = line_of("backtraces.cpp", "thread::spawn([] { inner_panics(); })");
  std::smatch m;
  // Finds the closure's name line together with the "at" line below it. The match refers into
  // o.err, which therefore has to stay alive and unchanged until the suffix is read.
  ASSERT_TRUE(std::regex_search(o.err, m,
                                std::regex(": [^\n]*operator\\(\\)[^\n]*\n             at "
                                           "\\./tests/programs/backtraces\\.cpp:" +
                                           std::to_string(line) + ":[0-9]+\n")))
      << o.err;
  // With nothing but the note after the closure's frame, that frame is proved to be the last one.
  EXPECT_EQ(m.suffix().str(), SHORT_NOTE) << o.err;
  for (const char* hidden : {"start_thread", "thread_start", "clone", "__tarn_begin_short_backtrace"})
    EXPECT_FALSE(contains(o.err, hidden)) << hidden << "\n" << o.err;
}

// GCC moves the unlikely path of a function into a ".cold" part and makes
// ".constprop" copies; a panic in either names the function.
TEST_F(Backtraces, SplitAndCopiedFunctionsKeepTheirNames) {
  // One run each: the arguments, the panic message, the function name to be printed, and the
  // source text that gives the expected line.
  struct Case {
    std::vector<std::string> args;
    std::string message, frame, source;
  } cases[] = {
      {{}, "negative", "checked_half", "panic(\"negative\")"},
      {{"copy", "x"}, "too big", "(anonymous namespace)::scaled(int, int)", "panic(\"too big\")"},
  };
  for (const Case& c : cases) {
    // Built by hand because the fixture's run() passes exactly one argument, while these cases
    // need none or two.
    harness::Options o;
    o.args = c.args;
    o.unset_env = {"TARN_LIB_BACKTRACE"};
    o.env = {{"TARN_BACKTRACE", "1"}};
    harness::Outcome out = harness::run_path(harness::program_path("backtraces_split"), o);
    EXPECT_EQ(out.code, 101);
    EXPECT_TRUE(contains(out.err, "panicked at '" + c.message + "'")) << out.err;
    std::string line = std::to_string(line_of("backtraces_split.cpp", c.source));
    // A newline must follow the name at once, so a trailing clone suffix would make this fail.
    EXPECT_TRUE(contains(out.err, ": " + c.frame + "\n             at ./tests/programs/backtraces_split.cpp:" + line + ":"))
        << out.err;
    for (const char* fragment : {".cold", "constprop", "[clone"}) EXPECT_FALSE(contains(out.err, fragment)) << out.err;
  }
}

// A hook's own capture, trimmed, shows what the panic's short listing shows.
TEST_F(Backtraces, TrimmedCaptureInAHookMatchesTheShortListing) {
  harness::Outcome panic = run("panic", {{"TARN_BACKTRACE", "1"}});
  size_t start = panic.err.find("stack backtrace:\n");
  ASSERT_NE(start, std::string::npos) << panic.err;
  std::string listing = panic.err.substr(start + 17);
  // Drops the closing note, which belongs to the panic message and has no counterpart in a
  // captured backtrace.
  listing.resize(listing.size() - strlen(SHORT_NOTE));

  harness::Outcome o = run("hook", {});
  EXPECT_EQ(o.code, 101);
  // Returns the text after the first `from` up to the next `to`. If `to` does not occur, the
  // length is larger than the rest and substr stops at the end. A missing `from` gives a marker
  // text that makes the comparisons fail readably.
  auto between = [&](const std::string& from, const std::string& to) {
    size_t a = o.out.find(from);
    if (a == std::string::npos) return std::string("<missing>");
    a += from.size();
    return o.out.substr(a, o.out.find(to, a) - a);
  };
  std::string trimmed = between("trimmed:\n", "\ntrimmed debug: ");
  std::string debug = between("trimmed debug: ", "\nwhole:\n");
  // This section ends at the first blank line.
  std::string whole = between("whole:\n", "\n\n");
  // The same functions in the same order (a captured backtrace lists a
  // frame's inlined calls as continuation lines and prints no columns).
  auto names = [](const std::string& text) {
    std::vector<std::string> out;
    // Takes the name after an index or after exactly six spaces, so "   4: f" and the continuation
    // "      f" both give "f". The "at" lines are indented further and do not match, which lets
    // the two layouts be compared by name.
    static const std::regex name(R"(^(?: {0,3}[0-9]+: | {6})(\S.*)$)");
    for (const std::string& l : lines(text)) {
      std::smatch m;
      if (std::regex_match(l, m, name)) out.push_back(m[1]);
    }
    return out;
  };
  // Keeps the equality below from passing on two empty or very short lists.
  EXPECT_GT(names(listing).size(), 5u);
  EXPECT_EQ(names(trimmed), names(listing)) << trimmed << "\n----\n" << listing;
  // The untrimmed form still holds the frames that trimming removes, so they were captured and
  // then cut.
  EXPECT_TRUE(contains(whole, "__tarn_end_short_backtrace")) << whole;
  EXPECT_TRUE(contains(whole, "lang_start_internal")) << whole;
  // The library's debug information names its sources relative to its tree
  // (Clang adds "./" from the compilation directory).
  EXPECT_TRUE(std::regex_search(
      debug, std::regex("^Backtrace \\[\\{ fn: \"tarn_begin_unwind\", file: \"(\\./)?library/std/src/panicking\\.cpp\", line: ")))
      << debug;
  EXPECT_TRUE(contains(debug, "{ fn: \"(anonymous namespace)::run()\", file: \"./tests/programs/backtraces.cpp\""))
      << debug;
  for (const char* hidden : {"__tarn_end_short_backtrace", "__tarn_begin_short_backtrace", "lang_start_internal",
                             "FnRef", "force_capture"}) {
    EXPECT_FALSE(contains(trimmed, hidden)) << hidden << "\n" << trimmed;
    EXPECT_FALSE(contains(debug, hidden)) << hidden << "\n" << debug;
  }
}

// The Display, full Display and Debug sections the program prints.
struct Printed {
  std::string status, display, full, debug, again, trimmed;
};

Printed sections(const std::string& out) {
  Printed p;
  // As above, but an empty `to` means up to the end of the output, which the last section needs.
  auto between = [&](const std::string& from, const std::string& to) {
    size_t a = out.find(from);
    if (a == std::string::npos) return std::string("<missing>");
    a += from.size();
    size_t b = to.empty() ? out.size() : out.find(to, a);
    return out.substr(a, b - a);
  };
  p.status = between("status: ", "\n");
  p.display = between("display:\n", "\nfull:\n");
  p.full = between("full:\n", "\ndebug: ");
  p.debug = between("debug: ", "\nagain:\n");
  p.again = between("again:\n", "\ntrimmed:\n");
  p.trimmed = between("trimmed:\n", "");
  return p;
}

TEST_F(Backtraces, CaptureFollowsTheEnvironment) {
  // TARN_LIB_BACKTRACE decides when it is set, and TARN_BACKTRACE when it is not: LIB=0 with
  // BACKTRACE=1 captures nothing, while LIB=1 with BACKTRACE=0 captures. Of the values, "0" turns
  // capturing off and the others, even the empty one, turn it on; with neither set it is off.
  struct Case {
    std::vector<std::pair<std::string, std::string>> env;
    bool captured;
  } cases[] = {
      {{}, false},
      {{{"TARN_BACKTRACE", "0"}}, false},
      {{{"TARN_BACKTRACE", "1"}}, true},
      {{{"TARN_BACKTRACE", "full"}}, true},
      {{{"TARN_BACKTRACE", ""}}, true},
      {{{"TARN_LIB_BACKTRACE", "0"}, {"TARN_BACKTRACE", "1"}}, false},
      {{{"TARN_LIB_BACKTRACE", "1"}, {"TARN_BACKTRACE", "0"}}, true},
      {{{"TARN_LIB_BACKTRACE", ""}}, true},
      {{{"TARN_LIB_BACKTRACE", "0"}}, false},
  };
  for (const Case& c : cases) {
    harness::Outcome o = run("capture", c.env);
    EXPECT_EQ(o.code, 0) << o.err;
    Printed p = sections(o.out);
    // Labels a failure with the first pair, which in the rows that set both variables is the
    // deciding one.
    std::string what = c.env.empty() ? "unset" : c.env[0].first + "=" + c.env[0].second;
    if (!c.captured) {
      EXPECT_EQ(p.status, "Disabled") << what;
      EXPECT_EQ(p.display, "disabled backtrace") << what;
      EXPECT_EQ(p.full, "disabled backtrace") << what;
      EXPECT_EQ(p.debug, "<disabled>") << what;
    } else {
      EXPECT_EQ(p.status, "Captured") << what;
      EXPECT_EQ(p.display.rfind("   0: (anonymous namespace)::capture_here(bool)\n", 0), 0u) << what << p.display;
    }
  }
}

TEST_F(Backtraces, CapturedDisplayAndDebug) {
  harness::Outcome o = run("force", {});
  ASSERT_EQ(o.code, 0) << o.err;
  Printed p = sections(o.out);
  EXPECT_EQ(p.status, "Captured");
  int capture_line = line_of("backtraces.cpp", "auto b = force ? bt::Backtrace::force_capture()");
  std::string at = "             at ./tests/programs/backtraces.cpp:";
  // The newline directly after the line number checks that no column is printed.
  EXPECT_EQ(p.display.rfind("   0: (anonymous namespace)::capture_here(bool)\n" + at + std::to_string(capture_line) +
                                "\n   1: (anonymous namespace)::run()\n" + at,
                            0),
            0u)
      << p.display;
  // Later symbols of a frame are continuation lines; no column, no header,
  // no note.
  EXPECT_TRUE(contains(p.display, "\n      ")) << p.display;
  EXPECT_FALSE(contains(p.display, "stack backtrace"));
  EXPECT_FALSE(contains(p.display, "note:"));
  // Printing the same capture again must not change its text.
  EXPECT_EQ(p.again, p.display);
  // Outside a panic the cut is at the start-up only: the display up to the
  // frame of the start marker.
  ASSERT_GT(p.trimmed.size(), 1u);
  // The last section runs to the end of the output and so carries one newline more, which would
  // spoil the prefix comparison.
  std::string trimmed = p.trimmed.substr(0, p.trimmed.size() - 1);
  EXPECT_EQ(p.display.rfind(trimmed, 0), 0u) << p.trimmed;
  EXPECT_TRUE(contains(trimmed, ": (anonymous namespace)::run()\n")) << p.trimmed;
  // The start marker is in the part that was cut away, so the cut happened there and not later.
  EXPECT_TRUE(contains(p.display.substr(trimmed.size()), "__tarn_begin_short_backtrace")) << p.display;
  for (const char* hidden : {"__tarn_begin_short_backtrace", "FnRef", "lang_start_internal", "__libc_start_main"})
    EXPECT_FALSE(contains(trimmed, hidden)) << hidden << "\n" << p.trimmed;
  // The full form holds every frame, the capture's own too, with addresses.
  // The walk starts inside the capturing function (the walker is inlined there).
  static const std::regex first(R"(^ {3}0: +0x[0-9a-f]{12} - [^\n]*trace_unsynchronized)");
  // The [^\n]* in the pattern keeps the name on the line of frame 0.
  EXPECT_TRUE(std::regex_search(p.full, first)) << p.full;
  EXPECT_TRUE(contains(p.full, "tarn::std::backtrace::Backtrace::force_capture()\n"));
  EXPECT_TRUE(contains(p.full, "at " + SOURCE_ROOT + "/tests/programs/backtraces.cpp:"));
  EXPECT_EQ(p.debug.rfind("Backtrace [{ fn: \"(anonymous namespace)::capture_here(bool)\", file: "
                          "\"./tests/programs/backtraces.cpp\", line: " +
                              std::to_string(capture_line) + " }, { fn: \"(anonymous namespace)::run()\", ",
                          0),
            0u)
      << p.debug;
  // A frame with a name but no file shows its name alone in the Debug form.
  EXPECT_TRUE(contains(p.debug, "{ fn: \"__libc_start_main\" }")) << p.debug;
}

TEST_F(Backtraces, StrippedCopyHasNamesWithoutLines) {
  harness::Outcome o = run("force", {}, "backtraces_stripped");
  ASSERT_EQ(o.code, 0) << o.err;
  Printed p = sections(o.out);
  // The second index follows the first name directly, so no "at" line stands between them.
  EXPECT_EQ(p.display.rfind("   0: (anonymous namespace)::capture_here(bool)\n"
                            "   1: (anonymous namespace)::run()\n",
                            0),
            0u)
      << p.display;
  EXPECT_FALSE(contains(p.display, "backtraces.cpp"));
  // The library keeps its own lines.
  EXPECT_TRUE(contains(p.full, "library/std/src/backtrace.cpp:"));
}

TEST_F(Backtraces, CompressedDebugSectionsReadTheSame) {
  // The copy really is compressed: .debug_info carries SHF_COMPRESSED.
  std::ifstream f(harness::program_path("backtraces_gz"), std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(f)), {});
  // The ELF reader refuses misaligned data, so the bytes are copied into 8-byte words. The count
  // is rounded up: 9 bytes take 2 words.
  std::vector<uint64_t> aligned((bytes.size() + 7) / 8);
  memcpy(aligned.data(), bytes.data(), bytes.size());
  auto obj = tarn::std::backtrace_tn::symbolize::elf::Object::parse(
      Bytes(reinterpret_cast<const u8*>(aligned.data()), bytes.size()));
  ASSERT_TRUE(obj.is_some());
  auto info = obj->section_header(".debug_info");
  ASSERT_TRUE(info.is_some());
  // Without this check the comparison below could pass on a copy that was never compressed.
  EXPECT_NE(info->flags & tarn::std::backtrace_tn::symbolize::elf::FLAG_COMPRESSED, 0u);

  Printed plain = sections(run("force", {}).out);
  Printed gz = sections(run("force", {}, "backtraces_gz").out);
  // The display form holds no addresses, which could differ between two processes, so the texts
  // can be compared whole.
  EXPECT_EQ(gz.display, plain.display);
  // Rules out that both copies agree merely because both lack line numbers.
  EXPECT_TRUE(contains(gz.display, "at ./tests/programs/backtraces.cpp:")) << gz.display;
}

TEST_F(Backtraces, ObjectLoadedAfterTheFirstBacktrace) {
  harness::Outcome o = run("dlopen", {});
  ASSERT_EQ(o.code, 0) << o.err;
  int line = line_of("lib/backtrace_plugin.cpp", "Backtrace::force_capture()");
  // The plugin's own frame must come with file and line, and the frame below it leads back into
  // the program.
  EXPECT_TRUE(contains(o.out, "plugin:\n   0: plugin_prints_backtrace\n             at "
                              "./tests/programs/lib/backtrace_plugin.cpp:" +
                                  std::to_string(line) + "\n   1: (anonymous namespace)::run()\n"))
      << o.out;
}

}  // namespace
