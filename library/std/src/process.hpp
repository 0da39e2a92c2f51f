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

// How one of the child's standard streams is wired.
class Stdio {
 public:
  // The parent's own stream (the default of `spawn` and `status`).
  static Stdio inherit() { return Stdio(sys::unix_::process::Stdio::inherit()); }
  // /dev/null.
  static Stdio null() { return Stdio(sys::unix_::process::Stdio::null()); }
  // A new pipe; the parent's end appears in the `Child` (the default of `output`).
  static Stdio piped() { return Stdio(sys::unix_::process::Stdio::make_pipe()); }
  // Takes ownership of the descriptor.
  static Stdio from_raw_fd(i32 fd) { return Stdio(sys::unix_::process::Stdio::fd(sys::unix_::FileDesc(fd))); }
  // An open file: the child reads or writes it directly.
  TARN_EXPORT Stdio(fs::File&& f);
  // Another child's pipe end, to connect two children.
  TARN_EXPORT Stdio(ChildStdin&& s);
  TARN_EXPORT Stdio(ChildStdout&& s);
  TARN_EXPORT Stdio(ChildStderr&& s);
  Stdio(Stdio&&) = default;
  Stdio& operator=(Stdio&&) = default;
  core::fmt::Result fmt_debug(core::fmt::Formatter& f) const { return f.write_str("Stdio { .. }"); }

  // The library's own view of the configuration.
  const sys::unix_::process::Stdio& as_inner() const { return inner; }

 private:
  friend class Command;
  sys::unix_::process::Stdio inner;
  explicit Stdio(sys::unix_::process::Stdio s) : inner(static_cast<sys::unix_::process::Stdio&&>(s)) {}
};

// The write end of the child's standard input; dropping it closes the
// child's input.
class ChildStdin : public io::Write<ChildStdin> {
 public:
  explicit ChildStdin(sys::unix_::AnonPipe p) : inner(static_cast<sys::unix_::AnonPipe&&>(p)) {}
  ChildStdin(ChildStdin&&) = default;
  ChildStdin& operator=(ChildStdin&&) = default;
  io::Result<usize> write(Bytes data) const { return inner.write(data); }
  io::Result<usize> write_vectored(Slice<const io::IoSlice> bufs) const { return inner.write_vectored(bufs); }
  bool is_write_vectored() const { return true; }
  io::Result<Unit> flush() const { return Ok(); }
  i32 as_raw_fd() const { return inner.fd().raw(); }
  i32 into_raw_fd() { return inner.into_fd().into_raw(); }
  core::fmt::Result fmt_debug(core::fmt::Formatter& f) const { return f.write_str("ChildStdin { .. }"); }

 private:
  friend class Stdio;
  friend class Child;
  sys::unix_::AnonPipe inner;
};

// The read end of one of the child's output streams.
template <class Self>
class ChildOutput : public io::Read<Self> {
 public:
  explicit ChildOutput(sys::unix_::AnonPipe p) : inner(static_cast<sys::unix_::AnonPipe&&>(p)) {}
  ChildOutput(ChildOutput&&) = default;
  ChildOutput& operator=(ChildOutput&&) = default;
  io::Result<usize> read(Slice<u8> buf) const { return inner.read(buf); }
  io::Result<usize> read_vectored(Slice<io::IoSliceMut> bufs) const { return inner.read_vectored(bufs); }
  io::Result<usize> read_to_end(Vec<u8>& buf) const { return inner.read_to_end(buf); }
  io::Initializer initializer() const { return io::Initializer::nop(); }
  i32 as_raw_fd() const { return inner.fd().raw(); }
  i32 into_raw_fd() { return inner.into_fd().into_raw(); }

 private:
  friend class Stdio;
  friend class Child;
  sys::unix_::AnonPipe inner;
};

class ChildStdout : public ChildOutput<ChildStdout> {
 public:
  using ChildOutput::ChildOutput;
  core::fmt::Result fmt_debug(core::fmt::Formatter& f) const { return f.write_str("ChildStdout { .. }"); }
};

class ChildStderr : public ChildOutput<ChildStderr> {
 public:
  using ChildOutput::ChildOutput;
  core::fmt::Result fmt_debug(core::fmt::Formatter& f) const { return f.write_str("ChildStderr { .. }"); }
};

// How a child ended.
class ExitStatus {
 public:
  explicit constexpr ExitStatus(sys::unix_::process::ExitStatus s) : inner(s) {}
  // A raw wait status.
  static constexpr ExitStatus from_raw(i32 raw) { return ExitStatus(sys::unix_::process::ExitStatus(raw)); }
  constexpr i32 into_raw() const { return inner.into_raw(); }
  // Exited with code 0.
  constexpr bool success() const { return inner.success(); }
  // The exit code; none when a signal ended the child.
  Option<i32> code() const { return inner.code(); }
  // The signal that ended the child.
  Option<i32> signal() const { return inner.signal(); }
  constexpr bool core_dumped() const { return inner.core_dumped(); }
  friend constexpr bool operator==(ExitStatus a, ExitStatus b) { return a.inner == b.inner; }
  core::fmt::Result fmt_display(core::fmt::Formatter& f) const { return inner.fmt_display(f); }
  core::fmt::Result fmt_debug(core::fmt::Formatter& f) const {
    return f.debug_tuple("ExitStatus").field(inner).finish();
  }
  const sys::unix_::process::ExitStatus& as_inner() const { return inner; }

 private:
  sys::unix_::process::ExitStatus inner;
};

class ExitCode {
 public:
  explicit constexpr ExitCode(u8 code) : inner(code) {}
  static const ExitCode SUCCESS;
  static const ExitCode FAILURE;
  constexpr i32 as_i32() const { return inner.as_i32(); }
  friend constexpr bool operator==(ExitCode a, ExitCode b) { return a.inner == b.inner; }
  core::fmt::Result fmt_debug(core::fmt::Formatter& f) const {
    return f.debug_tuple("ExitCode").field(inner).finish();
  }
  const sys::unix_::process::ExitCode& as_inner() const { return inner; }

 private:
  sys::unix_::process::ExitCode inner;
};
inline constexpr ExitCode ExitCode::SUCCESS{0};
inline constexpr ExitCode ExitCode::FAILURE{1};

// What a finished child wrote, and how it ended.
struct Output {
  ExitStatus status;
  Vec<u8> stdout;
  Vec<u8> stderr;
  // The streams as quoted text where they are UTF-8, otherwise as bytes.
  TARN_EXPORT core::fmt::Result fmt_debug(core::fmt::Formatter& f) const;
};

// A started child. Dropping it neither waits for nor kills the child; it
// closes the parent's pipe ends.
class Child {
 public:
  Child(sys::unix_::process::Process p, sys::unix_::process::StdioPipes pipes);
  Child(Child&&) = default;
  Child& operator=(Child&&) = default;

  // SIGKILL; refused once the child has been reaped.
  io::Result<Unit> kill() { return handle.kill(); }
  u32 id() const { return handle.id(); }
  // Closes the child's input first, so that a child reading it can finish.
  TARN_EXPORT io::Result<ExitStatus> wait();
  TARN_EXPORT io::Result<Option<ExitStatus>> try_wait();
  // Closes stdin, reads stdout and stderr to their ends (both at once), waits.
  TARN_EXPORT io::Result<Output> wait_with_output();
  TARN_EXPORT core::fmt::Result fmt_debug(core::fmt::Formatter& f) const;
  const sys::unix_::process::Process& as_inner() const { return handle; }

 private:
  sys::unix_::process::Process handle;

 public:
  Option<ChildStdin> stdin;
  Option<ChildStdout> stdout;
  Option<ChildStderr> stderr;
};

// The arguments of a command after argument 0.
class CommandArgs : public core::iter::Iterator<CommandArgs> {
 public:
  explicit CommandArgs(sys::unix_::process::CommandArgs a) : inner(a) {}
  Option<OsStr> next() { return inner.next(); }
  Option<OsStr> next_back() { return inner.next_back(); }
  usize len() const { return inner.len(); }
  bool is_empty() const { return inner.is_empty(); }
  auto begin() { return inner.begin(); }
  auto end() { return inner.end(); }
  core::fmt::Result fmt_debug(core::fmt::Formatter& f) const {
    return f.debug_struct("CommandArgs").field("inner", inner).finish();
  }

 private:
  sys::unix_::process::CommandArgs inner;
};

// The environment changes of a command, in key order.
using CommandEnvs = sys_common::process::CommandEnvs;

class Command {
 public:
  template <AsOsStr P>
  explicit Command(P&& program) : inner(as_os_str(program)) {}
  // The program and its arguments in one go.
  template <AsOsStr P, AsOsStr A>
  Command(P&& program, ::std::initializer_list<A> args) : inner(as_os_str(program)) {
    this->args(args);
  }
  template <AsOsStr P>
  Command(P&& program, ::std::initializer_list<const char*> args) : inner(as_os_str(program)) {
    this->args(args);
  }
  Command(Command&&) = default;
  Command& operator=(Command&&) = default;

  template <AsOsStr A>
  Command& arg(A&& a) {
    inner.arg(as_os_str(a));
    return *this;
  }
  // Any sequence of texts.
  template <class R>
    requires requires(const R& r) {
      { as_os_str(*r.begin()) } -> ::std::same_as<OsStr>;
    }
  Command& args(const R& r) {
    for (const auto& a : r) inner.arg(as_os_str(a));
    return *this;
  }
  template <AsOsStr A>
  Command& args(::std::initializer_list<A> r) {
    for (const auto& a : r) inner.arg(as_os_str(a));
    return *this;
  }
  Command& args(::std::initializer_list<const char*> r) {
    for (const char* a : r) inner.arg(as_os_str(a));
    return *this;
  }
  template <AsOsStr K, AsOsStr V>
  Command& env(K&& key, V&& value) {
    inner.env_mut().set(as_os_str(key), as_os_str(value));
    return *this;
  }
  // Pairs of key and value.
  template <class R>
  Command& envs(const R& r) {
    for (const auto& [k, v] : r) env(k, v);
    return *this;
  }
  template <AsOsStr K>
  Command& env_remove(K&& key) {
    inner.env_mut().remove(as_os_str(key));
    return *this;
  }
  // The child starts from an empty environment.
  Command& env_clear() {
    inner.env_mut().clear();
    return *this;
  }
  template <AsOsStr D>
  Command& current_dir(D&& dir) {
    inner.cwd(as_os_str(dir));
    return *this;
  }
  Command& stdin(Stdio s) {
    inner.stdin(static_cast<sys::unix_::process::Stdio&&>(s.inner));
    return *this;
  }
  Command& stdout(Stdio s) {
    inner.stdout(static_cast<sys::unix_::process::Stdio&&>(s.inner));
    return *this;
  }
  Command& stderr(Stdio s) {
    inner.stderr(static_cast<sys::unix_::process::Stdio&&>(s.inner));
    return *this;
  }
  // What the child sees as argument 0; the program run stays the same.
  template <AsOsStr A>
  Command& arg0(A&& a) {
    inner.set_arg_0(as_os_str(a));
    return *this;
  }
  Command& uid(u32 id) {
    inner.uid(id);
    return *this;
  }
  Command& gid(u32 id) {
    inner.gid(id);
    return *this;
  }
  // Runs `f` in the child between fork and exec, in registration order. It
  // runs in a copy of a possibly multi-threaded process: only
  // async-signal-safe work (no allocation, no locks). An error stops the
  // spawn and is returned by it.
  template <class F>
  Command& pre_exec(F&& f) {
    inner.pre_exec(sys::unix_::process::process_common::PreExec(static_cast<F&&>(f)));
    return *this;
  }

  // Starts the child; streams not configured are inherited.
  TARN_EXPORT io::Result<Child> spawn();
  // Runs the child to its end; stdin is /dev/null unless configured, stdout
  // and stderr are collected unless configured.
  TARN_EXPORT io::Result<Output> output();
  // Runs the child to its end with inherited streams.
  TARN_EXPORT io::Result<ExitStatus> status();
  // Replaces the current process; returns only the reason it could not.
  TARN_EXPORT io::Error exec();

  OsStr get_program() const { return inner.get_program(); }
  CommandArgs get_args() const { return CommandArgs(inner.get_args()); }
  CommandEnvs get_envs() const { return inner.get_envs(); }
  Option<path::Path> get_current_dir() const { return inner.get_current_dir(); }
  core::fmt::Result fmt_debug(core::fmt::Formatter& f) const { return inner.fmt_debug(f); }
  // The library's own view, for its tests and extensions.
  const sys::unix_::process::Command& as_inner() const { return inner; }
  sys::unix_::process::Command& as_inner_mut() { return inner; }

 private:
  sys::unix_::process::Command inner;
};

// Runs the runtime cleanup (at-exit actions, flushing standard output), then
// the C library's exit. Destructors of values on the callers' stacks do not
// run.
[[noreturn]] TARN_EXPORT void exit(i32 code);
// Ends the process at once: no cleanup, no flushing.
[[noreturn]] TARN_EXPORT void abort();
// This process's id.
TARN_EXPORT u32 id();
// The id of this process's parent.
TARN_EXPORT u32 parent_id();

}  // namespace tarn::std::process
