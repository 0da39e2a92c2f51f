// Child processes: `Command` builds one, `Child` is a running one with its
// pipe ends, `Output` what it printed and how it ended; and the ways out of
// the current process.
//
//   auto out = Command("sh", {"-c", "echo hi; exit 3"}).output().unwrap();
//   out.status.code() == Some(3), out.stdout holds "hi\n".
#pragma once

#include <concepts>
#include <initializer_list>

#include "tarn/alloc/string.hpp"
#include "tarn/core/iter.hpp"
#include "tarn/core/primitive.hpp"
#include "tarn/std/ffi/as_os_str.hpp"
#include "tarn/std/ffi/os_str.hpp"
#include "tarn/std/path.hpp"
#include "tarn/std/io/mod.hpp"
#include "tarn/std/sys/unix/process/mod.hpp"
#include "tarn/std/sys_common/inner.hpp"

namespace tarn::std::fs {
class File;
}

namespace tarn::std::process {

namespace io = ::tarn::std::io;
using ffi::OsStr;
using ffi::OsString;

using ffi::as_os_str;
using ffi::AsOsStr;

class ChildStdin;
class ChildStdout;
class ChildStderr;

/// How one of the child's standard streams is wired: the parent's own,
/// /dev/null, a new pipe, an open file or another child's pipe end.
class Stdio {
 public:
  /// The parent's own stream (the default of `spawn` and `status`).
  static Stdio inherit() { return Stdio(sys::unix_::process::Stdio::inherit()); }
  /// /dev/null.
  static Stdio null() { return Stdio(sys::unix_::process::Stdio::null()); }
  /// A new pipe; the parent's end appears in the `Child` (the default of
  /// `output` for standard output and standard error).
  static Stdio piped() { return Stdio(sys::unix_::process::Stdio::make_pipe()); }
  /// Takes ownership of the descriptor `fd`.
  static Stdio from_raw_fd(i32 fd) { return Stdio(sys::unix_::process::Stdio::fd(sys::unix_::FileDesc(fd))); }
  /// An open file: the child reads or writes it directly.
  TARN_EXPORT Stdio(fs::File&& f);
  /// Another child's pipe end, to connect two children (here its input).
  TARN_EXPORT Stdio(ChildStdin&& s);
  /// Another child's standard output, as this child's input: a pipeline.
  TARN_EXPORT Stdio(ChildStdout&& s);
  /// Another child's standard error.
  TARN_EXPORT Stdio(ChildStderr&& s);
  /// Moves the setting.
  Stdio(Stdio&&) = default;
  /// Moves the setting.
  Stdio& operator=(Stdio&&) = default;
  core::fmt::Result fmt_debug(core::fmt::Formatter& f) const { return f.write_str("Stdio { .. }"); }

 private:
  friend class Command;
  friend struct sys_common::Inner;
  const sys::unix_::process::Stdio& as_inner() const { return inner; }
  sys::unix_::process::Stdio inner;
  explicit Stdio(sys::unix_::process::Stdio s) : inner(static_cast<sys::unix_::process::Stdio&&>(s)) {}
};

/// The write end of the child's standard input; dropping it closes the
/// child's input, which a child reading to the end waits for.
/// Programs get one from `Child::stdin`.
class ChildStdin : public io::Write<ChildStdin> {
 public:
  /// Moves the pipe end.
  ChildStdin(ChildStdin&&) = default;
  /// Moves the pipe end.
  ChildStdin& operator=(ChildStdin&&) = default;
  /// Writes some of `data`; a `BrokenPipe` error once the child has closed its
  /// input. `write_all` writes everything.
  io::Result<usize> write(Bytes data) const { return inner.write(data); }
  /// Writes from several buffers with one call.
  io::Result<usize> write_vectored(Slice<const io::IoSlice> bufs) const { return inner.write_vectored(bufs); }
  /// True: vectored writes are one system call.
  bool is_write_vectored() const { return true; }
  /// Nothing is buffered here, so always `Ok`.
  io::Result<Unit> flush() const { return Ok(); }
  /// The descriptor, still owned here.
  i32 as_raw_fd() const { return inner.fd().raw(); }
  /// Gives up the descriptor; the caller closes it.
  i32 into_raw_fd() { return inner.into_fd().into_raw(); }
  core::fmt::Result fmt_debug(core::fmt::Formatter& f) const { return f.write_str("ChildStdin { .. }"); }

 private:
  friend class Stdio;
  friend class Child;
  friend struct sys_common::Inner;
  explicit ChildStdin(sys::unix_::AnonPipe p) : inner(static_cast<sys::unix_::AnonPipe&&>(p)) {}
  /// Internal: the pipe end.
  sys::unix_::AnonPipe inner;
};

/// The read end of one of the child's output streams; programs get one from
/// `Child::stdout` or `Child::stderr`.
template <class Self>
class ChildOutput : public io::Read<Self> {
 public:
  /// Moves the pipe end.
  ChildOutput(ChildOutput&&) = default;
  /// Moves the pipe end.
  ChildOutput& operator=(ChildOutput&&) = default;
  /// Reads what the child wrote; 0 once every writer has closed the pipe.
  io::Result<usize> read(Slice<u8> buf) const { return inner.read(buf); }
  /// Reads into several buffers with one call.
  io::Result<usize> read_vectored(Slice<io::IoSliceMut> bufs) const { return inner.read_vectored(bufs); }
  /// Appends everything up to the end to `buf`; returns the count.
  io::Result<usize> read_to_end(Vec<u8>& buf) const { return inner.read_to_end(buf); }
  /// Buffers need no zeroing before a read.
  io::Initializer initializer() const { return io::Initializer::nop(); }
  /// The descriptor, still owned here.
  i32 as_raw_fd() const { return inner.fd().raw(); }
  /// Gives up the descriptor; the caller closes it.
  i32 into_raw_fd() { return inner.into_fd().into_raw(); }

 private:
  friend Self;
  friend class Stdio;
  friend class Child;
  explicit ChildOutput(sys::unix_::AnonPipe p) : inner(static_cast<sys::unix_::AnonPipe&&>(p)) {}
  /// Internal: the pipe end.
  sys::unix_::AnonPipe inner;
};

/// The read end of the child's standard output.
class ChildStdout : public ChildOutput<ChildStdout> {
 public:
  core::fmt::Result fmt_debug(core::fmt::Formatter& f) const { return f.write_str("ChildStdout { .. }"); }

 private:
  friend struct sys_common::Inner;
  explicit ChildStdout(sys::unix_::AnonPipe p) : ChildOutput(static_cast<sys::unix_::AnonPipe&&>(p)) {}
};

/// The read end of the child's standard error.
class ChildStderr : public ChildOutput<ChildStderr> {
 public:
  core::fmt::Result fmt_debug(core::fmt::Formatter& f) const { return f.write_str("ChildStderr { .. }"); }

 private:
  friend struct sys_common::Inner;
  explicit ChildStderr(sys::unix_::AnonPipe p) : ChildOutput(static_cast<sys::unix_::AnonPipe&&>(p)) {}
};

/// How a child ended: an exit code or a signal. Displays as "exit code: 3" or
/// "signal: 9".
class ExitStatus {
 public:
  /// A raw wait status, as `waitpid` gives it.
  static constexpr ExitStatus from_raw(i32 raw) { return ExitStatus(sys::unix_::process::ExitStatus(raw)); }
  /// The raw wait status.
  constexpr i32 into_raw() const { return inner.into_raw(); }
  /// Exited with code 0.
  constexpr bool success() const { return inner.success(); }
  /// The exit code; `None` when a signal ended the child.
  Option<i32> code() const { return inner.code(); }
  /// The signal that ended the child; `None` when it exited.
  Option<i32> signal() const { return inner.signal(); }
  /// The signal left a core dump.
  constexpr bool core_dumped() const { return inner.core_dumped(); }
  /// The same raw status.
  friend constexpr bool operator==(ExitStatus a, ExitStatus b) { return a.inner == b.inner; }
  core::fmt::Result fmt_display(core::fmt::Formatter& f) const { return inner.fmt_display(f); }
  core::fmt::Result fmt_debug(core::fmt::Formatter& f) const {
    return f.debug_tuple("ExitStatus").field(inner).finish();
  }

 private:
  friend struct sys_common::Inner;
  explicit constexpr ExitStatus(sys::unix_::process::ExitStatus s) : inner(s) {}
  const sys::unix_::process::ExitStatus& as_inner() const { return inner; }
  /// Internal: the platform status.
  sys::unix_::process::ExitStatus inner;
};

/// An exit code for this process, such as `TARN_MAIN`'s function may return.
class ExitCode {
 public:
  /// The code `code`.
  explicit constexpr ExitCode(u8 code) : inner(code) {}
  /// 0.
  static const ExitCode SUCCESS;
  /// 1.
  static const ExitCode FAILURE;
  /// The code as a number.
  constexpr i32 as_i32() const { return inner.as_i32(); }
  /// The same code.
  friend constexpr bool operator==(ExitCode a, ExitCode b) { return a.inner == b.inner; }
  core::fmt::Result fmt_debug(core::fmt::Formatter& f) const {
    return f.debug_tuple("ExitCode").field(inner).finish();
  }

 private:
  friend struct sys_common::Inner;
  const sys::unix_::process::ExitCode& as_inner() const { return inner; }
  /// Internal: the platform code.
  sys::unix_::process::ExitCode inner;
};
inline constexpr ExitCode ExitCode::SUCCESS{0};
inline constexpr ExitCode ExitCode::FAILURE{1};

/// What a finished child wrote, and how it ended; from `Command::output` or
/// `Child::wait_with_output`.
struct Output {
  /// How it ended.
  ExitStatus status;
  /// Everything it wrote to standard output (empty unless piped).
  Vec<u8> stdout;
  /// Everything it wrote to standard error (empty unless piped).
  Vec<u8> stderr;
  // The streams as quoted text where they are UTF-8, otherwise as bytes.
  TARN_EXPORT core::fmt::Result fmt_debug(core::fmt::Formatter& f) const;
};

/// A started child with the parent's ends of its pipes. Dropping it neither
/// waits for nor kills the child (wait for it, or it stays a zombie until this
/// process ends); it closes the parent's pipe ends. Move-only.
/// @snippet process.cpp child
class Child {
 public:
  /// Takes the child over.
  Child(Child&&) = default;
  /// Takes the child over.
  Child& operator=(Child&&) = default;

  /// Sends SIGKILL. Once the child has been reaped, an `InvalidInput` error
  /// "invalid argument: can't kill an exited process" (its id may be reused).
  io::Result<Unit> kill() { return handle.kill(); }
  /// The child's process id.
  u32 id() const { return handle.id(); }
  /// Waits for the child to end. Closes the child's input first, so that a child
  /// reading it can finish; later calls return the same status.
  TARN_EXPORT io::Result<ExitStatus> wait();
  /// The status if the child has ended, else `None` at once.
  TARN_EXPORT io::Result<Option<ExitStatus>> try_wait();
  /// Closes stdin, reads stdout and stderr to their ends (both at once, so
  /// neither pipe fills up), then waits.
  TARN_EXPORT io::Result<Output> wait_with_output();
  TARN_EXPORT core::fmt::Result fmt_debug(core::fmt::Formatter& f) const;

 private:
  friend struct sys_common::Inner;
  // Made by `Command::spawn`.
  Child(sys::unix_::process::Process p, sys::unix_::process::StdioPipes pipes);
  const sys::unix_::process::Process& as_inner() const { return handle; }
  /// Internal: the process.
  sys::unix_::process::Process handle;

 public:
  /// The child's input when it was piped; take it out with `.take()` to write
  /// and close it.
  Option<ChildStdin> stdin;
  /// The child's output when it was piped.
  Option<ChildStdout> stdout;
  /// The child's error output when it was piped.
  Option<ChildStderr> stderr;
};

/// The arguments of a command after argument 0, from `Command::get_args`.
class CommandArgs : public core::iter::Iterator<CommandArgs> {
 public:
  /// The next argument from the front.
  Option<OsStr> next() { return inner.next(); }
  /// The next argument from the back.
  Option<OsStr> next_back() { return inner.next_back(); }
  /// The arguments left.
  usize len() const { return inner.len(); }
  /// No arguments left.
  bool is_empty() const { return inner.is_empty(); }
  core::fmt::Result fmt_debug(core::fmt::Formatter& f) const {
    return f.debug_struct("CommandArgs").field("inner", inner).finish();
  }

 private:
  friend struct sys_common::Inner;
  explicit CommandArgs(sys::unix_::process::CommandArgs a) : inner(a) {}
  /// Internal: the platform list.
  sys::unix_::process::CommandArgs inner;
};

/// The environment changes of a command, in key order: (key, value) pairs
/// where an empty value means removed.
using CommandEnvs = sys_common::process::CommandEnvs;

/// Builds a child process: program, arguments, environment, directory and
/// standard streams; then `spawn`, `output` or `status` runs it. Arguments
/// reach the program exactly as given (no shell). A program name without '/'
/// is searched in PATH (the child's PATH when the command changes it). Spawn
/// errors: `NotFound` for a missing program, `PermissionDenied`, and
/// `InvalidInput` "nul byte found in provided data" for a NUL byte in any
/// text given. The child gets only descriptors 0, 1 and 2 of those the library
/// opened.
/// @snippet process.cpp command
class Command {
 public:
  /// A command running `program` (a name searched in PATH, or a path).
  template <AsOsStr P>
  explicit Command(P&& program) : inner(as_os_str(program)) {}
  /// The program and its arguments in one go: `Command("ls", {"-l", dir})`.
  template <AsOsStr P, AsOsStr A>
  Command(P&& program, ::std::initializer_list<A> args) : inner(as_os_str(program)) {
    this->args(args);
  }
  /// The program and its arguments as C strings.
  template <AsOsStr P>
  Command(P&& program, ::std::initializer_list<const char*> args) : inner(as_os_str(program)) {
    this->args(args);
  }
  /// Moves the command.
  Command(Command&&) = default;
  /// Moves the command.
  Command& operator=(Command&&) = default;

  /// Adds one argument.
  template <AsOsStr A>
  Command& arg(A&& a) {
    inner.arg(as_os_str(a));
    return *this;
  }
  /// Adds every text of the sequence `r` as an argument.
  template <class R>
    requires requires(const R& r) {
      { as_os_str(*r.begin()) } -> ::std::same_as<OsStr>;
    }
  Command& args(const R& r) {
    for (const auto& a : r) inner.arg(as_os_str(a));
    return *this;
  }
  /// Adds the arguments of a brace list.
  template <AsOsStr A>
  Command& args(::std::initializer_list<A> r) {
    for (const auto& a : r) inner.arg(as_os_str(a));
    return *this;
  }
  /// Adds the arguments of a brace list of C strings.
  Command& args(::std::initializer_list<const char*> r) {
    for (const char* a : r) inner.arg(as_os_str(a));
    return *this;
  }
  /// Sets a variable in the child's environment (the rest is inherited).
  template <AsOsStr K, AsOsStr V>
  Command& env(K&& key, V&& value) {
    inner.env_mut().set(as_os_str(key), as_os_str(value));
    return *this;
  }
  /// Sets each (key, value) pair of `r`.
  template <class R>
  Command& envs(const R& r) {
    for (const auto& [k, v] : r) env(k, v);
    return *this;
  }
  /// Removes a variable from the child's environment.
  template <AsOsStr K>
  Command& env_remove(K&& key) {
    inner.env_mut().remove(as_os_str(key));
    return *this;
  }
  /// The child starts from an empty environment.
  Command& env_clear() {
    inner.env_mut().clear();
    return *this;
  }
  /// The child's working directory. A relative program path is looked up from
  /// the new directory.
  template <AsOsStr D>
  Command& current_dir(D&& dir) {
    inner.cwd(as_os_str(dir));
    return *this;
  }
  /// The child's standard input.
  Command& stdin(Stdio s) {
    inner.stdin(static_cast<sys::unix_::process::Stdio&&>(s.inner));
    return *this;
  }
  /// The child's standard output.
  Command& stdout(Stdio s) {
    inner.stdout(static_cast<sys::unix_::process::Stdio&&>(s.inner));
    return *this;
  }
  /// The child's standard error.
  Command& stderr(Stdio s) {
    inner.stderr(static_cast<sys::unix_::process::Stdio&&>(s.inner));
    return *this;
  }
  /// What the child sees as argument 0; the program run stays the same.
  template <AsOsStr A>
  Command& arg0(A&& a) {
    inner.set_arg_0(as_os_str(a));
    return *this;
  }
  /// The user id the child runs as (needs the privilege to change it).
  Command& uid(u32 id) {
    inner.uid(id);
    return *this;
  }
  /// The group id the child runs as.
  Command& gid(u32 id) {
    inner.gid(id);
    return *this;
  }
  /// Runs `f` (returning `io::Result<Unit>`) in the child between fork and exec,
  /// in registration order. It runs in a copy of a possibly multi-threaded
  /// process: only async-signal-safe work (no allocation, no locks). An error
  /// stops the spawn and is returned by it.
  template <class F>
  Command& pre_exec(F&& f) {
    inner.pre_exec(sys::unix_::process::process_common::PreExec(static_cast<F&&>(f)));
    return *this;
  }

  /// Starts the child; streams not configured are inherited.
  TARN_EXPORT io::Result<Child> spawn();
  /// Runs the child to its end; stdin is /dev/null unless configured, stdout
  /// and stderr are collected unless configured.
  TARN_EXPORT io::Result<Output> output();
  /// Runs the child to its end with inherited streams.
  TARN_EXPORT io::Result<ExitStatus> status();
  /// Replaces the current process with the program; returns only the reason it
  /// could not.
  TARN_EXPORT io::Error exec();

  /// The program as given.
  OsStr get_program() const { return inner.get_program(); }
  /// The arguments after argument 0.
  CommandArgs get_args() const { return sys_common::Inner::from_inner<CommandArgs>(inner.get_args()); }
  /// The environment changes made so far.
  CommandEnvs get_envs() const { return inner.get_envs(); }
  /// The working directory set, if any.
  Option<path::Path> get_current_dir() const { return inner.get_current_dir(); }
  core::fmt::Result fmt_debug(core::fmt::Formatter& f) const { return inner.fmt_debug(f); }

 private:
  friend struct sys_common::Inner;
  const sys::unix_::process::Command& as_inner() const { return inner; }
  sys::unix_::process::Command& as_inner_mut() { return inner; }
  /// Internal: the platform command.
  sys::unix_::process::Command inner;
};

/// Ends the process with `code` after the runtime's clean-up (at-exit actions,
/// flushing standard output), then the C library's exit. Destructors of values
/// on the callers' stacks do not run.
[[noreturn]] TARN_EXPORT void exit(i32 code);
/// Ends the process at once (SIGABRT): no clean-up, no flushing.
[[noreturn]] TARN_EXPORT void abort();
/// This process's id.
TARN_EXPORT u32 id();
/// The id of this process's parent.
TARN_EXPORT u32 parent_id();

}  // namespace tarn::std::process
