/*
 * Builds the three standard streams on first use in static storage and routes printed text to them
 * or to a per-thread sink. A handle is just a pointer to the shared instance; its lock() gives the
 * guard that all bytes pass through. print_to offers the text to the thread's sink, falls back to
 * the global stream, and turns an error into a panic. LOCAL_STREAMS lets printing skip the
 * thread-local slots until a sink has been set. Creating standard output also queues cleanup,
 * which flushes it at exit.
 */
#include "tarn/std/io/stdio.hpp"

#include <new>

#include "tarn/alloc/fmt.hpp"
#include "tarn/core/fmt/compile.hpp"
#include "tarn/core/panicking.hpp"
#include "tarn/std/panicking.hpp"
#include "tarn/std/sync/once.hpp"
#include "tarn/std/sys_common/at_exit_imp.hpp"
#include "tarn/std/thread/local.hpp"

namespace tarn::std::io::stdio {

namespace {

// A value created on first use under a Once and never destroyed, so the
// streams stay usable while the process shuts down.
template <class T>
class Lazy {
 public:
  // Must stay constexpr: the instances below are constinit, so they are ready before any dynamic
  // initializer that prints.
  constexpr Lazy() = default;
  template <class F>
  T& get(F&& make) {
    // Only the call that wins the Once runs its `make`, which must construct a T at the given
    // address; later calls ignore theirs.
    once_.call_once([&] { make(static_cast<void*>(storage_)); });
    return *ptr();
  }
  bool is_initialized() const { return once_.is_completed(); }
  // Does not check that the T exists: call it only after get() or once is_initialized() is true.
  T* ptr() { return ::std::launder(reinterpret_cast<T*>(storage_)); }

 private:
  sync::Once once_;
  alignas(T) unsigned char storage_[sizeof(T)] = {};
};

constinit Lazy<StdinInstance> STDIN_INSTANCE;
constinit Lazy<StdoutInstance> STDOUT_INSTANCE;
constinit Lazy<StderrInstance> STDERR_INSTANCE;

// The guard only hands out shared access; the cell inside is where mutation
// is checked, at run time.
template <class T>
RefCell<T>& cell(const RefCell<T>& c) {
  // Casting const away is defined here because the instances are created as non-const objects
  // inside Lazy's storage.
  return const_cast<RefCell<T>&>(c);
}

// This thread's redirection sink.
using Slot = RefCell<Option<BoxLocalOutput>>;

// A copy of the sink for a new thread, under a shared borrow of the slot.
Option<BoxLocalOutput> clone_sink(const Slot& slot) {
  auto sink = slot.borrow();
  if (sink->is_none()) return None;
  return Some((**sink)->clone_box());
}

TARN_THREAD_LOCAL(Slot, LOCAL_STDOUT, Slot());
TARN_THREAD_LOCAL(Slot, LOCAL_STDERR, Slot());

Option<BoxLocalOutput> set_slot(const thread::LocalKey<Slot>& key, Option<BoxLocalOutput> sink) {
  // Clearing a sink when none was ever set has nothing to undo, so the slot is not touched.
  if (sink.is_none() && !LOCAL_STREAMS.load(::std::memory_order_relaxed)) return None;
  // The old sink is out of its slot before it is flushed, so anything its flush prints goes to the
  // new sink or the global stream. A flush error is dropped.
  Option<BoxLocalOutput> old =
      key.with([&](Slot& s) { return s.replace(static_cast<Option<BoxLocalOutput>&&>(sink)); });
  if (old.is_some()) (void)(*old)->flush();
  // Relaxed order is enough: a thread looks only at its own slot and sees its own earlier store.
  // The flag is never reset.
  LOCAL_STREAMS.store(true, ::std::memory_order_relaxed);
  return old;
}

}  // namespace

::std::atomic<bool> LOCAL_STREAMS{false};
namespace testing {
bool local_streams_used() { return LOCAL_STREAMS.load(::std::memory_order_relaxed); }
}  // namespace testing

Stdin stdin() {
  return Stdin(&STDIN_INSTANCE.get([](void* p) {
    ::new (p) StdinInstance(sys::unix_::stdio::STDIN_BUF_SIZE, StdinRaw());
  }));
}

Stdout stdout() {
  return Stdout(&STDOUT_INSTANCE.get([](void* p) {
    // Refused once the at-exit queue has run; then nothing flushes at exit.
    (void)sys_common::at_exit_imp::push(BoxFnOnce<void()>([] { stdout_::cleanup(); }));
    auto* i = ::new (p) StdoutInstance(LineWriter<StdoutRaw>(StdoutRaw()));
    // Runs once the object is at its final address and still inside the Once, so no caller can
    // lock the mutex before init.
    i->init();
  }));
}

// Needs no at-exit step, unlike stdout(), because nothing is buffered.
Stderr stderr() {
  return Stderr(&STDERR_INSTANCE.get([](void* p) {
    auto* i = ::new (p) StderrInstance(StderrRaw());
    i->init();
  }));
}

StdinLock Stdin::lock() const {
  auto r = inner->lock();
  if (r.is_ok()) return StdinLock(static_cast<decltype(r)&&>(r).value());
  // The error of a poisoned lock still carries the guard, so a panic in an earlier holder does not
  // make input unusable.
  return StdinLock(static_cast<decltype(r)&&>(r).error().into_inner());
}
// The temporary lock lives until the full expression ends, so it covers one whole call but not the
// gap between two.
Result<usize> Stdin::read(Slice<u8> buf) const { return lock().read(buf); }
Result<usize> Stdin::read_vectored(Slice<IoSliceMut> bufs) const {
  return lock().read_vectored(bufs);
}
Result<usize> Stdin::read_to_end(Vec<u8>& buf) const { return lock().read_to_end(buf); }
Result<usize> Stdin::read_to_string(String& text) const { return lock().read_to_string(text); }
Result<Unit> Stdin::read_exact(Slice<u8> buf) const { return lock().read_exact(buf); }
Result<usize> Stdin::read_line(String& text) const { return lock().read_line(text); }

StdoutLock Stdout::lock() const { return sys_common::Inner::from_inner<StdoutLock>(inner->lock()); }

// The cell is borrowed for this one call, not for the guard's lifetime. The mutex is reentrant, so
// one thread may hold several StdoutLocks; a longer borrow would make their writes collide.
Result<usize> StdoutLock::write(Bytes data) {
  auto w = cell(*guard_).borrow_mut();
  return LineWriterShim<StdoutRaw>(w->buf_writer()).write(data);
}
Result<usize> StdoutLock::write_vectored(Slice<const IoSlice> bufs) {
  auto w = cell(*guard_).borrow_mut();
  return LineWriterShim<StdoutRaw>(w->buf_writer()).write_vectored(bufs);
}
// Goes to the inner buffer rather than the line shim, so an unfinished line is written out too.
Result<Unit> StdoutLock::flush() {
  auto w = cell(*guard_).borrow_mut();
  return w->buf_writer().flush();
}
Result<Unit> StdoutLock::write_all(Bytes data) {
  auto w = cell(*guard_).borrow_mut();
  return LineWriterShim<StdoutRaw>(w->buf_writer()).write_all(data);
}
Result<Unit> StdoutLock::write_all_vectored(Slice<IoSlice> bufs) {
  auto w = cell(*guard_).borrow_mut();
  LineWriterShim<StdoutRaw> shim(w->buf_writer());
  return default_write_all_vectored(shim, bufs);
}

StderrLock Stderr::lock() const { return sys_common::Inner::from_inner<StderrLock>(inner->lock()); }

Result<usize> StderrLock::write(Bytes data) { return cell(*guard_).borrow_mut()->write(data); }
Result<usize> StderrLock::write_vectored(Slice<const IoSlice> bufs) {
  return cell(*guard_).borrow_mut()->write_vectored(bufs);
}
Result<Unit> StderrLock::flush() { return cell(*guard_).borrow_mut()->flush(); }
Result<Unit> StderrLock::write_all(Bytes data) {
  return cell(*guard_).borrow_mut()->write_all(data);
}
Result<Unit> StderrLock::write_all_vectored(Slice<IoSlice> bufs) {
  return cell(*guard_).borrow_mut()->write_all_vectored(bufs);
}

Option<BoxLocalOutput> set_print(Option<BoxLocalOutput> sink) {
  return set_slot(LOCAL_STDOUT, static_cast<Option<BoxLocalOutput>&&>(sink));
}
Option<BoxLocalOutput> set_panic(Option<BoxLocalOutput> sink) {
  return set_slot(LOCAL_STDERR, static_cast<Option<BoxLocalOutput>&&>(sink));
}

LocalStreams clone_io() {
  if (!LOCAL_STREAMS.load(::std::memory_order_relaxed)) return LocalStreams{};
  LocalStreams s;
  s.out = LOCAL_STDOUT.with([](Slot& slot) { return clone_sink(slot); });
  s.err = LOCAL_STDERR.with([](Slot& slot) { return clone_sink(slot); });
  return s;
}

namespace {

// One guard covers text and newline, so no other thread can print between them. A failed text
// write returns before the newline.
template <class Stream>
Result<Unit> write_global(const Stream& stream, const core::fmt::Arguments& args, bool newline) {
  auto lock = stream.lock();
  TARN_TRY(lock.write_fmt(args));
  if (newline) TARN_TRY(lock.write_all(Bytes(reinterpret_cast<const u8*>("\n"), 1)));
  return Ok();
}

Result<Unit> write_sink(LocalOutput& sink, const core::fmt::Arguments& args, bool newline) {
  TARN_TRY(sink.write_fmt(args));
  if (newline) TARN_TRY(sink.write_all(Bytes(reinterpret_cast<const u8*>("\n"), 1)));
  return Ok();
}

// The sink leaves its slot while it writes, so a print from inside the sink
// reaches the global stream instead of recursing.
template <class Global>
void print_to(const core::fmt::Arguments& args, const thread::LocalKey<Slot>& local,
              Global global, Str label, bool newline) {
  // None means that no sink took the text. A sink's failure is Some(error), so it leads to the
  // panic below, not to a second try on the global stream.
  Option<Result<Unit>> done;
  if (LOCAL_STREAMS.load(::std::memory_order_relaxed)) {
    Slot* slot = local.get();  // null while the thread tears down its locals
    if (slot) {
      Option<BoxLocalOutput> sink = slot->take();
      if (sink.is_some()) {
        done = Some(write_sink(**sink, args, newline));
        // Looked up again because the sink's own code ran in between; if the slot is gone by now,
        // the sink is dropped with this scope.
        slot = local.get();
        if (slot) slot->get_mut() = static_cast<Option<BoxLocalOutput>&&>(sink);
      }
    }
  }
  // global() is called only here, so output that goes to a sink does not create the global stream.
  if (done.is_none()) done = Some(write_global(global(), args, newline));
  // By now the stream lock is released and the sink is back in its slot, so the panic report can
  // use both.
  if (done->is_err())
    std::panicking::begin_panic_fmt(tarn::format_args("failed printing to {}: {}", label, done->error()),
                                    Location::caller());
}

}  // namespace

void _print(const core::fmt::Arguments& args, bool newline) {
  print_to(args, LOCAL_STDOUT, &stdout, "stdout", newline);
}

void _eprint(const core::fmt::Arguments& args, bool newline) {
  print_to(args, LOCAL_STDERR, &stderr, "stderr", newline);
}

namespace stdout_ {

void cleanup() {
  // Avoids creating the stream at exit just to flush it.
  if (!STDOUT_INSTANCE.is_initialized()) return;
  // Never block: another thread may hold the lock, or a guard was leaked.
  auto g = STDOUT_INSTANCE.ptr()->try_lock();
  // Text still buffered stays unwritten in this case.
  if (g.is_none()) return;
  auto w = cell(**g).borrow_mut();
  // Dropping the old writer flushes it (errors are lost); capacity 0 makes
  // every later write go straight to the descriptor.
  LineWriter<StdoutRaw>* lw = &*w;
  // Replaced in place, under lock and borrow, because existing handles keep pointing at this
  // instance and must find a live writer there afterwards.
  lw->~LineWriter();
  ::new (static_cast<void*>(lw)) LineWriter<StdoutRaw>(0, StdoutRaw());
}

}  // namespace stdout_

}  // namespace tarn::std::io::stdio
