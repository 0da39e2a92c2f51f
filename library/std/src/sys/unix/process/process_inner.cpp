#include "tarn/std/sys/unix/process/process_inner.hpp"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <climits>
#include <cstring>
#include <grp.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tarn/core/fmt/mod.hpp"
#include "tarn/core/macros.hpp"
#include "tarn/std/sys/unix/cvt.hpp"
#include "tarn/std/sys/unix/os.hpp"
#include "tarn/std/sys/unix/weak.hpp"
#include "tarn/std/sys_common/util.hpp"

extern "C" char** environ;

namespace tarn::std::sys::unix_::process::process_inner {

core::fmt::Result ExitStatus::fmt_display(core::fmt::Formatter& f) const {
  if (auto c = code()) return f.write_fmt(format_args("exit code: {}", *c));
  return f.write_fmt(format_args("signal: {}", *signal()));
}

io::Result<Unit> Process::kill() {
  // Once reaped, the pid may already name an unrelated process.
  if (status_.is_some())
    return Err(io::Error::new_(io::ErrorKind::InvalidInput,
                               "invalid argument: can't kill an exited process"));
  TARN_TRY(cvt(::kill(pid_, SIGKILL)));
  return Ok();
}

// The status is kept because a child can be reaped only once: a second waitpid would fail or, if
// the pid was reused, concern another child. An interrupted wait is retried.
io::Result<ExitStatus> Process::wait() {
  if (status_.is_some()) return Ok(*status_);
  int status = 0;
  TARN_TRY(cvt_r([&] { return ::waitpid(pid_, &status, 0); }));
  status_ = Some(ExitStatus(status));
  return Ok(ExitStatus(status));
}

io::Result<Option<ExitStatus>> Process::try_wait() {
  if (status_.is_some()) return Ok(Some(*status_));
  int status = 0;
  pid_t r = TARN_TRY(cvt(::waitpid(pid_, &status, WNOHANG)));
  // With WNOHANG, 0 means that the child is still running; nothing is stored, so a later call asks
  // again.
  if (r == 0) return Ok(Option<ExitStatus>(None));
  status_ = Some(ExitStatus(status));
  return Ok(Some(ExitStatus(status)));
}

namespace {

io::Error nul_error() {
  return io::Error::new_(io::ErrorKind::InvalidInput, "nul byte found in provided data");
}

// Wires one of the child's standard descriptors.
io::Result<Unit> wire(const process_common::ChildStdio& s, int target) {
  Option<i32> fd = s.fd();
  // An inherited stream needs no work: fork already gave the child the parent's descriptor.
  if (fd.is_none()) return Ok();
  if (*fd == target) {
    // dup2 onto itself keeps close-on-exec; the child needs it cleared.
    int flags = TARN_TRY(cvt(::fcntl(target, F_GETFD)));
    TARN_TRY(cvt(::fcntl(target, F_SETFD, flags & ~FD_CLOEXEC)));
    return Ok();
  }
  // The copy made by dup2 does not carry close-on-exec, so it survives exec although the source
  // may not.
  TARN_TRY(cvt_r([&] { return ::dup2(*fd, target); }));
  return Ok();
}

// execvp without its fallback of handing a file the kernel will not run
// (ENOEXEC, a script without "#!") to /bin/sh: posix_spawnp has none, and a
// command must not run or fail depending on the path taken. Returns with
// errno set. The search uses the PATH of the environment in place, the
// child's.
void exec_searching(const char* file, char* const* argv) {
  if (*file == '\0') {
    errno = ENOENT;
    return;
  }
  if (::strchr(file, '/') != nullptr) {
    ::execv(file, argv);
    return;
  }
  const char* path = ::getenv("PATH");
  if (path == nullptr) path = "/bin:/usr/bin";  // the C library's default search path
  usize file_len = ::strlen(file);
  char buf[PATH_MAX];
  bool denied = false;
  int last = ENOENT;
  for (const char* p = path;;) {
    const char* end = ::strchrnul(p, ':');
    usize dir_len = static_cast<usize>(end - p);
    if (dir_len + 1 + file_len + 1 > sizeof buf) {
      last = ENAMETOOLONG;
    } else {
      // An empty entry is the current directory.
      ::memcpy(buf, p, dir_len);
      usize n = dir_len;
      if (n != 0) buf[n++] = '/';
      ::memcpy(buf + n, file, file_len + 1);
      ::execv(buf, argv);
      last = errno;
      switch (last) {
        case EACCES:
          denied = true;
          break;
        // Not here: try the next directory.
        case ENOENT:
        case ESTALE:
        case ENOTDIR:
        case ENODEV:
        case ETIMEDOUT:
          break;
        default:
          return;
      }
    }
    if (*end == '\0') break;
    p = end + 1;
  }
  errno = denied ? EACCES : last;
}

// Between fork and exec: no allocation, no locks; every string and array was
// built before.
io::Result<Unit> exec_steps(Command& cmd, const ChildPipes& stdio, const CStringArray* envp) {
  TARN_TRY(wire(stdio.stdin, 0));
  TARN_TRY(wire(stdio.stdout, 1));
  TARN_TRY(wire(stdio.stderr, 2));
  if (auto g = cmd.get_gid()) TARN_TRY(cvt(::setgid(*g)));
  if (auto u = cmd.get_uid()) {
    // Without privilege this fails, and setuid decides.
    (void)::setgroups(0, nullptr);
    TARN_TRY(cvt(::setuid(*u)));
  }
  if (cmd.get_cwd().is_some()) TARN_TRY(cvt(::chdir(cmd.get_cwd()->as_ptr())));
  {
    sigset_t set;
    TARN_TRY(cvt(::sigemptyset(&set)));
    TARN_TRY(cvt_nz(::pthread_sigmask(SIG_SETMASK, &set, nullptr)));
    if (::signal(SIGPIPE, SIG_DFL) == SIG_ERR) return Err(io::Error::last_os_error());
  }
  for (process_common::PreExec& f : cmd.get_closures()) TARN_TRY(f());
  char** saved = ::environ;
  if (envp) ::environ = const_cast<char**>(envp->as_ptr());
  exec_searching(cmd.get_program_cstr().as_ptr(), const_cast<char* const*>(cmd.get_argv()));
  io::Error e = io::Error::last_os_error();
  ::environ = saved;
  return Err(static_cast<io::Error&&>(e));
}

// A successful exec does not return, so the result here is always an error.
io::Error do_exec(Command& cmd, const ChildPipes& stdio, const CStringArray* envp) {
  io::Result<Unit> r = exec_steps(cmd, stdio, envp);
  return static_cast<io::Result<Unit>&&>(r).error();
}

// Sends the code in big-endian order and then the footer: 2 becomes 0, 0, 0, 2 and the four footer
// bytes. `read_exec_report` expects exactly this layout. `_exit` skips the exit handlers and stdio
// buffers copied from the parent, which must not run or be flushed twice.
[[noreturn]] void report_and_exit(int output, i32 code) {
  u32 c = static_cast<u32>(code);
  u8 bytes[8] = {static_cast<u8>(c >> 24), static_cast<u8>(c >> 16), static_cast<u8>(c >> 8),
                 static_cast<u8>(c),       CLOEXEC_MSG_FOOTER[0],     CLOEXEC_MSG_FOOTER[1],
                 CLOEXEC_MSG_FOOTER[2],    CLOEXEC_MSG_FOOTER[3]};
  if (::write(output, bytes, sizeof bytes) < 0)
    sys_common::util::abort_str("assertion failed: output.write(&bytes).is_ok()");
  ::_exit(1);
}

// A panic out of a pre_exec closure must not unwind into a copy of the
// parent's program: it ends the child as a failed exec.
struct ChildExit {
  int output;
  ~ChildExit() { report_and_exit(output, EINVAL); }
};

using AddChdir = int (*)(posix_spawn_file_actions_t*, const char*);
// Looked up at run time, since not every C library has it; without it, a command with a working
// directory takes the fork path.
weak::Weak ADDCHDIR("posix_spawn_file_actions_addchdir_np");

struct SpawnAttr {
  posix_spawnattr_t a;
  // Set only after a successful init, so that an early return does not destroy an object that was
  // never set up.
  bool live = false;
  ~SpawnAttr() {
    if (live) (void)::posix_spawnattr_destroy(&a);
  }
};
struct FileActions {
  posix_spawn_file_actions_t a;
  bool live = false;
  ~FileActions() {
    if (live) (void)::posix_spawn_file_actions_destroy(&a);
  }
};

}  // namespace

bool posix_spawn_allowed(const Command& cmd) {
  // posix_spawn has no attribute for switching to a given user or group.
  if (cmd.get_gid().is_some() || cmd.get_uid().is_some()) return false;
  // The search must use the child's PATH, which posix_spawnp would not.
  if (cmd.env_saw_path() && !cmd.program_is_path()) return false;
  // The closures are code to run in the child before exec, and posix_spawn has no step for that.
  if (cmd.has_closures()) return false;
  // From 2.24 on posix_spawnp reports a missing program itself.
  auto v = os::glibc_version();
  // 2.23 is refused; 2.24 and 3.0 pass. An unreadable version counts as too old.
  if (v.is_none() || v->major < 2 || (v->major == 2 && v->minor < 24)) return false;
  if (cmd.get_cwd().is_some() && ADDCHDIR.get().is_none()) return false;
  return true;
}

namespace {

// None when the request needs the fork path.
io::Result<Option<Process>> posix_spawn(Command& cmd, const ChildPipes& stdio, const CStringArray* envp) {
  using R = io::Result<Option<Process>>;
  if (!posix_spawn_allowed(cmd)) return R(Ok(Option<Process>(None)));
  AddChdir addchdir = nullptr;
  // `posix_spawn_allowed` has already checked that the symbol exists when a directory is set.
  if (cmd.get_cwd().is_some()) addchdir = reinterpret_cast<AddChdir>(*ADDCHDIR.get());

  SpawnAttr attrs;
  TARN_TRY(cvt_nz(::posix_spawnattr_init(&attrs.a)));
  attrs.live = true;
  FileActions actions;
  TARN_TRY(cvt_nz(::posix_spawn_file_actions_init(&actions.a)));
  actions.live = true;

  const process_common::ChildStdio* slots[3] = {&stdio.stdin, &stdio.stdout, &stdio.stderr};
  for (int target = 0; target < 3; ++target) {
    if (auto fd = slots[target]->fd())
      TARN_TRY(cvt_nz(::posix_spawn_file_actions_adddup2(&actions.a, *fd, target)));
  }
  if (addchdir) TARN_TRY(cvt_nz(addchdir(&actions.a, cmd.get_cwd()->as_ptr())));

  sigset_t set;
  // One set serves twice, as each setter copies it: empty for the mask, then with SIGPIPE added
  // for the signals put back to default. This matches what `exec_steps` does after a fork.
  TARN_TRY(cvt(::sigemptyset(&set)));
  TARN_TRY(cvt_nz(::posix_spawnattr_setsigmask(&attrs.a, &set)));
  TARN_TRY(cvt(::sigaddset(&set, SIGPIPE)));
  TARN_TRY(cvt_nz(::posix_spawnattr_setsigdefault(&attrs.a, &set)));
  // Without these flags the mask and the default signals set above would be ignored.
  TARN_TRY(cvt_nz(::posix_spawnattr_setflags(&attrs.a, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF)));

  pid_t pid = 0;
  int r;
  {
    // The guard covers both reading the `environ` pointer and the call that copies from it.
    sys_common::StaticMutexGuard g = os::env_lock();
    char* const* e = envp ? const_cast<char* const*>(envp->as_ptr()) : os::environ();
    r = ::posix_spawnp(&pid, cmd.get_program_cstr().as_ptr(), &actions.a, &attrs.a,
                       const_cast<char* const*>(cmd.get_argv()), e);
  }
  // posix_spawnp returns its error number instead of setting errno.
  TARN_TRY(cvt_nz(r));
  return R(Ok(Some(Process(pid))));
}

void wait_or_panic(Process& p) {
  if (p.wait().is_err()) core::panicking::panic("wait() should either return Ok or panic");
}

}  // namespace

// Blocks until the child has called exec, reported or died. The parent must have closed its own
// write end before, or the end of stream would never come.
io::Result<Unit> read_exec_report(Process& p, const AnonPipe& input) {
  u8 bytes[8];
  for (;;) {
    io::Result<usize> r = input.read(Slice<u8>(bytes, sizeof bytes));
    if (r.is_err()) {
      if (r.error().kind() == io::ErrorKind::Interrupted) continue;
      wait_or_panic(p);
      ::tarn::panic("the CLOEXEC pipe failed: {:?}", r.error());
    }
    usize n = r.value();
    // The child's exec closed its end.
    if (n == 0) return Ok();
    // Eight bytes are well below PIPE_BUF, so the kernel writes them in one piece and a shorter
    // read is not a normal report.
    if (n != sizeof bytes) {
      wait_or_panic(p);
      core::panicking::panic("short read on the CLOEXEC pipe");
    }
    Bytes footer(bytes + 4, 4);
    Bytes expected(CLOEXEC_MSG_FOOTER, 4);
    if (!(footer == expected)) {
      Bytes all(bytes, 8);
      ::tarn::panic(
          "assertion failed: `(left == right)`\n  left: `{:?}`,\n right: `{:?}`: Validation on the "
          "CLOEXEC pipe failed: {:?}",
          expected, footer, all);
    }
    // The reverse of `report_and_exit`: 0, 0, 0, 2 gives 2.
    i32 code = static_cast<i32>((u32(bytes[0]) << 24) | (u32(bytes[1]) << 16) | (u32(bytes[2]) << 8) |
                                u32(bytes[3]));
    // The failed child is about to exit and no Process is handed out for it, so it is reaped here
    // and leaves no zombie.
    wait_or_panic(p);
    return Err(io::Error::from_raw_os_error(code));
  }
}

io::Result<Spawned> spawn(Command& cmd, Stdio default_, bool needs_stdin) {
  // Must come before the `saw_nul` test, because building the block can raise that flag.
  Option<CStringArray> envp = cmd.capture_env();
  if (cmd.saw_nul()) return Err(nul_error());
  process_common::StdioSetup io = TARN_TRY(cmd.setup_io(static_cast<Stdio&&>(default_), needs_stdin));
  const CStringArray* env_block = envp.as_ptr();

  // Returning drops `io`: the child's descriptors close in the parent, and so
  // do our pipe ends on failure.
  Option<Process> fast = TARN_TRY(posix_spawn(cmd, io.theirs, env_block));
  if (fast.is_some())
    return Ok(Spawned{static_cast<Option<Process>&&>(fast).unwrap(), static_cast<StdioPipes&&>(io.ours)});

  // Both ends are close-on-exec, so a successful exec closes the child's write end and wakes the
  // parent with an end of stream.
  pipe::Pipes report = TARN_TRY(anon_pipe());
  pid_t pid;
  int fork_errno;
  {
    // Taken across fork so that the child does not get a copy of `environ` that another thread
    // holding the lock was halfway through changing.
    sys_common::StaticMutexGuard g = os::env_lock();
    pid = ::fork();
    // Saved before the guard is released, which might change errno.
    fork_errno = errno;
  }
  if (pid < 0) return Err(io::Error::from_raw_os_error(fork_errno));
  if (pid == 0) {
    ::close(report.read.fd().raw());
    // Made before `do_exec` so that it covers an unwinding closure. On the normal path its
    // destructor does not run, because `report_and_exit` does not return.
    ChildExit exit_{report.write.fd().raw()};
    io::Error e = do_exec(cmd, io.theirs, env_block);
    Option<i32> code = e.raw_os_error();
    // An error without a system code, such as one made by a closure, reaches the parent as EINVAL.
    report_and_exit(exit_.output, code.is_some() ? *code : EINVAL);
  }
  Process p(pid);
  { AnonPipe drop_write = static_cast<AnonPipe&&>(report.write); }
  // On failure this returns with `io` still holding the pipe ends, so they close and the caller
  // gets only the child's error.
  TARN_TRY(read_exec_report(p, report.read));
  return Ok(Spawned{static_cast<Process&&>(p), static_cast<StdioPipes&&>(io.ours)});
}

namespace {

// What a failed exec must hand back to its caller: the standard descriptors
// (with their close-on-exec flags), the working directory, the signal mask
// and the SIGPIPE disposition. The copies are close-on-exec, so a successful
// exec drops them.
class CallerState {
 public:
  explicit CallerState(bool save_cwd) {
    for (int fd = 0; fd < 3; ++fd) {
      flags_[fd] = ::fcntl(fd, F_GETFD);
      copies_[fd] = flags_[fd] < 0 ? -1 : ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
      if (flags_[fd] >= 0 && copies_[fd] < 0) note_error(errno);
    }
    if (save_cwd) {
      cwd_ = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      if (cwd_ < 0) note_error(errno);
    }
    int r = ::pthread_sigmask(SIG_SETMASK, nullptr, &mask_);
    mask_saved_ = r == 0;
    if (r != 0) note_error(r);
    sigpipe_saved_ = ::sigaction(SIGPIPE, nullptr, &sigpipe_) == 0;
    if (!sigpipe_saved_) note_error(errno);
  }
  // The first failure to save; exec must not start without a way back.
  Option<io::Error> error() const {
    if (error_ == 0) return None;
    return Some(io::Error::from_raw_os_error(error_));
  }
  ~CallerState() {
    for (int fd = 0; fd < 3; ++fd) {
      if (flags_[fd] < 0) {
        (void)::close(fd);  // it was closed before
        continue;
      }
      if (copies_[fd] < 0) continue;
      while (::dup2(copies_[fd], fd) < 0 && errno == EINTR) {
      }
      (void)::fcntl(fd, F_SETFD, flags_[fd]);
      (void)::close(copies_[fd]);
    }
    if (cwd_ >= 0) {
      (void)!::fchdir(cwd_);
      (void)::close(cwd_);
    }
    if (sigpipe_saved_) (void)::sigaction(SIGPIPE, &sigpipe_, nullptr);
    if (mask_saved_) (void)::pthread_sigmask(SIG_SETMASK, &mask_, nullptr);
  }
  CallerState(const CallerState&) = delete;
  CallerState& operator=(const CallerState&) = delete;

 private:
  void note_error(int e) {
    if (error_ == 0) error_ = e;
  }
  int error_ = 0;
  int flags_[3];
  int copies_[3];
  int cwd_ = -1;
  sigset_t mask_;
  bool mask_saved_;
  struct sigaction sigpipe_;
  bool sigpipe_saved_;
};

}  // namespace

io::Error exec(Command& cmd, Stdio default_) {
  Option<CStringArray> envp = cmd.capture_env();
  if (cmd.saw_nul()) return nul_error();
  auto io = cmd.setup_io(static_cast<Stdio&&>(default_), true);
  if (io.is_err()) return static_cast<decltype(io)&&>(io).error();
  sys_common::StaticMutexGuard g = os::env_lock();
  // Restored on return, before `io` closes the child's descriptors.
  CallerState saved(cmd.get_cwd().is_some());
  if (Option<io::Error> e = saved.error(); e.is_some()) return static_cast<Option<io::Error>&&>(e).unwrap();
  return do_exec(cmd, io.value().theirs, envp.as_ptr());
}

}  // namespace tarn::std::sys::unix_::process::process_inner
