// The command model: arguments and their pointer array, environment changes
// and their capture, the wiring of the child's standard streams, and the
// Debug forms. No child is started here.
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/prelude.hpp"
#include "support/show.hpp"

namespace io = tarn::std::io;
namespace sp = tarn::std::sys::unix_::process;
namespace pub = tarn::std::process;
using tarn::std::ffi::OsStr;
using tarn::std::sys::unix_::FileDesc;

namespace {

OsStr os(const char* s) { return pub::as_os_str(s); }
std::string text(OsStr s) { return std::string(reinterpret_cast<const char*>(s.as_bytes().ptr), s.len()); }
// Null entries become "<NULL>" so the terminator can be compared too. Pass at most the argument
// count plus two, for the program and the final null; more would read past the end.
std::vector<std::string> argv_of(const sp::Command& c, usize n) {
  std::vector<std::string> out;
  const char* const* argv = c.get_argv();
  for (usize i = 0; i < n; ++i) out.push_back(argv[i] ? argv[i] : "<NULL>");
  return out;
}

// Walks to the first null as exec would, then checks that len() agrees, so a null in the middle or
// a missing terminator shows up.
std::vector<std::string> envp_of(const sp::CStringArray& a) {
  std::vector<std::string> out;
  for (const char* const* p = a.as_ptr(); *p; ++p) out.push_back(*p);
  EXPECT_EQ(out.size(), a.len());
  EXPECT_EQ(a.as_ptr()[a.len()], nullptr);
  return out;
}

TEST(Command, ArgvFollowsTheArguments) {
  sp::Command c(os("ls"));
  EXPECT_EQ(argv_of(c, 2), (std::vector<std::string>{"ls", "<NULL>"}));
  c.arg(os("-l"));
  c.arg(os("/tmp"));
  c.arg(os(""));
  // An empty argument keeps its own slot as "", distinct from the null that ends the array.
  EXPECT_EQ(argv_of(c, 5), (std::vector<std::string>{"ls", "-l", "/tmp", "", "<NULL>"}));
  std::vector<std::string> got;
  for (OsStr a : c.get_args()) got.push_back(text(a));
  EXPECT_EQ(got, (std::vector<std::string>{"-l", "/tmp", ""}));
  auto args = c.get_args();
  EXPECT_EQ(args.len(), 3u);
  // Taking from the back shortens this iterator from 3 to 2. The program name is not among the
  // arguments it yields.
  EXPECT_EQ(text(*args.next_back()), "");
  EXPECT_EQ(args.len(), 2u);
  EXPECT_EQ(text(c.get_program()), "ls");
  EXPECT_FALSE(c.saw_nul());
}

// Debug puts the program in brackets only when argument 0 differs from it: "ls" run as "lsx" gets
// them, "ls" explicitly set to "ls" does not. Bytes that are not printable ASCII appear as hex
// escapes.
TEST(Command, ArgZeroAndTheBracketedDebug) {
  struct Case {
    const char* program;
    std::vector<const char*> args;
    const char* arg0;  // null: unchanged
    const char* debug;
  } cases[] = {
      {"ls", {"-l", "/tmp"}, nullptr, R"("ls" "-l" "/tmp")"},
      {"ls", {}, nullptr, R"("ls")"},
      {"/bin/busybox", {"x"}, "sh", R"(["/bin/busybox"] "sh" "x")"},
      {"ls", {}, "lsx", R"(["ls"] "lsx")"},
      {"ls", {}, "ls", R"("ls")"},
      {"a\x01", {"\xff"}, nullptr, R"("a\x01" "\xff")"},
  };
  for (const Case& k : cases) {
    sp::Command c(os(k.program));
    for (const char* a : k.args) c.arg(os(a));
    if (k.arg0) c.set_arg_0(os(k.arg0));
    EXPECT_EQ(dbg(c), k.debug) << k.program;
    EXPECT_EQ(text(c.get_program()), k.program);
    EXPECT_STREQ(c.get_argv()[0], k.arg0 ? k.arg0 : k.program);
    // Slot 0 is argument 0, so with two arguments the terminating null sits at index 3. Setting
    // argument 0 replaces that slot and does not add one.
    EXPECT_EQ(c.get_argv()[k.args.size() + 1], nullptr);
  }
  pub::Command p("ls", {"-l"});
  EXPECT_EQ(dbg(p), R"("ls" "-l")");
  EXPECT_EQ(dbg(p.get_args()), R"(CommandArgs { inner: ["-l"] })");
}

TEST(Command, NulBytesAreSubstitutedAndRemembered) {
  // The length is given explicitly, because building the string from the literal alone would stop
  // at the NUL and leave just "a".
  const std::string nul("a\0b", 3);
  OsStr n = OsStr::from_bytes(Bytes(reinterpret_cast<const u8*>(nul.data()), nul.size()));
  struct Case {
    const char* what;
    void (*apply)(sp::Command&, OsStr);
  } cases[] = {
      {"program", [](sp::Command& c, OsStr s) { c = sp::Command(s); }},
      {"argument", [](sp::Command& c, OsStr s) { c.arg(s); }},
      {"argument 0", [](sp::Command& c, OsStr s) { c.set_arg_0(s); }},
      {"directory", [](sp::Command& c, OsStr s) { c.cwd(s); }},
  };
  for (const Case& k : cases) {
    sp::Command c(os("x"));
    k.apply(c, n);
    EXPECT_TRUE(c.saw_nul()) << k.what;
    // The current directory is appended to the searched text, so the directory case can find its
    // substitute even if the Debug form leaves it out.
    std::string shown = dbg(c) + (c.get_current_dir().is_some() ? text(c.get_current_dir()->as_os_str()) : "");
    EXPECT_NE(shown.find("<string-with-nul>"), std::string::npos) << k.what;
  }
  sp::Command c(os("x"));
  c.env_mut().set(os("GOOD"), os("1"));
  c.env_mut().set(os("BAD"), n);
  // Environment values are not examined when they are set; the NUL is noticed when capture_env
  // converts them, which is why the flag changes only after that call.
  EXPECT_FALSE(c.saw_nul());
  auto envp = c.capture_env();
  ASSERT_TRUE(envp.is_some());
  EXPECT_TRUE(c.saw_nul());
  // Unlike an argument, a variable with a NUL is left out instead of substituted. Searching
  // backwards from position 0 matches only a "BAD=" prefix.
  for (const std::string& e : envp_of(*envp)) EXPECT_NE(e.rfind("BAD=", 0), 0u) << e;
  bool saw = false;
  EXPECT_EQ(std::string(sp::process_common::os2c(os("plain"), saw).as_ptr()), "plain");
  EXPECT_FALSE(saw);
  EXPECT_EQ(std::string(sp::process_common::os2c(n, saw).as_ptr()), "<string-with-nul>");
  EXPECT_TRUE(saw);
}

TEST(CStringArray, PointersEndInOneNull) {
  // Three pushes go past the requested capacity of 2, so the terminator has to survive growth as
  // well.
  auto a = sp::CStringArray::with_capacity(2);
  EXPECT_EQ(a.as_ptr()[0], nullptr);
  for (const char* s : {"A=1", "B=2", "C=3"}) a.push(tarn::std::ffi::CString::new_(Str(s, strlen(s))).unwrap());
  EXPECT_EQ(envp_of(a), (std::vector<std::string>{"A=1", "B=2", "C=3"}));
  // The pointers must lead to the buffers of the strings the array owns, even after the storage
  // has grown.
  for (usize i = 0; i < a.len(); ++i) EXPECT_EQ(a.as_ptr()[i], a.items()[i].as_ptr());
}

// saw_path records that PATH itself was set or removed, while have_changed_path is also true after
// a clear, which drops PATH without naming it. The name is matched exactly, so "Path" and "PATH2"
// do not count.
TEST(CommandEnv, PathChangesAreNoticed) {
  struct Case {
    const char* what;
    void (*apply)(tarn::std::sys_common::process::CommandEnv&);
    bool saw_path, changed_path;
  } cases[] = {
      {"nothing", [](auto&) {}, false, false},
      {"set PATH", [](auto& e) { e.set(os("PATH"), os("/x")); }, true, true},
      {"remove PATH", [](auto& e) { e.remove(os("PATH")); }, true, true},
      {"set then remove PATH",
       [](auto& e) {
         e.set(os("PATH"), os("/x"));
         e.remove(os("PATH"));
       },
       true, true},
      {"set Path", [](auto& e) { e.set(os("Path"), os("/x")); }, false, false},
      {"set PATH2", [](auto& e) { e.set(os("PATH2"), os("/x")); }, false, false},
      {"clear", [](auto& e) { e.clear(); }, false, true},
  };
  for (const Case& k : cases) {
    tarn::std::sys_common::process::CommandEnv e;
    k.apply(e);
    EXPECT_EQ(e.saw_path(), k.saw_path) << k.what;
    EXPECT_EQ(e.have_changed_path(), k.changed_path) << k.what;
  }
}

// Keys sort by byte value, so "B" (0x42) comes before "a" (0x61) and "b" (0x62). Setting "b" twice
// keeps one entry with the later value, hence three entries from four calls.
TEST(CommandEnv, ChangesIterateInKeyOrder) {
  tarn::std::sys_common::process::CommandEnv e;
  e.set(os("b"), os("2"));
  e.remove(os("a"));
  e.set(os("B"), os("1"));
  e.set(os("b"), os("3"));
  auto it = e.iter();
  EXPECT_EQ(it.len(), 3u);
  std::vector<std::string> seen;
  for (auto item : e.iter())
    seen.push_back(text(item.key) + "=" + (item.value.is_some() ? text(*item.value) : "<removed>"));
  EXPECT_EQ(seen, (std::vector<std::string>{"B=1", "a=<removed>", "b=3"}));
  EXPECT_EQ(dbg(e), R"(CommandEnv { clear: false, saw_path: false, vars: {"B": Some("1"), "a": None, "b": Some("3")} })");
  EXPECT_EQ(dbg(e.iter()), R"(CommandEnvs { iter: [("B", Some("1")), ("a", None), ("b", Some("3"))] })");
  // After a clear a removal has nothing to undo: the key just goes.
  e.clear();
  e.set(os("k"), os("v"));
  e.remove(os("k"));
  e.remove(os("other"));
  EXPECT_EQ(e.iter().len(), 0u);
  EXPECT_EQ(dbg(e), R"(CommandEnv { clear: true, saw_path: false, vars: {} })");
}

// Builds the expected capture independently: copies the current environment, applies the changes
// in order, with a null value meaning removal, and returns sorted NAME=value strings.
std::vector<std::string> parent_env_with(std::vector<std::pair<std::string, const char*>> changes) {
  std::vector<std::pair<std::string, std::string>> m;
  for (char** p = environ; *p; ++p) {
    std::string s = *p;
    // The search starts at index 1 so that a leading '=' stays part of the name: "=a=b" splits
    // into "=a" and "b". Entries with no later '=' are skipped.
    size_t eq = s.find('=', 1);
    if (eq == std::string::npos) continue;
    m.push_back({s.substr(0, eq), s.substr(eq + 1)});
  }
  for (auto& change : changes) {
    const std::string& key = change.first;
    std::erase_if(m, [&](auto& kv) { return kv.first == key; });
    if (change.second) m.push_back({key, change.second});
  }
  // Sorting happens on the pairs, before joining, because joined strings order differently: key
  // "A" precedes "A1", yet "A1=x" sorts before "A=x", as '1' is less than '='.
  std::sort(m.begin(), m.end());
  std::vector<std::string> out;
  for (auto& [k, v] : m) out.push_back(k + "=" + v);
  return out;
}

TEST(CommandEnv, CaptureAppliesTheChangesToTheParentsEnvironment) {
  {
    sp::Command c(os("x"));
    // With no changes recorded there is nothing to capture, and none is returned instead of a copy
    // of the parent's environment.
    EXPECT_TRUE(c.capture_env().is_none());
  }
  ::setenv("TARN_CAPTURE_KEEP", "1", 1);
  ::setenv("TARN_CAPTURE_DROP", "1", 1);
  sp::Command c(os("x"));
  // The value contains '=' itself, so only the first one may separate name from value.
  c.env_mut().set(os("TARN_CAPTURE_NEW"), os("a=b"));
  c.env_mut().remove(os("TARN_CAPTURE_DROP"));
  c.env_mut().remove(os("TARN_CAPTURE_NEVER_SET"));
  auto envp = c.capture_env();
  ASSERT_TRUE(envp.is_some());
  EXPECT_EQ(envp_of(*envp), parent_env_with({{"TARN_CAPTURE_NEW", "a=b"},
                                             {"TARN_CAPTURE_DROP", nullptr},
                                             {"TARN_CAPTURE_NEVER_SET", nullptr}}));
  sp::Command d(os("x"));
  d.env_mut().set(os("BEFORE"), os("gone"));
  // The clear discards both the parent's variables and the earlier BEFORE, so only the two set
  // afterwards remain, in key order.
  d.env_mut().clear();
  d.env_mut().set(os("Z"), os("26"));
  d.env_mut().set(os("A"), os(""));
  auto only = d.capture_env();
  ASSERT_TRUE(only.is_some());
  EXPECT_EQ(envp_of(*only), (std::vector<std::string>{"A=", "Z=26"}));
  ::unsetenv("TARN_CAPTURE_KEEP");
  ::unsetenv("TARN_CAPTURE_DROP");
}

// Names what a descriptor refers to, so two descriptors can be compared. Failure gives "?", and
// readlink adds no terminator, so the returned length is used.
std::string target_of(int fd) {
  char link[64], buf[256] = {0};
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  ssize_t n = readlink(link, buf, sizeof buf - 1);
  return n < 0 ? "?" : std::string(buf, static_cast<size_t>(n));
}
bool cloexec(int fd) { return (::fcntl(fd, F_GETFD) & FD_CLOEXEC) != 0; }

TEST(Stdio, ToChildStdio) {
  int fds[2];
  ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
  ::close(fds[1]);
  // F_DUPFD_CLOEXEC picks the lowest free number from 7 up, which keeps the descriptor clear of
  // the standard streams 0..2.
  int high = ::fcntl(fds[0], F_DUPFD_CLOEXEC, 7);
  ASSERT_GE(high, 7);
  ::close(fds[0]);
  // The readable field is from the child's side: true means the child reads from the stream. The
  // parent_end field says whether a descriptor for the parent is expected back.
  struct Case {
    const char* what;
    sp::Stdio stdio;
    bool readable;
    sp::ChildStdio::Tag tag;
    bool parent_end;
  };
  Case cases[] = {
      {"inherit", sp::Stdio::inherit(), true, sp::ChildStdio::Tag::Inherit, false},
      {"null for reading", sp::Stdio::null(), true, sp::ChildStdio::Tag::Owned, false},
      {"null for writing", sp::Stdio::null(), false, sp::ChildStdio::Tag::Owned, false},
      {"pipe, child reads", sp::Stdio::make_pipe(), true, sp::ChildStdio::Tag::Owned, true},
      {"pipe, child writes", sp::Stdio::make_pipe(), false, sp::ChildStdio::Tag::Owned, true},
      {"descriptor 1", sp::Stdio::fd(FileDesc(1)), false, sp::ChildStdio::Tag::Owned, false},
      {"descriptor 7 or above", sp::Stdio::fd(FileDesc(high)), false, sp::ChildStdio::Tag::Explicit, false},
  };
  for (Case& k : cases) {
    // The result owns the descriptors made for this row, so every check on them must happen before
    // the iteration ends.
    auto r = k.stdio.to_child_stdio(k.readable);
    ASSERT_TRUE(r.is_ok()) << k.what;
    auto& s = r.value();
    EXPECT_EQ(s.child.tag(), k.tag) << k.what;
    EXPECT_EQ(s.ours.is_some(), k.parent_end) << k.what;
    if (k.tag == sp::ChildStdio::Tag::Inherit) {
      EXPECT_TRUE(s.child.fd().is_none());
      continue;
    }
    int fd = *s.child.fd();
    EXPECT_TRUE(cloexec(fd)) << k.what;
    if (k.stdio.tag() == sp::Stdio::Tag::Null) {
      EXPECT_EQ(target_of(fd), "/dev/null");
      EXPECT_EQ(::fcntl(fd, F_GETFL) & O_ACCMODE, k.readable ? O_RDONLY : O_WRONLY) << k.what;
    }
    if (k.stdio.tag() == sp::Stdio::Tag::MakePipe) {
      EXPECT_EQ(::fcntl(fd, F_GETFL) & O_ACCMODE, k.readable ? O_RDONLY : O_WRONLY) << k.what;
      EXPECT_TRUE(cloexec(s.ours->fd().raw()));
      // Both ends of one pipe resolve to the same /proc link text, which shows that they belong
      // together.
      EXPECT_EQ(target_of(fd), target_of(s.ours->fd().raw()));
    }
    if (k.stdio.tag() == sp::Stdio::Tag::Fd) {
      // Descriptor 1 lies within 0..2 and must come back as an owned copy of the same file; the
      // high one is passed on under its own number.
      if (k.tag == sp::ChildStdio::Tag::Owned) {
        EXPECT_GT(fd, 2) << "a copy outside 0..2";
        EXPECT_EQ(target_of(fd), target_of(1));
      } else {
        EXPECT_EQ(fd, high);
      }
    }
  }
  // The descriptor-1 case owns fd 1 by construction above; give it up
  // without closing the test's stdout.
  (void)const_cast<FileDesc&>(cases[5].stdio.file_desc()).into_raw();
  EXPECT_EQ(dbg(sp::Stdio::make_pipe()), "MakePipe");
  EXPECT_EQ(dbg(pub::Stdio::null()), "Stdio { .. }");
  EXPECT_EQ(dbg(sp::ChildStdio::explicit_(7)), "Explicit(7)");
  EXPECT_EQ(dbg(sp::ChildStdio::inherit()), "Inherit");
}

TEST(Stdio, SetupIoDefaults) {
  struct Case {
    const char* what;
    bool output_style;  // default MakePipe, no stdin
    bool explicit_stdin;
    bool in_pipe, out_pipe, err_pipe;
    bool in_is_null;
  } cases[] = {
      {"spawn", false, false, false, false, false, false},
      {"output", true, false, false, true, true, true},
      {"output with stdin piped", true, true, true, true, true, false},
  };
  for (const Case& k : cases) {
    sp::Command c(os("x"));
    if (k.explicit_stdin) c.stdin(sp::Stdio::make_pipe());
    // The first argument is the default for streams that were not configured. The second says
    // whether stdin may use it; when false, an unset stdin becomes /dev/null, while an explicit
    // stdin pipe still wins.
    auto r = c.setup_io(k.output_style ? sp::Stdio::make_pipe() : sp::Stdio::inherit(), !k.output_style);
    ASSERT_TRUE(r.is_ok());
    auto& s = r.value();
    EXPECT_EQ(s.ours.stdin.is_some(), k.in_pipe) << k.what;
    EXPECT_EQ(s.ours.stdout.is_some(), k.out_pipe) << k.what;
    EXPECT_EQ(s.ours.stderr.is_some(), k.err_pipe) << k.what;
    if (k.in_is_null) {
      EXPECT_EQ(target_of(*s.theirs.stdin.fd()), "/dev/null") << k.what;
      EXPECT_EQ(::fcntl(*s.theirs.stdin.fd(), F_GETFL) & O_ACCMODE, O_RDONLY);
    }
    if (!k.output_style) {
      EXPECT_TRUE(s.theirs.stdout.fd().is_none());
    }
  }
}

TEST(Stdio, SetupIoReturnsTheOsErrorAndClosesWhatItMade) {
  // A descriptor limit at the current count: the first open already fails.
  rlimit old;
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &old), 0);
  // open returns the lowest free number, so the probe shows where the next descriptors will start.
  int probe = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(probe, 0);
  ::close(probe);
  sp::Command c(os("x"));
  c.stdin(sp::Stdio::make_pipe());
  rlimit tight = old;
  // The limit is one above the highest number allowed. With a probe of 5 it is 7, leaving 5 and 6
  // for one pipe, so the next pipe fails with EMFILE.
  tight.rlim_cur = static_cast<rlim_t>(probe + 2);  // room for one pipe, not two
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &tight), 0);
  auto r = c.setup_io(sp::Stdio::make_pipe(), true);
  ::setrlimit(RLIMIT_NOFILE, &old);
  // The old limit is back before any assertion, since a failing ASSERT returns at once and would
  // leave later tests with the tight one.
  ASSERT_TRUE(r.is_err());
  EXPECT_EQ(*r.error().raw_os_error(), EMFILE);
  // Getting the probe's number again means that it was released on the error path.
  int after = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  EXPECT_EQ(after, probe) << "the first pipe was closed again";
  ::close(after);
}

}  // namespace
