// Real children: exit codes and signals, a missing program or directory on
// both spawn paths, pre_exec failures, waiting and killing, collecting large
// output from both streams, stdin wiring and the child's environment.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/panic.hpp"
#include "support/prelude.hpp"
#include "support/show.hpp"

namespace io = tarn::std::io;
namespace sp = tarn::std::sys::unix_::process;
using tarn::std::process::Command;
using tarn::std::process::ExitCode;
using tarn::std::process::ExitStatus;
using tarn::std::process::Output;
using tarn::std::process::Stdio;
using tarn::Unit;

namespace {

const std::string PROGRAMS = TARN_PROGRAMS_DIR;

// The length comes from the vector, so zero bytes in a child's output survive the conversion
// instead of cutting the text short.
std::string str(const Vec<u8>& v) { return std::string(reinterpret_cast<const char*>(v.as_ptr()), v.len()); }

// No child of this process is left to reap.
bool no_children_left() { return ::waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD; }

// The shell is named with a slash, so a cleared or changed PATH does not affect finding it. An
// argument added later lands after the script, which makes the first one the script's $0.
Command sh(const char* script) { return Command("/bin/sh", {"-c", script}); }

// Feeds hand-made wait statuses through the decoder, so no child is needed. The exit code sits in
// bits 8 to 15 and the signal in the low seven bits: 3 << 8 is 768 and decodes to code 3, while
// SIGABRT | 0x80 gives signal 6 with the core flag set. Code and signal exclude each other in
// every row. 0x137f has 0x7f in its low bits, so it counts as signal 127, not as an exit.
TEST(ExitStatus, Decoding) {
  struct Case {
    i32 raw;
    bool success;
    Option<i32> code, signal;
    bool core;
    const char* display;
  } cases[] = {
      {0, true, Some(0), None, false, "exit code: 0"},
      {3 << 8, false, Some(3), None, false, "exit code: 3"},
      {255 << 8, false, Some(255), None, false, "exit code: 255"},
      {SIGKILL, false, None, Some(9), false, "signal: 9"},
      {SIGABRT | 0x80, false, None, Some(SIGABRT), true, "signal: 6"},
      {0x137f, false, None, Some(0x7f), false, "signal: 127"},  // stopped: not an exit
  };
  for (const Case& k : cases) {
    ExitStatus s = ExitStatus::from_raw(k.raw);
    EXPECT_EQ(s.success(), k.success) << k.raw;
    EXPECT_EQ(s.code(), k.code) << k.raw;
    EXPECT_EQ(s.signal(), k.signal) << k.raw;
    EXPECT_EQ(s.core_dumped(), k.core) << k.raw;
    EXPECT_EQ(disp(s), k.display);
    EXPECT_EQ(s.into_raw(), k.raw);
  }
  // Debug prints the raw wait status, not the decoded code: 256 is 1 << 8, which is exit code 1.
  // ExitCode holds the plain code, so FAILURE shows 1.
  EXPECT_EQ(dbg(ExitStatus::from_raw(256)), "ExitStatus(ExitStatus(256))");
  EXPECT_EQ(dbg(ExitCode::FAILURE), "ExitCode(ExitCode(1))");
  EXPECT_EQ(ExitCode::SUCCESS.as_i32(), 0);
}

TEST(Spawn, ExitCodesAndSignals) {
  struct Case {
    const char* script;
    Option<i32> code, signal;
    const char* display;
  } cases[] = {
      {"exit 0", Some(0), None, "exit code: 0"},
      {"exit 3", Some(3), None, "exit code: 3"},
      {"exit 255", Some(255), None, "exit code: 255"},
      {"kill -9 $$", None, Some(9), "signal: 9"},
  };
  // status() waits for the child, so each round leaves nothing to reap and the check after the
  // loop covers all the rows. The last script makes the shell kill itself, which gives a signal
  // and no code.
  for (const Case& k : cases) {
    ExitStatus s = sh(k.script).status().unwrap();
    EXPECT_EQ(s.code(), k.code) << k.script;
    EXPECT_EQ(s.signal(), k.signal) << k.script;
    EXPECT_EQ(s.success(), k.code == Some(0)) << k.script;
    EXPECT_EQ(disp(s), k.display);
  }
  EXPECT_TRUE(no_children_left());
}

// Each way of starting a command, with which path it takes.
struct Route {
  const char* what;
  // True where the posix_spawn path is expected, false for fork and exec. This holds for a program
  // named without a slash: with a slash, clearing the environment no longer rules out the fast
  // path, so tests that run /bin/true cannot rely on this field.
  bool fast;
  // Applied after the test has built its command. A test that needs its own directory must set it
  // after this call, because two of the routes set "/" themselves.
  void (*prepare)(Command&);
};
const Route ROUTES[] = {
    {"plain", true, [](Command&) {}},
    {"env_clear", false, [](Command& c) { c.env_clear(); }},
    {"PATH set", false, [](Command& c) { c.env("PATH", "/usr/bin:/bin"); }},
    {"uid", false, [](Command& c) { c.uid(::getuid()); }},
    {"gid", false, [](Command& c) { c.gid(::getgid()); }},
    {"pre_exec", false, [](Command& c) { c.pre_exec([] { return io::Result<Unit>(Ok()); }); }},
    {"directory", true, [](Command& c) { c.current_dir("/"); }},
    {"directory, env_clear", false,
     [](Command& c) {
       c.current_dir("/");
       c.env_clear();
     }},
};

TEST(Spawn, ThePathTaken) {
  for (const Route& r : ROUTES) {
    // The name has no slash on purpose: it has to be searched for, and a changed PATH must then be
    // the child's. That is why env_clear and a set PATH leave the fast path here, while a plain
    // change of directory does not.
    Command c("tarn-no-such-program");
    r.prepare(c);
    EXPECT_EQ(sp::process_inner::posix_spawn_allowed(tarn::std::sys_common::Inner::as_inner(c)), r.fast) << r.what;
  }
  // With a slash the child's PATH does not matter.
  Command c("/bin/true");
  c.env_clear();
  EXPECT_TRUE(sp::process_inner::posix_spawn_allowed(tarn::std::sys_common::Inner::as_inner(c)));
}

// Both paths must report a failed exec from spawn() itself, not as a child that exits with some
// code. The check for leftover children runs inside the loop, so a route that forgets to reap its
// failed child is named.
TEST(Spawn, MissingProgramIsNotFoundOnBothPaths) {
  for (const Route& r : ROUTES) {
    Command c("tarn-no-such-program");
    r.prepare(c);
    auto s = c.spawn();
    ASSERT_TRUE(s.is_err()) << r.what;
    EXPECT_EQ(s.error().kind(), io::ErrorKind::NotFound) << r.what;
    EXPECT_EQ(*s.error().raw_os_error(), ENOENT) << r.what;
    EXPECT_TRUE(no_children_left()) << r.what;
  }
}

TEST(Spawn, MissingDirectoryIsNotFoundOnBothPaths) {
  for (const Route& r : ROUTES) {
    Command c("/bin/true");
    r.prepare(c);
    // Set after prepare, so it replaces the "/" of the directory routes. The program itself
    // exists, which leaves the directory as the only possible source of NotFound.
    c.current_dir("/tarn/no/such/directory");
    auto s = c.status();
    ASSERT_TRUE(s.is_err()) << r.what;
    EXPECT_EQ(s.error().kind(), io::ErrorKind::NotFound) << r.what;
  }
  EXPECT_TRUE(no_children_left());
}

TEST(Spawn, EveryRouteRunsTheProgramInItsDirectory) {
  for (const Route& r : ROUTES) {
    // With sh -c, the first argument after the script becomes $0, so "one" in the output shows
    // that arguments arrive. pwd and echo are built into the shell, so the routes that clear the
    // environment need no PATH here.
    Command c = sh("pwd; echo \"$0\"");
    c.arg("one");
    r.prepare(c);
    c.current_dir("/tmp");
    Output o = c.output().unwrap();
    EXPECT_TRUE(o.status.success()) << r.what << dbg(o);
    EXPECT_EQ(str(o.stdout), "/tmp\none\n") << r.what;
  }
}

TEST(Spawn, NulByteRefusesToSpawn) {
  const char raw[] = "a\0b";
  // The length of 3 is passed explicitly so that the NUL stays inside the string; measured as a C
  // string it would end after "a".
  tarn::std::ffi::OsStr nul = tarn::std::ffi::OsStr::from_bytes(Bytes(reinterpret_cast<const u8*>(raw), 3));
  // One command for each place a NUL can hide: program, argument, environment value and directory.
  Command cases[] = {Command(nul), Command("/bin/true"), Command("/bin/true"), Command("/bin/true")};
  cases[1].arg(nul);
  cases[2].env("K", nul);
  cases[3].current_dir(nul);
  for (Command& c : cases) {
    auto s = c.spawn();
    ASSERT_TRUE(s.is_err());
    EXPECT_EQ(s.error().kind(), io::ErrorKind::InvalidInput);
    EXPECT_EQ(disp(s.error()), "nul byte found in provided data");
    // exec() would replace the test program if it went ahead, so it must notice the NUL first and
    // return. Calling it on the command that spawn() just refused also shows that the refusal
    // sticks.
    auto e = c.exec();
    EXPECT_EQ(disp(e), "nul byte found in provided data");
  }
  EXPECT_TRUE(no_children_left());
}

// Every text form a command takes: literals keep an interior NUL (and so
// refuse to spawn); pointers and writable buffers end at their first NUL.
TEST(Spawn, TextFormsAndInteriorNuls) {
  // The rest of the array is zero, so the C string ends at index 4 and the 'z' at index 10 lies
  // behind further NULs. If the whole array were taken as text, the command would contain a NUL
  // and be refused.
  char buf[16] = "echo";
  buf[10] = 'z';  // after the C string: not part of it
  const char* ptr = "echo";
  std::string text = "echo";
  struct Case {
    const char* what;
    // The setters hand back a reference to the temporary command, so std::move is needed to carry
    // it out of the lambda before the temporary dies. The lambdas that capture by reference rely
    // on ptr, buf and text outliving the loop below.
    std::function<Command()> make;
    const char* debug;  // nullptr: the spawn is refused
  } cases[] = {
      {"literal program", [] { return Command("a\0b"); }, nullptr},
      {"literal argument", [] { return std::move(Command("echo").arg("a\0b")); }, nullptr},
      {"literal argument 0", [] { return std::move(Command("echo").arg0("a\0b")); }, nullptr},
      {"literal value", [] { return std::move(Command("echo").env("K", "a\0b")); }, nullptr},
      {"literal key", [] { return std::move(Command("echo").env("K\0L", "v")); }, nullptr},
      {"literal directory", [] { return std::move(Command("echo").current_dir("/\0tmp")); }, nullptr},
      {"braced arguments", [] { return Command("echo", {"a", "b"}); }, "\"echo\" \"a\" \"b\""},
      {"pointer", [&] { return std::move(Command(ptr).arg(ptr)); }, "\"echo\" \"echo\""},
      {"buffer", [&] { return std::move(Command(buf).arg(buf)); }, "\"echo\" \"echo\""},
      {"std::string", [&] { return std::move(Command(text).arg(std::string_view(text))); }, "\"echo\" \"echo\""},
  };
  for (const Case& c : cases) {
    Command cmd = c.make();
    if (c.debug) {
      EXPECT_EQ(dbg(cmd), c.debug) << c.what;
      Output o = cmd.output().unwrap();
      EXPECT_TRUE(o.status.success()) << c.what << dbg(o);
    } else {
      auto s = cmd.spawn();
      ASSERT_TRUE(s.is_err()) << c.what;
      EXPECT_EQ(disp(s.error()), "nul byte found in provided data") << c.what;
    }
  }
  EXPECT_TRUE(no_children_left());
}

// A hook's OS error reaches the parent with its code unchanged: EACCES comes back as
// PermissionDenied. An error without an OS code cannot be sent as a number, so it arrives as
// EINVAL.
TEST(Spawn, FailingPreExecReturnsItsErrorAndReapsTheChild) {
  struct Case {
    const char* what;
    io::Result<Unit> (*hook)();
    io::ErrorKind kind;
    i32 code;
  } cases[] = {
      {"os error", [] { return io::Result<Unit>(Err(io::Error::from_raw_os_error(EACCES))); },
       io::ErrorKind::PermissionDenied, EACCES},
      {"no os code", [] { return io::Result<Unit>(Err(io::Error(io::ErrorKind::Other))); },
       io::ErrorKind::InvalidInput, EINVAL},
  };
  for (const Case& k : cases) {
    int ran = 0;
    Command c("/bin/true");
    // This hook succeeds, so the failing one added next is reached. It counts through a reference,
    // yet the parent's counter stays 0 because the forked child increments its own copy of the
    // memory.
    c.pre_exec([&ran] {
      ++ran;  // in the child's copy
      return io::Result<Unit>(Ok());
    });
    c.pre_exec(k.hook);
    auto s = c.spawn();
    ASSERT_TRUE(s.is_err()) << k.what;
    EXPECT_EQ(s.error().kind(), k.kind) << k.what;
    EXPECT_EQ(*s.error().raw_os_error(), k.code) << k.what;
    EXPECT_EQ(ran, 0) << "the hooks run in the child only";
    EXPECT_TRUE(no_children_left()) << k.what;
  }
}

TEST(Spawn, PanicInPreExecEndsTheChildAsAFailedSpawn) {
  // Installed before the spawn so that the forked child inherits it and its panic prints nothing.
  // The hook is global to the process, so it has to be taken out again before the checks, which
  // may leave the test early.
  tarn::std::panicking::set_hook(tarn::std::panicking::Hook([](const tarn::std::panicking::PanicInfo&) {}));
  auto s = Command("/bin/true").pre_exec([]() -> io::Result<Unit> { tarn::panic("in the child"); }).spawn();
  (void)tarn::std::panicking::take_hook();
  ASSERT_TRUE(s.is_err());
  // A panic carries no OS code, so it is reported like a hook error without one, as EINVAL.
  EXPECT_EQ(*s.error().raw_os_error(), EINVAL);
  EXPECT_TRUE(no_children_left());
}

TEST(Spawn, PreExecRunsInTheChildInOrder) {
  // cat reads /dev/null and ends at once without adding anything, so the output holds just what
  // the hooks wrote.
  Command c = sh("cat");
  c.stdin(Stdio::null());
  c.pre_exec([] {
    // Descriptor 1 is already the output pipe when the hooks run, otherwise these bytes would land
    // in the test's own output. A raw write goes straight to the pipe, with no buffer that exec
    // would discard.
    ssize_t n = ::write(1, "first ", 6);
    return n == 6 ? io::Result<Unit>(Ok()) : io::Result<Unit>(Err(io::Error::last_os_error()));
  });
  c.pre_exec([] {
    ssize_t n = ::write(1, "second\n", 7);
    return n == 7 ? io::Result<Unit>(Ok()) : io::Result<Unit>(Err(io::Error::last_os_error()));
  });
  Output o = c.output().unwrap();
  EXPECT_EQ(str(o.stdout), "first second\n");
}

// Whether every writer of the pipe behind `fd` has gone.
bool hung_up(int fd) {
  // POLLHUP is reported whether or not it is asked for, and it can come together with POLLIN while
  // unread data remains. The zero timeout makes this a snapshot: the caller must have waited for
  // the writer first.
  pollfd p{fd, POLLIN, 0};
  return ::poll(&p, 1, 0) == 1 && (p.revents & POLLHUP) != 0;
}

// Reads until end of file instead of asking for the size, because files under /proc report a size
// of zero. A file that cannot be opened gives an empty string, so a process that has just gone
// simply matches no name.
std::string read_text(const std::string& path) {
  std::string text;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return text;
  char buf[256];
  for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) text.append(buf, static_cast<size_t>(n));
  ::close(fd);
  return text;
}

// Waits until `pid` or one of its children runs `name`.
bool wait_until_running(pid_t pid, const std::string& name) {
  // The comm file ends with a newline, so the name is compared with one added. The kernel keeps at
  // most 15 characters there, so a longer name would not match.
  auto runs = [&](const std::string& p) { return read_text("/proc/" + p + "/comm") == name + "\n"; };
  // Sleeps a millisecond between rounds, so it gives up after ten seconds or a little more and
  // returns false instead of hanging the test.
  for (int i = 0; i < 10000; ++i) {
    std::string p = std::to_string(pid);
    if (runs(p)) return true;
    // The children file lists process ids separated by spaces, which is why it is read word by
    // word. This finds a program that the shell started as a child as well as one it turned into.
    std::istringstream kids(read_text("/proc/" + p + "/task/" + p + "/children"));
    for (std::string k; kids >> k;)
      if (runs(k)) return true;
    ::usleep(1000);
  }
  return false;
}

TEST(Child, KillBeforeAndAfterWait) {
  // The shell becomes the sleep, so killing the child leaves nothing behind
  // that still holds its output.
  auto child = sh("exec sleep 30").stdout(Stdio::piped()).spawn().unwrap();
  // Without this wait the kill could hit the shell before it has become sleep.
  ASSERT_TRUE(wait_until_running(static_cast<pid_t>(child.id()), "sleep"));
  EXPECT_TRUE(child.kill().is_ok());
  ExitStatus s = child.wait().unwrap();
  EXPECT_EQ(s.signal(), Option<i32>(Some(SIGKILL)));
  EXPECT_TRUE(hung_up(child.stdout->as_raw_fd())) << "a process outlived the child";
  // Once the child is reaped its pid may belong to another process, so kill must refuse by itself
  // and send no signal.
  auto again = child.kill();
  ASSERT_TRUE(again.is_err());
  EXPECT_EQ(again.error().kind(), io::ErrorKind::InvalidInput);
  EXPECT_EQ(disp(again.error()), "invalid argument: can't kill an exited process");

  // Exited but not reaped: the pid is still ours, so kill is harmless.
  auto done = Command("/bin/true").spawn().unwrap();
  siginfo_t info{};
  // WNOWAIT waits for the exit but leaves the child unreaped, so the kill below meets a process
  // that has certainly ended. The code 0 read afterwards shows that the late signal did not change
  // its status.
  ASSERT_EQ(::waitid(P_PID, done.id(), &info, WEXITED | WNOWAIT), 0);
  EXPECT_TRUE(done.kill().is_ok());
  EXPECT_EQ(done.wait().unwrap().code(), Option<i32>(Some(0)));
  EXPECT_TRUE(no_children_left());
}

TEST(Child, TryWaitAndRepeatedWaits) {
  auto child = Command("/bin/cat").stdin(Stdio::piped()).spawn().unwrap();
  // The pipe to cat is still open, so cat cannot have ended and None is certain, whatever the
  // timing.
  auto first = child.try_wait();
  ASSERT_TRUE(first.is_ok());
  EXPECT_TRUE(first.value().is_none()) << "cat waits for its input";
  // wait closes stdin, so cat ends.
  ExitStatus s = child.wait().unwrap();
  EXPECT_EQ(s.code(), Option<i32>(Some(0)));
  EXPECT_TRUE(child.stdin.is_none());
  ASSERT_TRUE(no_children_left());
  // A second waitpid would now fail with ECHILD: these must not call it.
  EXPECT_EQ(child.wait().unwrap(), s);
  EXPECT_EQ(*child.try_wait().unwrap(), s);

  auto quick = sh("exit 7").spawn().unwrap();
  siginfo_t info{};
  // Waits for the exit without reaping, so the single try_wait below must find a status and needs
  // no polling loop. try_wait then does the reaping, and the later wait has to return the status
  // it remembered.
  ASSERT_EQ(::waitid(P_PID, quick.id(), &info, WEXITED | WNOWAIT), 0);
  Option<ExitStatus> polled = quick.try_wait().unwrap();
  ASSERT_TRUE(polled.is_some());
  EXPECT_EQ(polled->code(), Option<i32>(Some(7)));
  ASSERT_TRUE(no_children_left());
  EXPECT_EQ(quick.wait().unwrap(), *polled);
}

TEST(Process, OwnAndParentIds) {
  EXPECT_EQ(tarn::std::process::id(), static_cast<u32>(::getpid()));
  EXPECT_EQ(tarn::std::process::parent_id(), static_cast<u32>(::getppid()));
  // The child's parent is this process.
  Output o = Command("/bin/sh", {"-c", "echo $PPID"}).output().unwrap();
  EXPECT_EQ(str(o.stdout), std::to_string(tarn::std::process::id()) + "\n");
}

TEST(Child, DebugForms) {
  auto child = Command("/bin/cat").stdin(Stdio::piped()).stdout(Stdio::piped()).spawn().unwrap();
  // stderr was not configured, so it is inherited and the child has no handle for it: None.
  EXPECT_EQ(dbg(child), "Child { stdin: Some(ChildStdin { .. }), stdout: Some(ChildStdout { .. }), stderr: None }");
  child.wait().unwrap();
  // Bytes that form valid UTF-8 print as a quoted string, others as a list of numbers. 0xff cannot
  // occur in UTF-8, so the second vector prints as [255, 0].
  Output o{ExitStatus::from_raw(3 << 8), Vec<u8>::from_slice(Bytes(reinterpret_cast<const u8*>("hi\n"), 3)),
           Vec<u8>{0xff, 0x00}};
  EXPECT_EQ(dbg(o), R"(Output { status: ExitStatus(ExitStatus(768)), stdout: "hi\n", stderr: [255, 0] })");
}

// Each stream carries 64 * 65536 = 4194304 bytes, far more than a pipe holds by default. output()
// must therefore drain both pipes together: a parent reading one to its end could wait forever on
// a child blocked writing to the other.
TEST(Output, LargeOutputOnBothStreamsIsCollected) {
  const long chunks = 64, size = 65536;  // 4 MiB on each stream
  Output o = Command(PROGRAMS + "/spew", {std::to_string(chunks), std::to_string(size)}).output().unwrap();
  ASSERT_TRUE(o.status.success()) << disp(o.status);
  ASSERT_EQ(o.stdout.len(), usize(chunks * size));
  ASSERT_EQ(o.stderr.len(), usize(chunks * size));
  // Each chunk is one letter repeated, and the letter moves on with the chunk number: chunk 27 is
  // 'b' on stdout and 'B' on stderr. Checking the first and last byte of each chunk catches lost,
  // shifted or swapped data without comparing every byte.
  for (long i = 0; i < chunks; ++i) {
    ASSERT_EQ(o.stdout[usize(i * size)], u8('a' + i % 26));
    ASSERT_EQ(o.stdout[usize(i * size + size - 1)], u8('a' + i % 26));
    ASSERT_EQ(o.stderr[usize(i * size)], u8('A' + i % 26));
    ASSERT_EQ(o.stderr[usize(i * size + size - 1)], u8('A' + i % 26));
  }
  // One stream only, the other inherited (sent to /dev/null here).
  Output one = Command(PROGRAMS + "/spew", {"8", "65536"}).stderr(Stdio::null()).output().unwrap();
  EXPECT_TRUE(one.status.success());
  EXPECT_EQ(one.stdout.len(), usize(8 * 65536));
  EXPECT_EQ(one.stderr.len(), 0u);
}

TEST(Output, StdinIsDevNullUnlessConfigured) {
  // cat would hang here if it inherited a terminal or an open pipe; on /dev/null it meets end of
  // file and prints nothing after the link's name.
  Output o = sh("readlink /proc/self/fd/0; cat").output().unwrap();
  EXPECT_EQ(str(o.stdout), "/dev/null\n");
  auto piped = sh("readlink /proc/self/fd/0").stdin(Stdio::piped()).output().unwrap();
  EXPECT_EQ(str(piped.stdout).rfind("pipe:", 0), 0u) << str(piped.stdout);
  // status() and spawn() inherit the parent's stdin.
  int saved = ::dup(0);
  int devzero = ::open("/dev/zero", O_RDONLY);
  // Puts a recognisable file on the test's own descriptor 0 just for the spawn. The child gets its
  // copy when it starts, so descriptor 0 can be restored before the child is waited for.
  ASSERT_EQ(::dup2(devzero, 0), 0);
  auto child = sh("test \"$(readlink /proc/self/fd/0)\" = /dev/zero").spawn().unwrap();
  ::dup2(saved, 0);
  ::close(saved);
  ::close(devzero);
  EXPECT_TRUE(child.wait().unwrap().success());
}

TEST(Child, PipedStdinEchoedBackWhileWriting) {
  const usize total = 4 << 20;
  std::string data(total, '\0');
  // The letters follow a pattern of 26 steps (index 0 is 'a', 1 is 'h', 4 is 'c'), so lost or
  // reordered bytes are likely to show up in the comparison.
  for (usize i = 0; i < total; ++i) data[i] = static_cast<char>('a' + (i * 7) % 26);
  auto child = Command("/bin/cat").stdin(Stdio::piped()).stdout(Stdio::piped()).spawn().unwrap();
  auto in = child.stdin.take().unwrap();
  // Writing needs its own thread: cat stops reading once its output pipe is full, so a parent that
  // wrote all 4 MiB before reading would block along with it.
  std::thread writer([&in, &data] {
    in.write_all(Bytes(reinterpret_cast<const u8*>(data.data()), data.size())).unwrap();
    // Moving the handle into a local closes the pipe when the lambda ends. cat then sees end of
    // file and exits, which is what lets read_to_end return.
    auto closing = static_cast<tarn::std::process::ChildStdin&&>(in);
  });
  Vec<u8> got;
  child.stdout->read_to_end(got).unwrap();
  writer.join();
  EXPECT_TRUE(child.wait().unwrap().success());
  ASSERT_EQ(got.len(), total);
  EXPECT_TRUE(str(got) == data);
}

TEST(Child, FileAsStdioAndPathAsDirectory) {
  std::string path = std::string(testing::TempDir()) + "tarn_stdio_file_" + std::to_string(::getpid());
  tarn::std::fs::File f = tarn::std::fs::File::create(tarn::std::path::Path::from_bytes(
                                                          Bytes(reinterpret_cast<const u8*>(path.data()), path.size())))
                              .unwrap();
  tarn::std::path::PathBuf dir = tarn::std::path::PathBuf::from(tarn::std::path::Path("/tmp"));
  // The open file is moved into the Stdio and becomes the child's descriptor 1. status() waits for
  // the shell, so the file is complete when cat reads it back below.
  ExitStatus s = sh("pwd").current_dir(dir).stdout(Stdio(static_cast<tarn::std::fs::File&&>(f))).status().unwrap();
  EXPECT_TRUE(s.success());
  Command c("x");
  c.current_dir(tarn::std::path::Path("/usr"));
  EXPECT_TRUE(c.get_current_dir()->as_os_str() == Str("/usr"));
  Output o = Command("/bin/cat", {path}).output().unwrap();
  EXPECT_EQ(str(o.stdout), "/tmp\n");
  ::unlink(path.c_str());
}

TEST(Child, OnesOutputIsAnothersInput) {
  auto first = sh("echo one; echo two").stdout(Stdio::piped()).spawn().unwrap();
  // take() moves the read end of the first child's pipe into the second command. wc finishes when
  // the first shell exits and its write end closes.
  Output second = Command("/usr/bin/wc", {"-l"}).stdin(Stdio(first.stdout.take().unwrap())).output().unwrap();
  EXPECT_EQ(str(second.stdout).find('2') != std::string::npos, true) << str(second.stdout);
  EXPECT_TRUE(first.wait().unwrap().success());
}

// Each NUL ends one entry, as env -0 prints them, so "A=1", NUL, "B=2", NUL gives two strings.
// Text after the last NUL is dropped.
std::vector<std::string> split0(const Vec<u8>& v) {
  std::vector<std::string> out;
  std::string cur;
  for (u8 b : v) {
    if (b == 0) {
      out.push_back(cur);
      cur.clear();
    } else {
      cur.push_back(static_cast<char>(b));
    }
  }
  return out;
}

TEST(Environment, ChildSeesTheParentsWithTheChangesInKeyOrder) {
  ::setenv("TARN_ENV_DROP", "x", 1);
  Output o = Command("/usr/bin/env", {"-0"})
                 .env("TARN_ENV_NEW", "v=1")
                 .env("TARN_ENV_DROP", "y")
                 .env_remove("TARN_ENV_DROP")
                 .envs(std::vector<std::pair<std::string, std::string>>{{"HOME", "/tarn/home"}})
                 .output()
                 .unwrap();
  ::unsetenv("TARN_ENV_DROP");
  std::vector<std::string> want;
  for (char** p = environ; *p; ++p) {
    std::string s = *p;
    // HOME is left out because the child gets a replaced value, added below. The search for '='
    // starts at index 1, so a leading '=' counts as part of the name; entries without a later '='
    // are not expected in the child.
    if (s.rfind("HOME=", 0) == 0 || s.find('=', 1) == std::string::npos) continue;
    want.push_back(s);
  }
  want.push_back("TARN_ENV_NEW=v=1");
  want.push_back("HOME=/tarn/home");
  // Sorts by name alone, since whole strings give another order: '1' sorts before '=', so "A1=x"
  // would come before "A=x", although the name "A" comes before "A1".
  std::sort(want.begin(), want.end(), [](const std::string& a, const std::string& b) {
    return a.substr(0, a.find('=', 1)) < b.substr(0, b.find('=', 1));
  });
  EXPECT_EQ(split0(o.stdout), want);
}

TEST(Environment, ClearedPlusOneGivesExactlyThatOne) {
  // The bare name is the harder case: the child has no PATH at all, so the program must be found
  // in the default directories.
  for (const char* program : {"/usr/bin/env", "env"}) {
    Output o = Command(program).env_clear().env("ONLY", "x").output().unwrap();
    EXPECT_TRUE(o.status.success()) << program << dbg(o);
    EXPECT_EQ(str(o.stdout), "ONLY=x\n") << program;
  }
  // Without changes the child gets the environment of the moment of spawning.
  Command late("/usr/bin/env");
  ::setenv("TARN_ENV_LATE", "1", 1);
  Output o = late.output().unwrap();
  ::unsetenv("TARN_ENV_LATE");
  EXPECT_NE(str(o.stdout).find("TARN_ENV_LATE=1\n"), std::string::npos);
}

TEST(Environment, ChildsPathIsUsedForTheSearch) {
  // Only the fork path can search the child's PATH.
  std::string dir = std::string(testing::TempDir()) + "tarn_path_" + std::to_string(::getpid());
  ASSERT_EQ(::mkdir(dir.c_str(), 0700), 0);
  std::string prog = dir + "/tarn-only-here";
  // The script must be closed again before it is run, because Linux refuses to execute a file that
  // is open for writing (ETXTBSY).
  int fd = ::open(prog.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0700);
  ASSERT_GE(::write(fd, "#!/bin/sh\necho found\n", 21), 0);
  ::close(fd);
  Output o = Command("tarn-only-here").env("PATH", dir + ":/bin:/usr/bin").output().unwrap();
  EXPECT_EQ(str(o.stdout), "found\n");
  ::unlink(prog.c_str());
  ::rmdir(dir.c_str());
}

// A scratch directory with files of given contents and modes.
struct ScratchDir {
  std::string path;
  explicit ScratchDir(const std::string& name)
      : path(std::string(testing::TempDir()) + name + "_" + std::to_string(::getpid())) {
    // A constructor cannot use the ASSERT macros, which return from the function, so a failure
    // here is recorded and the test goes on.
    EXPECT_EQ(::mkdir(path.c_str(), 0700), 0);
  }
  std::string file(const std::string& name, const std::string& text, mode_t mode) {
    std::string p = path + "/" + name;
    int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    EXPECT_EQ(::write(fd, text.data(), text.size()), ssize_t(text.size()));
    ::close(fd);
    // Remembered for the destructor. rmdir removes only an empty directory, so a file created
    // there by other means would keep the directory from being deleted.
    files.push_back(p);
    return p;
  }
  ~ScratchDir() {
    for (const std::string& f : files) ::unlink(f.c_str());
    ::rmdir(path.c_str());
  }
  std::vector<std::string> files;
};

TEST(Spawn, ScriptWithoutInterpreterLineFailsOnEveryRoute) {
  ScratchDir dir("tarn_noexec");
  std::string script = dir.file("tarn-no-hashbang", "echo ran\n", 0700);
  for (const Route& r : ROUTES) {
    Command c(script);
    r.prepare(c);
    auto s = c.output();
    ASSERT_TRUE(s.is_err()) << r.what << ": " << str(s.value().stdout);
    // The kernel refuses a script without "#!", and the error has to come through as it is. execvp
    // would instead hand such a file to /bin/sh, and the script would run and print "ran".
    EXPECT_EQ(*s.error().raw_os_error(), ENOEXEC) << r.what;
    EXPECT_EQ(disp(s.error()), "Exec format error (os error 8)") << r.what;
    EXPECT_TRUE(no_children_left()) << r.what;
  }
  // Found through the child's PATH (the fork path) it fails the same way.
  auto s = Command("tarn-no-hashbang").env("PATH", dir.path).output();
  ASSERT_TRUE(s.is_err());
  EXPECT_EQ(*s.error().raw_os_error(), ENOEXEC);
}

TEST(Environment, PathSearchSkipsWhatCannotRun) {
  ScratchDir first("tarn_path_a"), second("tarn_path_b");
  first.file("tarn-prog", "#!/bin/sh\necho first\n", 0600);  // not executable
  second.file("tarn-prog", "#!/bin/sh\necho second\n", 0700);
  first.file("tarn-denied", "#!/bin/sh\n", 0600);
  // A null out means that the run must fail with the given error. A file without execute
  // permission does not stop the search, but it is remembered: tarn-denied is missing from the
  // second directory, yet the result is EACCES and not ENOENT.
  struct Case {
    const char* program;
    std::string path;
    const char* out;
    int error;
  } cases[] = {
      {"tarn-prog", first.path + ":" + second.path, "second\n", 0},
      {"tarn-prog", "/tarn/no/such:" + second.path, "second\n", 0},
      {"tarn-denied", first.path + ":" + second.path, nullptr, EACCES},
      {"tarn-missing", first.path + ":" + second.path, nullptr, ENOENT},
      {"", first.path, nullptr, ENOENT},
  };
  for (const Case& k : cases) {
    auto o = Command(k.program).env("PATH", k.path).output();
    if (k.out) {
      ASSERT_TRUE(o.is_ok()) << k.program << " in " << k.path << ": " << disp(o.error());
      EXPECT_EQ(str(o.value().stdout), k.out) << k.program;
    } else {
      ASSERT_TRUE(o.is_err()) << k.program;
      EXPECT_EQ(*o.error().raw_os_error(), k.error) << k.program << " in " << k.path;
    }
  }
  // Without PATH the search uses the default directories.
  auto o = Command("sh").arg("-c").arg("echo default").env_clear().output();
  ASSERT_TRUE(o.is_ok());
  EXPECT_EQ(str(o.value().stdout), "default\n");
}

// The parent's side of the failure pipe, fed by a child that writes `bytes`.
std::string report_from(std::string bytes) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return "pipe";
  pid_t pid = ::fork();
  if (pid == 0) {
    // With no bytes the child just exits, and the closed pipe reads as end of file. That is also
    // what a successful exec looks like, since it closes the close-on-exec write end.
    if (!bytes.empty()) (void)!::write(fds[1], bytes.data(), bytes.size());
    ::_exit(1);
  }
  ::close(fds[1]);
  sp::Process p(pid);
  tarn::std::sys::unix_::AnonPipe input{tarn::std::sys::unix_::FileDesc(fds[0])};
  std::string out = support::panic_message([&] {
    auto r = sp::process_inner::read_exec_report(p, input);
    // The inputs used here lead either to a panic or to success, so an ordinary error ends the
    // whole test program with code 99.
    if (r.is_err()) tarn::std::process::exit(99);
  });
  (void)p.wait();
  return out;
}

TEST(Spawn, CorruptedFailureMessagePanics) {
  tarn::std::panicking::set_hook(tarn::std::panicking::Hook([](const tarn::std::panicking::PanicInfo&) {}));
  // A full message is eight bytes and must end in "NOEX", which is 78, 79, 69, 88. "NOPE" fails
  // that check, the three bytes of "NOE" are too short to be a message, and no bytes at all mean
  // success.
  EXPECT_EQ(report_from(std::string("\0\0\0\2NOPE", 8)),
            "assertion failed: `(left == right)`\n  left: `[78, 79, 69, 88]`,\n right: `[78, 79, 80, 69]`: "
            "Validation on the CLOEXEC pipe failed: [0, 0, 0, 2, 78, 79, 80, 69]");
  EXPECT_EQ(report_from("NOE"), "short read on the CLOEXEC pipe");
  EXPECT_EQ(report_from(""), "<no panic>");
  (void)tarn::std::panic::take_hook();
  EXPECT_TRUE(no_children_left());
}

}  // namespace
