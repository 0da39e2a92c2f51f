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

namespace tarn::std::io::stdio {

// A closed descriptor (EBADF) reads as end of input and writes as success.
template <class T, class D>
Result<T> handle_ebadf(Result<T> r, D dflt) {
  if (r.is_err() && sys::unix_::stdio::is_ebadf(r.error())) return Ok(T(dflt));
  return r;
}

class StdinRaw : public Read<StdinRaw> {
 public:
  Result<usize> read(Slice<u8> buf) { return handle_ebadf(inner_.read(buf), usize(0)); }
  Result<usize> read_vectored(Slice<IoSliceMut> bufs) {
    return handle_ebadf(inner_.read_vectored(bufs), usize(0));
  }
  Initializer initializer() const { return Initializer::nop(); }
  Result<usize> read_to_end(Vec<u8>& buf) {
    return handle_ebadf(default_read_to_end(inner_, buf), usize(0));
  }
  Result<usize> read_to_string(String& text) {
    return handle_ebadf(default_read_to_string(*this, text), usize(0));
  }

 private:
  sys::unix_::stdio::Stdin inner_;
};

template <class P>
class OutputRaw {
 public:
  Result<usize> write(Bytes data) { return handle_ebadf(inner_.write(data), data.len()); }
  Result<usize> write_vectored(Slice<const IoSlice> bufs) {
    usize total = 0;
    for (const IoSlice& b : bufs) total += b.len();
    return handle_ebadf(inner_.write_vectored(bufs), total);
  }
  bool is_write_vectored() const { return true; }
  Result<Unit> flush() { return handle_ebadf(inner_.flush(), Unit{}); }
  Result<Unit> write_all(Bytes data) { return handle_ebadf(default_write_all(inner_, data), Unit{}); }
  Result<Unit> write_all_vectored(Slice<IoSlice> bufs) {
    return handle_ebadf(default_write_all_vectored(inner_, bufs), Unit{});
  }
  // Through this writer's own write_all, which already counts a closed
  // descriptor as success.
  Result<Unit> write_fmt(const core::fmt::Arguments& args) { return default_write_fmt(*this, args); }

 private:
  P inner_;
};
using StdoutRaw = OutputRaw<sys::unix_::stdio::Stdout>;
using StderrRaw = OutputRaw<sys::unix_::stdio::Stderr>;

using StdinInstance = sync::Mutex<BufReader<StdinRaw>>;
using StdoutInstance = sys_common::ReentrantMutex<RefCell<LineWriter<StdoutRaw>>>;
using StderrInstance = sys_common::ReentrantMutex<RefCell<StderrRaw>>;

class StdinLock : public Read<StdinLock>, public BufRead<StdinLock> {
 public:
  explicit StdinLock(sync::MutexGuard<BufReader<StdinRaw>> g)
      : guard_(static_cast<sync::MutexGuard<BufReader<StdinRaw>>&&>(g)) {}
  StdinLock(StdinLock&&) = default;
  Result<usize> read(Slice<u8> buf) { return guard_->read(buf); }
  Result<usize> read_vectored(Slice<IoSliceMut> bufs) { return guard_->read_vectored(bufs); }
  Initializer initializer() const { return Initializer::nop(); }
  Result<usize> read_to_end(Vec<u8>& buf) { return guard_->read_to_end(buf); }
  Result<usize> read_to_string(String& text) { return guard_->read_to_string(text); }
  Result<Bytes> fill_buf() { return guard_->fill_buf(); }
  void consume(usize n) { guard_->consume(n); }
  static constexpr i32 as_raw_fd() { return 0; }
  core::fmt::Result fmt_debug(core::fmt::Formatter& f) const { return f.pad("StdinLock { .. }"); }

 private:
  sync::MutexGuard<BufReader<StdinRaw>> guard_;
};

// A handle to the shared standard input; each call locks it once.
class TARN_EXPORT Stdin {
 public:
  explicit Stdin(StdinInstance* i) : inner(i) {}
  // A poisoned lock is taken anyway.
  StdinLock lock() const;
  Result<usize> read(Slice<u8> buf) const;
  Result<usize> read_vectored(Slice<IoSliceMut> bufs) const;
  Initializer initializer() const { return Initializer::nop(); }
  Result<usize> read_to_end(Vec<u8>& buf) const;
  Result<usize> read_to_string(String& text) const;
  Result<Unit> read_exact(Slice<u8> buf) const;
  Result<usize> read_line(String& text) const;
  static constexpr i32 as_raw_fd() { return 0; }
  core::fmt::Result fmt_debug(core::fmt::Formatter& f) const { return f.pad("Stdin { .. }"); }

 private:
  StdinInstance* inner;
};

// Standard output locked by this thread (reentrant). Each write borrows the
// cell only for its own duration.
class TARN_EXPORT StdoutLock {
 public:
  explicit StdoutLock(sys_common::ReentrantMutexGuard<RefCell<LineWriter<StdoutRaw>>> g)
      : guard_(static_cast<decltype(g)&&>(g)) {}
  StdoutLock(StdoutLock&&) = default;
  Result<usize> write(Bytes data);
  Result<usize> write_vectored(Slice<const IoSlice> bufs);
  bool is_write_vectored() const { return true; }
  Result<Unit> flush();
  Result<Unit> write_all(Bytes data);
  Result<Unit> write_all_vectored(Slice<IoSlice> bufs);
  // The cell is borrowed only inside each piece written, so a value whose
  // formatting prints to the same stream does not fail.
  Result<Unit> write_fmt(const core::fmt::Arguments& args) { return default_write_fmt(*this, args); }
  static constexpr i32 as_raw_fd() { return 1; }
  core::fmt::Result fmt_debug(core::fmt::Formatter& f) const { return f.pad("StdoutLock { .. }"); }

 private:
  sys_common::ReentrantMutexGuard<RefCell<LineWriter<StdoutRaw>>> guard_;
};

// The writer operations of a shared stream handle: each locks the stream for
// the one call.
template <class Self>
class LockEachCall {
 public:
  Result<usize> write(Bytes data) const { return self().lock().write(data); }
  Result<usize> write_vectored(Slice<const IoSlice> bufs) const {
    return self().lock().write_vectored(bufs);
  }
  bool is_write_vectored() const { return true; }
  Result<Unit> flush() const { return self().lock().flush(); }
  Result<Unit> write_all(Bytes data) const { return self().lock().write_all(data); }
  Result<Unit> write_all_vectored(Slice<IoSlice> bufs) const {
    return self().lock().write_all_vectored(bufs);
  }
  Result<Unit> write_fmt(const core::fmt::Arguments& args) const {
    return self().lock().write_fmt(args);
  }

 private:
  const Self& self() const { return static_cast<const Self&>(*this); }
};

class TARN_EXPORT Stdout : public LockEachCall<Stdout> {
 public:
  explicit Stdout(const StdoutInstance* i) : inner(i) {}
  StdoutLock lock() const;
  static constexpr i32 as_raw_fd() { return 1; }
  core::fmt::Result fmt_debug(core::fmt::Formatter& f) const { return f.pad("Stdout { .. }"); }

  const StdoutInstance* inner;
};

class TARN_EXPORT StderrLock {
 public:
  explicit StderrLock(sys_common::ReentrantMutexGuard<RefCell<StderrRaw>> g)
      : guard_(static_cast<decltype(g)&&>(g)) {}
  StderrLock(StderrLock&&) = default;
  Result<usize> write(Bytes data);
  Result<usize> write_vectored(Slice<const IoSlice> bufs);
  bool is_write_vectored() const { return true; }
  Result<Unit> flush();
  Result<Unit> write_all(Bytes data);
  Result<Unit> write_all_vectored(Slice<IoSlice> bufs);
  // The cell is borrowed only inside each piece written, so a value whose
  // formatting prints to the same stream does not fail.
  Result<Unit> write_fmt(const core::fmt::Arguments& args) { return default_write_fmt(*this, args); }
  static constexpr i32 as_raw_fd() { return 2; }
  core::fmt::Result fmt_debug(core::fmt::Formatter& f) const { return f.pad("StderrLock { .. }"); }

 private:
  sys_common::ReentrantMutexGuard<RefCell<StderrRaw>> guard_;
};

class TARN_EXPORT Stderr : public LockEachCall<Stderr> {
 public:
  explicit Stderr(const StderrInstance* i) : inner(i) {}
  StderrLock lock() const;
  static constexpr i32 as_raw_fd() { return 2; }
  core::fmt::Result fmt_debug(core::fmt::Formatter& f) const { return f.pad("Stderr { .. }"); }

  const StderrInstance* inner;
};

TARN_EXPORT Stdin stdin();
TARN_EXPORT Stdout stdout();
TARN_EXPORT Stderr stderr();

// A redirected output sink: a writer that can make another box writing to
// the same place (for handing to a new thread).
class LocalOutput : public DynWrite {
 public:
  virtual BoxDyn<LocalOutput> clone_box() const = 0;
};
using BoxLocalOutput = BoxDyn<LocalOutput>;

// Replace this thread's sink for printed output (`set_print`) or for error
// output and panic reports (`set_panic`); the previous sink is flushed and
// returned.
TARN_EXPORT Option<BoxLocalOutput> set_print(Option<BoxLocalOutput> sink);
TARN_EXPORT Option<BoxLocalOutput> set_panic(Option<BoxLocalOutput> sink);

struct LocalStreams {
  Option<BoxLocalOutput> out;
  Option<BoxLocalOutput> err;
};
// Copies of this thread's sinks, for a thread about to be spawned.
TARN_EXPORT LocalStreams clone_io();

// Set once any thread has been given a sink; until then printing never
// looks at the per-thread slots.
extern ::std::atomic<bool> LOCAL_STREAMS;
namespace testing {
// Whether LOCAL_STREAMS is set.
TARN_EXPORT bool local_streams_used();
}  // namespace testing

namespace stdout_ {
// The at-exit step: flush standard output and make it unbuffered.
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

// Formats into a byte writer (a file, a `BufWriter`, a standard stream
// lock): the I/O error of the first failed write, if any.
template <class W, class... A>
  requires(!core::fmt::Write<W> && requires(W& w, const core::fmt::Arguments& a) { w.write_fmt(a); })
[[gnu::always_inline]] inline auto write(
    W& writer, core::fmt::compile::FormatString<::std::type_identity_t<A>...> tmpl, const A&... args) {
  core::fmt::compile::Request<A...> r(tmpl, args...);
  return writer.write_fmt(r.arguments);
}

}  // namespace tarn
