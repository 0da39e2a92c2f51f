// Scoped threads: `thread::scope` runs a function that may spawn threads
// borrowing from the caller's stack, and returns only once every one of them
// has finished. A thread that panicked and was not joined makes the scope
// panic with "a scoped thread panicked".
#pragma once

#include <atomic>

#include "tarn/std/panic.hpp"
#include "tarn/std/thread/mod.hpp"

namespace tarn::std::thread {

/// Internal: what a scope and its threads share.
struct ScopeData {
  /// Internal: threads still running.
  mutable ::std::atomic<usize> num_running{0};
  /// Internal: panics of threads whose handle has not taken the payload through join.
  mutable ::std::atomic<usize> unclaimed_panics{0};
  /// Internal: the thread waiting in `scope`.
  Thread main_thread;
  /// Internal.
  explicit ScopeData(Thread t) : main_thread(static_cast<Thread&&>(t)) {}
};

/// Owns a thread spawned in a `Scope`; `join` waits for it before the scope
/// ends. Move-only.
template <class T>
class ScopedJoinHandle {
 public:
  /// The value `join` gives: `T`, or `Unit` for `void`.
  using V = ::std::conditional_t<::std::is_void_v<T>, Unit, T>;
  /// Takes the thread over.
  ScopedJoinHandle(ScopedJoinHandle&&) = default;
  /// The thread's handle.
  const Thread& thread() const { return thread_; }
  /// Waits for the thread and gives its result or its panic payload; a payload
  /// taken here no longer makes the scope panic. Uses the handle up, as
  /// `JoinHandle::join` does.
  ThreadResult<V> join(const Location& loc = Location::caller()) {
    if (joined_) [[unlikely]]
      joined_twice(loc);
    joined_ = true;
    static_cast<sys::unix_::thread::Thread&&>(native_).join();
    ThreadResult<V> r = static_cast<Option<ThreadResult<V>>&&>(packet_->result).unwrap();
    if (r.is_err()) scope_->unclaimed_panics.fetch_sub(1, ::std::memory_order_relaxed);
    return r;
  }

 private:
  template <class>
  friend class ScopeSpawner;
  friend class Scope;
  ScopedJoinHandle(sys::unix_::thread::Thread n, Thread t, Arc<Packet<V>> p, Arc<ScopeData> s)
      : native_(static_cast<sys::unix_::thread::Thread&&>(n)),
        thread_(static_cast<Thread&&>(t)),
        packet_(static_cast<Arc<Packet<V>>&&>(p)),
        scope_(static_cast<Arc<ScopeData>&&>(s)) {}
  sys::unix_::thread::Thread native_;
  Thread thread_;
  Arc<Packet<V>> packet_;
  Arc<ScopeData> scope_;
  bool joined_ = false;
};

/// Spawns threads that may borrow from the stack of the `scope` call.
class Scope {
 public:
  /// Made by `scope` only.
  explicit Scope(Arc<ScopeData> d) : data_(static_cast<Arc<ScopeData>&&>(d)) {}
  /// Not copyable.
  Scope(const Scope&) = delete;

  // Panics "failed to spawn thread" when the thread cannot be created.
  /// Starts a thread running `f()`. Panics "failed to spawn thread" when the
  /// thread cannot be created.
  template <class F>
  ScopedJoinHandle<::std::invoke_result_t<F&>> spawn(F f, const Location& loc = Location::caller()) {
    auto r = spawn_with(Builder(), static_cast<F&&>(f));
    if (r.is_err()) spawn_failed(r.error(), loc);
    return static_cast<decltype(r)&&>(r).value();
  }

  /// Starts a thread with `b`'s name and stack size; the OS error when it cannot
  /// be created.
  template <class F>
  auto spawn_with(Builder b, F f) -> Result<ScopedJoinHandle<::std::invoke_result_t<F&>>, Error> {
    using R = ::std::invoke_result_t<F&>;
    using V = typename ScopedJoinHandle<R>::V;
    usize stack = b.get_stack_size().is_some() ? *b.get_stack_size() : sys_common::thread::min_stack();
    Option<String> name;
    if (b.get_name().is_some()) name = Some(b.get_name()->clone());
    Thread my_thread = Thread::new_(static_cast<Option<String>&&>(name));
    Arc<Packet<V>> my_packet = Arc<Packet<V>>::new_();
    io::stdio::LocalStreams streams = io::stdio::clone_io();
    data_->num_running.fetch_add(1, ::std::memory_order_relaxed);
    auto main = [f = Option<F>(Some(static_cast<F&&>(f))), their_thread = my_thread.clone(),
                 their_packet = my_packet.clone(), scope = data_.clone(),
                 streams = static_cast<io::stdio::LocalStreams&&>(streams)]() mutable {
      detail::start_thread(their_thread, static_cast<io::stdio::LocalStreams&&>(streams));
      ThreadResult<V> r =
          std::panicking::try_([&] { return std::sys_common::backtrace::__tarn_begin_short_backtrace(*f); });
      // The closure may hold borrows of the scope's stack: it goes first.
      f.reset();
      if (r.is_err()) scope->unclaimed_panics.fetch_add(1, ::std::memory_order_relaxed);
      their_packet->result.insert(static_cast<ThreadResult<V>&&>(r));
      if (scope->num_running.fetch_sub(1, ::std::memory_order_release) == 1) scope->main_thread.unpark();
    };
    Result<sys::unix_::thread::Thread, i32> native =
        sys::unix_::thread::Thread::new_(stack, BoxFnOnce<void()>(static_cast<decltype(main)&&>(main)));
    if (native.is_err()) {
      data_->num_running.fetch_sub(1, ::std::memory_order_relaxed);
      return Err(Error::from_raw_os_error(native.error()));
    }
    return Ok(ScopedJoinHandle<R>(static_cast<decltype(native)&&>(native).value(),
                                  static_cast<Thread&&>(my_thread),
                                  static_cast<Arc<Packet<V>>&&>(my_packet), data_.clone()));
  }

 private:
  Arc<ScopeData> data_;
};

/// Internal: the panic "a scoped thread panicked".
[[noreturn]] TARN_EXPORT TARN_COLD void scoped_thread_panicked(const Location& loc);

// Runs `f(scope)`, waits for every thread spawned in it, then returns `f`'s
// result (or continues its panic).
/// Runs `f(scope)`, waits for every thread spawned in it, then returns `f`'s
/// result (or continues its panic). A thread that panicked and was not joined
/// makes it panic "a scoped thread panicked" once all have finished.
/// @snippet thread.cpp scope
template <class F>
auto scope(F&& f, const Location& loc = Location::caller()) {
  Arc<ScopeData> data = Arc<ScopeData>::new_(current());
  Scope s(data.clone());
  auto r = std::panicking::try_([&] { return f(s); });
  while (data->num_running.load(::std::memory_order_acquire) != 0) park();
  if (r.is_err()) panic::resume_unwind(static_cast<decltype(r)&&>(r).error());
  if (data->unclaimed_panics.load(::std::memory_order_relaxed) != 0) scoped_thread_panicked(loc);
  return static_cast<decltype(r)&&>(r).value();
}

}  // namespace tarn::std::thread
