// Threads: the shared `Thread` handle with its id, name and parker, the
// current thread, parking, sleeping, and spawning through `Builder`.
#pragma once

#include <type_traits>

#include "tarn/alloc/boxed.hpp"
#include "tarn/alloc/string.hpp"
#include "tarn/alloc/sync.hpp"
#include "tarn/alloc/vec.hpp"
#include "tarn/core/fmt/mod.hpp"
#include "tarn/core/option.hpp"
#include "tarn/core/result.hpp"
#include "tarn/core/time.hpp"
#include "tarn/std/io/error.hpp"
#include "tarn/std/sys_common/backtrace.hpp"
#include "tarn/std/io/stdio.hpp"
#include "tarn/std/panicking.hpp"
#include "tarn/std/sys/unix/thread.hpp"
#include "tarn/std/sys_common/thread.hpp"
#include "tarn/std/sys_common/thread_parker/futex.hpp"
#include "tarn/std/sys_common/inner.hpp"

namespace tarn::std::thread {

using core::time::Duration;

/// A non-zero number naming a thread, unique for the life of the process
/// (never reused). Compared and ordered as numbers.
class ThreadId {
 public:
  /// The number.
  u64 as_u64() const { return id_; }
  /// Equal ids are the same thread.
  friend bool operator==(ThreadId, ThreadId) = default;
  /// Orders by creation.
  friend auto operator<=>(ThreadId, ThreadId) = default;
  /// A fresh id. Panics "failed to generate unique thread ID: bitspace exhausted"
  /// after 2^64 - 1 ids.
  TARN_EXPORT static ThreadId new_();
  core::fmt::Result fmt_debug(core::fmt::Formatter& f) const { return f.debug_tuple("ThreadId").field(id_).finish(); }

 private:
  explicit ThreadId(u64 v) : id_(v) {}
  u64 id_;
};

namespace detail {
// The shared state behind a `Thread` handle.
struct Inner {
  Option<Vec<u8>> name;  // the name's bytes and a terminating NUL
  ThreadId id;
  sys_common::thread_parker::Parker parker;  // the token `park` waits on
  Inner(Option<Vec<u8>> n, ThreadId i) : name(static_cast<Option<Vec<u8>>&&>(n)), id(i) {}
};
}  // namespace detail

/// A shared handle of a thread: its id, its name and its parking token.
/// `current()` gives this thread's; copies come from `clone()`.
/// @snippet thread.cpp thread
class TARN_EXPORT Thread {
 public:
  /// A handle for a thread about to be started. Panics "thread name may not
  /// contain interior null bytes".
  static Thread new_(Option<String> name, const Location& loc = Location::caller());

  /// The thread's id.
  ThreadId id() const { return inner_->id; }
  /// The name given through `Builder::name`; "main" for the main thread under
  /// `TARN_MAIN`; `None` otherwise.
  Option<Str> name() const;
  /// The name with its NUL, for the C library; null when unnamed.
  const char* cname() const {
    return inner_->name.is_some() ? reinterpret_cast<const char*>(inner_->name->as_ptr()) : nullptr;
  }
  /// Wakes the thread from `park`, or makes its next `park` return at once.
  void unpark() const { const_cast<detail::Inner&>(*inner_).parker.unpark(); }
  /// Another handle of the same thread.
  Thread clone() const { return Thread(inner_); }
  /// Whether both handles are of the same thread.
  static bool ptr_eq(const Thread& a, const Thread& b) { return Arc<detail::Inner>::ptr_eq(a.inner_, b.inner_); }
  core::fmt::Result fmt_debug(core::fmt::Formatter& f) const {
    return f.debug_struct("Thread").field("id", id()).field("name", name()).finish();
  }

 private:
  friend struct sys_common::Inner;
  explicit Thread(Arc<detail::Inner> i) : inner_(static_cast<Arc<detail::Inner>&&>(i)) {}
  // The platform part of the handle: its parking token, parked only by the
  // thread it belongs to.
  sys_common::thread_parker::Parker& as_inner() const { return const_cast<detail::Inner&>(*inner_).parker; }
  Arc<detail::Inner> inner_;
};

/// This thread's handle. Panics "use of std::thread::current() is not possible
/// after the thread's local data has been destroyed" in a thread-local's
/// destructor.
TARN_EXPORT Thread current(const Location& loc = Location::caller());
/// Blocks until `unpark` is called on this thread's handle (an earlier
/// `unpark` makes it return at once). May also return spuriously: check the
/// condition in a loop.
TARN_EXPORT void park();
/// `park`, but for at most `dur`.
TARN_EXPORT void park_timeout(Duration dur);
/// `park_timeout` in milliseconds.
TARN_EXPORT void park_timeout_ms(u32 ms);
/// Sleeps for at least `dur`, resuming after signals; zero makes no call.
TARN_EXPORT void sleep(Duration dur);
/// `sleep` in milliseconds.
TARN_EXPORT void sleep_ms(u32 ms);
/// Gives the processor to another thread (`sched_yield`).
TARN_EXPORT void yield_now();

/// The error of thread creation: an `io::Error`.
using Error = io::error::Error;

/// Whether this thread is unwinding from a panic (for example in a destructor).
inline bool panicking() { return std::panicking::panicking(); }

/// The number of processors online (at least 1). A `NotFound` error "The
/// number of hardware threads is not known for the target platform" when the
/// count is not known.
TARN_EXPORT Result<usize, Error> available_concurrency();

/// What `join` gives: the thread's value, or its panic payload (a `BoxAny`
/// holding the message as `Str` or `String`).
template <class T>
using ThreadResult = Result<T, BoxAny>;

/// Internal: the result slot a spawned thread fills.
template <class T>
struct Packet {
  /// Internal: the value or the panic payload, once the thread has ended.
  mutable Option<ThreadResult<T>> result;
};

template <class T>
class JoinHandle;

/// Internal: panics "JoinHandle::join called on a thread that was already joined".
[[noreturn]] TARN_EXPORT TARN_COLD void joined_twice(const Location& loc);

namespace detail {
// The steps a new thread takes before the user function: its OS name, the
// inherited output sinks, and its record with the stack guard.
TARN_EXPORT void start_thread(const Thread& their_thread, io::stdio::LocalStreams streams);
}  // namespace detail

/// Spawns a thread with a name or a stack size; a creation failure is an error
/// here instead of a panic.
/// @snippet thread.cpp builder
class Builder {
 public:
  /// No name, the default stack size.
  Builder() = default;
  /// The thread's name (shown in panic messages and by `ps`); replaces an
  /// earlier one. A NUL in it makes `spawn` panic "thread name may not contain
  /// interior null bytes".
  Builder name(String n) && {
    name_ = Some(static_cast<String&&>(n));
    return static_cast<Builder&&>(*this);
  }
  /// The stack size in bytes; rounded up to the page size and the system's
  /// minimum. Without it, `TARN_MIN_STACK` in the environment or 2 MiB.
  Builder stack_size(usize size) && {
    stack_size_ = Some(size);
    return static_cast<Builder&&>(*this);
  }
  /// The name set, if any.
  const Option<String>& get_name() const { return name_; }
  /// The stack size set, if any.
  const Option<usize>& get_stack_size() const { return stack_size_; }
  core::fmt::Result fmt_debug(core::fmt::Formatter& f) const {
    Option<Str> n = name_.is_some() ? Option<Str>(Some(name_->as_str())) : Option<Str>(None);
    return f.debug_struct("Builder").field("name", n).field("stack_size", stack_size_).finish();
  }

  // A creation failure is returned; see `std::thread::spawn` for the
  // panicking form.
  /// Starts a thread running `f()`; the OS error (`WouldBlock` for too many
  /// threads, ...) when it cannot be created. The new thread inherits the
  /// captured output of the spawning one.
  template <class F>
  auto spawn(F f) && -> Result<JoinHandle<::std::invoke_result_t<F&>>, Error>;

 private:
  Option<String> name_;
  Option<usize> stack_size_;
};

/// Owns a spawned thread: `join` waits for it and gives its result. Dropping
/// the handle without joining detaches the thread. Move-only.
template <class T>
class JoinHandle {
 public:
  /// Takes the thread over.
  JoinHandle(JoinHandle&&) = default;
  /// The thread's handle.
  const Thread& thread() const { return thread_; }
  /// Waits for the thread and gives its result (`Unit` for a `void` function),
  /// or `Err` with its panic payload. Like `std::thread::join`, it is called on
  /// the handle itself and uses it up: a second call panics "JoinHandle::join
  /// called on a thread that was already joined".
  ThreadResult<::std::conditional_t<::std::is_void_v<T>, Unit, T>> join(
      const Location& loc = Location::caller()) {
    if (joined_) [[unlikely]]
      joined_twice(loc);
    joined_ = true;
    static_cast<sys::unix_::thread::Thread&&>(native_).join();
    return static_cast<Option<ThreadResult<V>>&&>(packet_->result).unwrap();
  }
  /// Whether `join` was called.
  bool is_joined() const { return joined_; }

 private:
  using V = ::std::conditional_t<::std::is_void_v<T>, Unit, T>;
  friend class Builder;
  JoinHandle(sys::unix_::thread::Thread n, Thread t, Arc<Packet<V>> p)
      : native_(static_cast<sys::unix_::thread::Thread&&>(n)),
        thread_(static_cast<Thread&&>(t)),
        packet_(static_cast<Arc<Packet<V>>&&>(p)) {}
  sys::unix_::thread::Thread native_;
  Thread thread_;
  Arc<Packet<V>> packet_;
  bool joined_ = false;
};

/// Internal: the panic of `spawn` when a thread cannot be created.
[[noreturn]] TARN_EXPORT TARN_COLD void spawn_failed(const Error& e, const Location& loc);

/// The thread gets its name, its stack, the spawner's captured output and a
/// panic catcher that stores the payload for `join`.
template <class F>
auto Builder::spawn(F f) && -> Result<JoinHandle<::std::invoke_result_t<F&>>, Error> {
  using R = ::std::invoke_result_t<F&>;
  using V = ::std::conditional_t<::std::is_void_v<R>, Unit, R>;
  usize stack = stack_size_.is_some() ? *stack_size_ : sys_common::thread::min_stack();
  Thread my_thread = Thread::new_(static_cast<Option<String>&&>(name_));
  Thread their_thread = my_thread.clone();
  Arc<Packet<V>> my_packet = Arc<Packet<V>>::new_();
  Arc<Packet<V>> their_packet = my_packet.clone();
  io::stdio::LocalStreams streams = io::stdio::clone_io();
  auto main = [f = static_cast<F&&>(f), their_thread = static_cast<Thread&&>(their_thread),
               their_packet = static_cast<Arc<Packet<V>>&&>(their_packet),
               streams = static_cast<io::stdio::LocalStreams&&>(streams)]() mutable {
    detail::start_thread(their_thread, static_cast<io::stdio::LocalStreams&&>(streams));
    their_packet->result.insert(
        std::panicking::try_([&] { return std::sys_common::backtrace::__tarn_begin_short_backtrace(f); }));
  };
  Result<sys::unix_::thread::Thread, i32> native =
      sys::unix_::thread::Thread::new_(stack, BoxFnOnce<void()>(static_cast<decltype(main)&&>(main)));
  if (native.is_err()) return Err(Error::from_raw_os_error(native.error()));
  return Ok(JoinHandle<R>(static_cast<decltype(native)&&>(native).value(),
                          static_cast<Thread&&>(my_thread), static_cast<Arc<Packet<V>>&&>(my_packet)));
}

// Panics "failed to spawn thread" when the thread cannot be created.
/// Starts a thread running `f()` and returns its handle. Panics "failed to
/// spawn thread" with the OS error when the thread cannot be created; use
/// `Builder::spawn` to get the error instead.
/// @snippet thread.cpp spawn
template <class F>
JoinHandle<::std::invoke_result_t<F&>> spawn(F f, const Location& loc = Location::caller()) {
  auto r = Builder().spawn(static_cast<F&&>(f));
  if (r.is_err()) spawn_failed(r.error(), loc);
  return static_cast<decltype(r)&&>(r).value();
}

}  // namespace tarn::std::thread
