// Internal (the platform layer): programs use the public modules, not this header.
// Starting children (posix_spawnp when the request allows, otherwise fork and
// execvp with a close-on-exec pipe that carries an exec failure back),
// waiting for and killing them, and decoding how they ended.
#pragma once

#include "tarn/core/fmt/builders.hpp"
#include "tarn/std/sys/unix/process/process_common.hpp"

namespace tarn::std::sys::unix_::process::process_inner {

namespace io = ::tarn::std::io;
using process_common::ChildPipes;
using process_common::Command;
using process_common::CStringArray;
using process_common::Stdio;
using process_common::StdioPipes;

// The raw wait status.
class ExitStatus {
 public:
  explicit constexpr ExitStatus(i32 raw) : raw_(raw) {}
  static constexpr ExitStatus from_raw(i32 raw) { return ExitStatus(raw); }
  constexpr i32 into_raw() const { return raw_; }
  constexpr bool success() const { return (raw_ & 0xff7f) == 0; }
  Option<i32> code() const {
    if ((raw_ & 0x7f) == 0) return Some((raw_ >> 8) & 0xff);
    return None;
  }
  Option<i32> signal() const {
    if ((raw_ & 0x7f) != 0) return Some(raw_ & 0x7f);
    return None;
  }
  // Killed by a signal that left a core file.
  constexpr bool core_dumped() const { return (raw_ & 0x7f) != 0 && (raw_ & 0x80) != 0; }
  friend constexpr bool operator==(ExitStatus a, ExitStatus b) { return a.raw_ == b.raw_; }
  // "exit code: N" or "signal: N".
  TARN_EXPORT core::fmt::Result fmt_display(core::fmt::Formatter& f) const;
  core::fmt::Result fmt_debug(core::fmt::Formatter& f) const {
    return f.debug_tuple("ExitStatus").field(raw_).finish();
  }

 private:
  i32 raw_;
};

class ExitCode {
 public:
  explicit constexpr ExitCode(u8 code) : code_(code) {}
  static const ExitCode SUCCESS;
  static const ExitCode FAILURE;
  constexpr i32 as_i32() const { return code_; }
  friend constexpr bool operator==(ExitCode a, ExitCode b) { return a.code_ == b.code_; }
  core::fmt::Result fmt_debug(core::fmt::Formatter& f) const {
    return f.debug_tuple("ExitCode").field(code_).finish();
  }

 private:
  u8 code_;
};
inline constexpr ExitCode ExitCode::SUCCESS{0};
inline constexpr ExitCode ExitCode::FAILURE{1};

// A child; it is reaped at most once, after which its pid may belong to
// another process, so `kill` refuses.
class Process {
 public:
  explicit Process(i32 pid) : pid_(pid), status_(None) {}
  Process(Process&&) = default;
  Process& operator=(Process&&) = default;
  u32 id() const { return static_cast<u32>(pid_); }
  TARN_EXPORT io::Result<Unit> kill();
  TARN_EXPORT io::Result<ExitStatus> wait();
  TARN_EXPORT io::Result<Option<ExitStatus>> try_wait();

 private:
  i32 pid_;
  Option<ExitStatus> status_;
};

struct Spawned {
  Process process;
  StdioPipes pipes;
};

TARN_EXPORT io::Result<Spawned> spawn(Command& cmd, Stdio default_, bool needs_stdin);
// Replaces the current process; returns only with the reason it could not.
TARN_EXPORT io::Error exec(Command& cmd, Stdio default_);

// Whether `spawn` takes posix_spawnp rather than fork for this command.
TARN_EXPORT bool posix_spawn_allowed(const Command& cmd);

// The footer of the failure message a forked child sends before `_exit`.
inline constexpr u8 CLOEXEC_MSG_FOOTER[4] = {'N', 'O', 'E', 'X'};

// The parent's side of the failure pipe: Ok once the child's exec closed its
// end; the child's error, after reaping it, when it sent one. Panics on a
// message that is short or malformed.
TARN_EXPORT io::Result<Unit> read_exec_report(Process& p, const AnonPipe& input);

}  // namespace tarn::std::sys::unix_::process::process_inner
