// The process's standard streams as shared, lazily created, locked objects
// (input buffered, output line-buffered, error unbuffered); per-thread
// redirection of printed output; and the rule that a closed standard
// descriptor is a bottomless sink or an empty source.
#pragma once

#include <atomic>

#include "tarn/core/cell.hpp"
#include "tarn/core/fmt/compile.hpp"
#include "tarn/std/error.hpp"
#include "tarn/std/io/buffered/mod.hpp"
#include "tarn/std/io/impls.hpp"
#include "tarn/std/io/print.hpp"
#include "tarn/std/sync/mutex.hpp"
#include "tarn/std/sys/unix/stdio.hpp"
#include "tarn/std/sys_common/remutex.hpp"
#include "tarn/std/sys_common/inner.hpp"

namespace tarn::std::io::stdio {

/// Internal: a closed descriptor (EBADF) reads as end of input and writes as
/// success.
template <class T, class D>
Result<T> handle_ebadf(Result<T> r, D dflt) {
  if (r.is_err() && sys::unix_::stdio::is_ebadf(r.error())) return Ok(T(dflt));
  return r;
}

/// Internal: unbuffered descriptor 0, with the closed-descriptor rule.
class StdinRaw : public Read<StdinRaw> {
 public:
  /// Internal.
  Result<usize> read(Slice<u8> buf) { return handle_ebadf(inner_.read(buf), usize(0)); }
  /// Internal.
  Result<usize> read_vectored(Slice<IoSliceMut> bufs) {
    return handle_ebadf(inner_.read_vectored(bufs), usize(0));
  }
  /// Internal.
  Initializer initializer() const { return Initializer::nop(); }
  /// Internal.
  Result<usize> read_to_end(Vec<u8>& buf) {
    return handle_ebadf(default_read_to_end(inner_, buf), usize(0));
  }
  /// Internal.
  Result<usize> read_to_string(String& text) {
    return handle_ebadf(default_read_to_string(*this, text), usize(0));
  }

 private:
  sys::unix_::stdio::Stdin inner_;
};

/// Internal: unbuffered descriptor 1 or 2, with the closed-descriptor rule.
template <class P>
class OutputRaw {
 public:
  /// Internal.
  Result<usize> write(Bytes data) { return handle_ebadf(inner_.write(data), data.len()); }
  /// Internal.
  Result<usize> write_vectored(Slice<const IoSlice> bufs) {
    usize total = 0;
    for (const IoSlice& b : bufs) total += b.len();
    return handle_ebadf(inner_.write_vectored(bufs), total);
  }
  /// Internal.
  bool is_write_vectored() const { return true; }
  /// Internal.
  Result<Unit> flush() { return handle_ebadf(inner_.flush(), Unit{}); }
  /// Internal.
  Result<Unit> write_all(Bytes data) { return handle_ebadf(default_write_all(inner_, data), Unit{}); }
  /// Internal.
  Result<Unit> write_all_vectored(Slice<IoSlice> bufs) {
    return handle_ebadf(default_write_all_vectored(inner_, bufs), Unit{});
  }
  /// Internal: through this writer's own write_all, which already counts a
  /// closed descriptor as success.
  Result<Unit> write_fmt(const core::fmt::Arguments& args) { return default_write_fmt(*this, args); }

 private:
  P inner_;
};
/// Internal.
using StdoutRaw = OutputRaw<sys::unix_::stdio::Stdout>;
/// Internal.
using StderrRaw = OutputRaw<sys::unix_::stdio::Stderr>;

/// Internal: the process-wide standard input.
using StdinInstance = sync::Mutex<BufReader<StdinRaw>>;
/// Internal: the process-wide standard output.
using StdoutInstance = sys_common::ReentrantMutex<RefCell<LineWriter<StdoutRaw>>>;
/// Internal: the process-wide standard error.
using StderrInstance = sys_common::ReentrantMutex<RefCell<StderrRaw>>;

/// Standard input locked by this thread, with its buffer: reads, `read_line`,
/// `read_until`. Dropping it unlocks.
class StdinLock : public Read<StdinLock>, public BufRead<StdinLock> {
 public:
  /// Internal: made by `Stdin::lock`.
  explicit StdinLock(sync::MutexGuard<BufReader<StdinRaw>> g)
      : guard_(static_cast<sync::MutexGuard<BufReader<StdinRaw>>&&>(g)) {}
  /// Takes the lock over.
  StdinLock(StdinLock&&) = default;
  /// Reads through the buffer; 0 at the end of input (also when descriptor 0 is
  /// closed).
  Result<usize> read(Slice<u8> buf) { return guard_->read(buf); }
  /// Reads into several buffers.
  Result<usize> read_vectored(Slice<IoSliceMut> bufs) { return guard_->read_vectored(bufs); }
  /// Buffers need no zeroing.
  Initializer initializer() const { return Initializer::nop(); }
  /// Appends the rest of the input to `buf`.
  Result<usize> read_to_end(Vec<u8>& buf) { return guard_->read_to_end(buf); }
  /// Appends the rest of the input to `text`; `InvalidData` when not UTF-8.
  Result<usize> read_to_string(String& text) { return guard_->read_to_string(text); }
  /// The buffered bytes, reading more when empty.
  Result<Bytes> fill_buf() { return guard_->fill_buf(); }
  /// Marks `n` buffered bytes as used.
  void consume(usize n) { guard_->consume(n); }
  /// Descriptor 0.
  static constexpr i32 as_raw_fd() { return 0; }
  core::fmt::Result fmt_debug(core::fmt::Formatter& f) const { return f.pad("StdinLock { .. }"); }

 private:
  sync::MutexGuard<BufReader<StdinRaw>> guard_;
};

/// A handle to the process's standard input (buffered, shared by all
/// threads); each call locks it once. `lock()` for many reads.
/// @snippet io.cpp stdin
class TARN_EXPORT Stdin {
 public:
  /// Internal: programs call `stdin()`.
  explicit Stdin(StdinInstance* i) : inner(i) {}
  /// Locks the input for this thread; a poisoned lock is taken anyway.
  StdinLock lock() const;
  /// Reads some bytes; 0 at the end of input.
  Result<usize> read(Slice<u8> buf) const;
  /// Reads into several buffers.
  Result<usize> read_vectored(Slice<IoSliceMut> bufs) const;
  /// Buffers need no zeroing.
  Initializer initializer() const { return Initializer::nop(); }
  /// Appends the rest of the input to `buf`.
  Result<usize> read_to_end(Vec<u8>& buf) const;
  /// Appends the rest of the input to `text`; `InvalidData` when not UTF-8.
  Result<usize> read_to_string(String& text) const;
  /// Fills all of `buf`; `UnexpectedEof` when the input ends first.
  Result<Unit> read_exact(Slice<u8> buf) const;
  /// Appends one line, its "\n" included, to `text`; 0 at the end of input.
  Result<usize> read_line(String& text) const;
  /// The lines of the input, each an `io::Result<String>` without its "\n"
  /// or "\r\n" (see `Lines`); the input stays locked for the walk:
  /// `for (auto line : io::stdin().lines())`.
  Lines<StdinLock> lines() const { return lock().lines(); }
  /// Descriptor 0.
  static constexpr i32 as_raw_fd() { return 0; }
  core::fmt::Result fmt_debug(core::fmt::Formatter& f) const { return f.pad("Stdin { .. }"); }

 private:
  /// Internal: the shared stream.
  StdinInstance* inner;
};

/// Standard output locked by this thread (reentrant: printing from the same
/// thread still works). Writes return their errors instead of panicking, so
/// this is the way to print into a pipe that may close.
class TARN_EXPORT StdoutLock {
 public:
  /// Takes the lock over.
  StdoutLock(StdoutLock&&) = default;
  /// Writes through the line buffer: complete lines go out at once.
  Result<usize> write(Bytes data);
  /// Writes several buffers.
  Result<usize> write_vectored(Slice<const IoSlice> bufs);
  /// True.
  bool is_write_vectored() const { return true; }
  /// Writes out what is buffered.
  Result<Unit> flush();
  /// Writes all of `data`; `BrokenPipe` when the reader is gone.
  Result<Unit> write_all(Bytes data);
  /// Writes all of several buffers.
  Result<Unit> write_all_vectored(Slice<IoSlice> bufs);
  /// Formats into the stream; the first write error is returned. A value whose
  /// formatting prints to the same stream does not fail.
  Result<Unit> write_fmt(const core::fmt::Arguments& args) { return default_write_fmt(*this, args); }
  /// Descriptor 1.
  static constexpr i32 as_raw_fd() { return 1; }
  core::fmt::Result fmt_debug(core::fmt::Formatter& f) const { return f.pad("StdoutLock { .. }"); }

 private:
  friend struct sys_common::Inner;
  // Made by `Stdout::lock`.
  explicit StdoutLock(sys_common::ReentrantMutexGuard<RefCell<LineWriter<StdoutRaw>>> g)
      : guard_(static_cast<decltype(g)&&>(g)) {}
  sys_common::ReentrantMutexGuard<RefCell<LineWriter<StdoutRaw>>> guard_;
};

/// The writer operations of a shared stream handle: each locks the stream for
/// the one call.
template <class Self>
class LockEachCall {
 public:
  /// Writes some of `data` under the lock.
  Result<usize> write(Bytes data) const { return self().lock().write(data); }
  /// Writes several buffers under the lock.
  Result<usize> write_vectored(Slice<const IoSlice> bufs) const {
    return self().lock().write_vectored(bufs);
  }
  /// True.
  bool is_write_vectored() const { return true; }
  /// Flushes under the lock.
  Result<Unit> flush() const { return self().lock().flush(); }
  /// Writes all of `data` under one lock.
  Result<Unit> write_all(Bytes data) const { return self().lock().write_all(data); }
  /// Writes all of several buffers under one lock.
  Result<Unit> write_all_vectored(Slice<IoSlice> bufs) const {
    return self().lock().write_all_vectored(bufs);
  }
  /// Formats under one lock; returns the first write error.
  Result<Unit> write_fmt(const core::fmt::Arguments& args) const {
    return self().lock().write_fmt(args);
  }

 private:
  const Self& self() const { return static_cast<const Self&>(*this); }
};

/// A handle to the process's standard output: line-buffered, shared by all
/// threads, flushed at exit. Each call locks it; `lock()` holds it for many.
/// Unlike `println`, its writes return errors.
/// @snippet io.cpp stdout
class TARN_EXPORT Stdout : public LockEachCall<Stdout> {
 public:
  /// Internal: programs call `stdout()`.
  explicit Stdout(const StdoutInstance* i) : inner(i) {}
  /// Locks the stream for this thread until the lock drops.
  StdoutLock lock() const;
  /// Descriptor 1.
  static constexpr i32 as_raw_fd() { return 1; }
  core::fmt::Result fmt_debug(core::fmt::Formatter& f) const { return f.pad("Stdout { .. }"); }

  /// Internal: the shared stream.
  const StdoutInstance* inner;
};

/// Standard error locked by this thread (reentrant). Writes return their
/// errors.
class TARN_EXPORT StderrLock {
 public:
  /// Takes the lock over.
  StderrLock(StderrLock&&) = default;
  /// Writes some of `data`, unbuffered.
  Result<usize> write(Bytes data);
  /// Writes several buffers.
  Result<usize> write_vectored(Slice<const IoSlice> bufs);
  /// True.
  bool is_write_vectored() const { return true; }
  /// Nothing is buffered: `Ok`.
  Result<Unit> flush();
  /// Writes all of `data`.
  Result<Unit> write_all(Bytes data);
  /// Writes all of several buffers.
  Result<Unit> write_all_vectored(Slice<IoSlice> bufs);
  /// Formats into the stream; the first write error is returned.
  Result<Unit> write_fmt(const core::fmt::Arguments& args) { return default_write_fmt(*this, args); }
  /// Descriptor 2.
  static constexpr i32 as_raw_fd() { return 2; }
  core::fmt::Result fmt_debug(core::fmt::Formatter& f) const { return f.pad("StderrLock { .. }"); }

 private:
  friend struct sys_common::Inner;
  // Made by `Stderr::lock`.
  explicit StderrLock(sys_common::ReentrantMutexGuard<RefCell<StderrRaw>> g)
      : guard_(static_cast<decltype(g)&&>(g)) {}
  sys_common::ReentrantMutexGuard<RefCell<StderrRaw>> guard_;
};

/// A handle to the process's standard error: unbuffered, shared by all
/// threads. Each call locks it; `lock()` holds it for many.
class TARN_EXPORT Stderr : public LockEachCall<Stderr> {
 public:
  /// Internal: programs call `stderr()`.
  explicit Stderr(const StderrInstance* i) : inner(i) {}
  /// Locks the stream for this thread until the lock drops.
  StderrLock lock() const;
  /// Descriptor 2.
  static constexpr i32 as_raw_fd() { return 2; }
  core::fmt::Result fmt_debug(core::fmt::Formatter& f) const { return f.pad("Stderr { .. }"); }

  /// Internal: the shared stream.
  const StderrInstance* inner;
};

/// The process's standard input, created on first use with an 8 KiB buffer.
TARN_EXPORT Stdin stdin();
/// The process's standard output.
TARN_EXPORT Stdout stdout();
/// The process's standard error.
TARN_EXPORT Stderr stderr();

/// A redirected output sink: a writer that can make another box writing to
/// the same place (for handing to a new thread). Tests use it to capture
/// printed output.
class LocalOutput : public DynWrite {
 public:
  /// A second sink writing to the same place.
  virtual BoxDyn<LocalOutput> clone_box() const = 0;
};
/// An owned sink.
using BoxLocalOutput = BoxDyn<LocalOutput>;

/// Replaces this thread's sink for printed output (`print`, `println`); `None`
/// restores standard output. The previous sink is flushed and returned.
/// Threads spawned later inherit it.
TARN_EXPORT Option<BoxLocalOutput> set_print(Option<BoxLocalOutput> sink);
/// The same for error output (`eprint`, `eprintln`) and panic reports.
TARN_EXPORT Option<BoxLocalOutput> set_panic(Option<BoxLocalOutput> sink);

/// Internal: a thread's two sinks.
struct LocalStreams {
  /// Internal: the printed-output sink.
  Option<BoxLocalOutput> out;
  /// Internal: the error-output sink.
  Option<BoxLocalOutput> err;
};
/// Internal: copies of this thread's sinks, for a thread about to be spawned.
TARN_EXPORT LocalStreams clone_io();

/// Internal: set once any thread has been given a sink; until then printing
/// never looks at the per-thread slots.
extern ::std::atomic<bool> LOCAL_STREAMS;
namespace testing {
TARN_EXPORT bool local_streams_used();
}  // namespace testing

namespace stdout_ {
/// Internal: the at-exit step: flush standard output and make it unbuffered.
TARN_EXPORT void cleanup();
}  // namespace stdout_

}  // namespace tarn::std::io::stdio

namespace tarn::std::io {
using stdio::LocalOutput;
using stdio::set_panic;
using stdio::set_print;
using stdio::stderr;
using stdio::Stderr;
using stdio::StderrLock;
using stdio::stdin;
using stdio::Stdin;
using stdio::StdinLock;
using stdio::stdout;
using stdio::Stdout;
using stdio::StdoutLock;
}  // namespace tarn::std::io

namespace tarn {

/// Formats into a byte writer (a file, a `BufWriter`, a standard stream lock):
/// `TARN_TRY(tarn::write(out, "{}\n", line))`. Returns the I/O error of the
/// first failed write, if any.
template <class W, class... A>
  requires(!core::fmt::Write<W> && requires(W& w, const core::fmt::Arguments& a) { w.write_fmt(a); })
[[gnu::always_inline]] inline auto write(
    W& writer, core::fmt::compile::FormatString<::std::type_identity_t<A>...> tmpl, const A&... args) {
  core::fmt::compile::Request<A...> r(tmpl, args...);
  return writer.write_fmt(r.arguments);
}

}  // namespace tarn
