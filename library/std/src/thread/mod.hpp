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

namespace tarn::std::thread {

using core::time::Duration;

// A non-zero number, unique for the life of the process.
class ThreadId {
 public:
  u64 as_u64() const { return id_; }
  friend bool operator==(ThreadId, ThreadId) = default;
  friend auto operator<=>(ThreadId, ThreadId) = default;
  // Panics "failed to generate unique thread ID: bitspace exhausted".
  TARN_EXPORT static ThreadId new_();
  core::fmt::Result fmt_debug(core::fmt::Formatter& f) const { return f.debug_tuple("ThreadId").field(id_).finish(); }

 private:
  explicit ThreadId(u64 v) : id_(v) {}
  u64 id_;
};

struct Inner {
  Option<Vec<u8>> name;  // the name's bytes and a terminating NUL
  ThreadId id;
  sys_common::thread_parker::Parker parker;
  Inner(Option<Vec<u8>> n, ThreadId i) : name(static_cast<Option<Vec<u8>>&&>(n)), id(i) {}
};

class TARN_EXPORT Thread {
 public:
  // Panics "thread name may not contain interior null bytes".
  static Thread new_(Option<String> name, const Location& loc = Location::caller());

  ThreadId id() const { return inner_->id; }
  // Without the NUL.
  Option<Str> name() const;
  // With the NUL, for the C library; null when unnamed.
  const char* cname() const {
    return inner_->name.is_some() ? reinterpret_cast<const char*>(inner_->name->as_ptr()) : nullptr;
  }
  void unpark() const { const_cast<Inner&>(*inner_).parker.unpark(); }
  Thread clone() const { return Thread(inner_); }
  // The parker is only parked by the thread it belongs to.
  sys_common::thread_parker::Parker& parker() const { return const_cast<Inner&>(*inner_).parker; }
  static bool ptr_eq(const Thread& a, const Thread& b) { return Arc<Inner>::ptr_eq(a.inner_, b.inner_); }
  core::fmt::Result fmt_debug(core::fmt::Formatter& f) const {
    return f.debug_struct("Thread").field("id", id()).field("name", name()).finish();
  }

 private:
  explicit Thread(Arc<Inner> i) : inner_(static_cast<Arc<Inner>&&>(i)) {}
  Arc<Inner> inner_;
};

// This thread's handle; panics "use of std::thread::current() is not
// possible after the thread's local data has been destroyed".
TARN_EXPORT Thread current(const Location& loc = Location::caller());
TARN_EXPORT void park();
TARN_EXPORT void park_timeout(Duration dur);
TARN_EXPORT void park_timeout_ms(u32 ms);
TARN_EXPORT void sleep(Duration dur);
TARN_EXPORT void sleep_ms(u32 ms);
TARN_EXPORT void yield_now();

using Error = io::error::Error;

// Whether this thread is unwinding from a panic.
inline bool panicking() { return std::panicking::panicking(); }

// `Err` with kind NotFound when the count is not known.
TARN_EXPORT Result<usize, Error> available_concurrency();

// The result slot a spawned thread fills: its value, or its panic payload.
template <class T>
using ThreadResult = Result<T, BoxAny>;

template <class T>
struct Packet {
  mutable Option<ThreadResult<T>> result;
};

template <class T>
class JoinHandle;

// "JoinHandle::join called on a thread that was already joined"
[[noreturn]] TARN_EXPORT TARN_COLD void joined_twice(const Location& loc);

namespace detail {
// The steps a new thread takes before the user function: its OS name, the
// inherited output sinks, and its record with the stack guard.
TARN_EXPORT void start_thread(const Thread& their_thread, io::stdio::LocalStreams streams);
}  // namespace detail

class Builder {
 public:
  Builder() = default;
  // Replaces an earlier name.
  Builder name(String n) && {
    name_ = Some(static_cast<String&&>(n));
    return static_cast<Builder&&>(*this);
  }
  Builder stack_size(usize size) && {
    stack_size_ = Some(size);
    return static_cast<Builder&&>(*this);
  }
  const Option<String>& get_name() const { return name_; }
  const Option<usize>& get_stack_size() const { return stack_size_; }
  core::fmt::Result fmt_debug(core::fmt::Formatter& f) const {
    Option<Str> n = name_.is_some() ? Option<Str>(Some(name_->as_str())) : Option<Str>(None);
    return f.debug_struct("Builder").field("name", n).field("stack_size", stack_size_).finish();
  }

  // A creation failure is returned; see `std::thread::spawn` for the
  // panicking form.
  template <class F>
  auto spawn(F f) && -> Result<JoinHandle<::std::invoke_result_t<F&>>, Error>;

 private:
  Option<String> name_;
  Option<usize> stack_size_;
};

template <class T>
class JoinHandle {
 public:
  JoinHandle(JoinHandle&&) = default;
  const Thread& thread() const { return thread_; }
  // Waits for the thread and gives its result; `T` of void is `Unit`. Like
  // `std::thread::join`, it is called on the handle itself and uses it up:
  // a second call panics.
  ThreadResult<::std::conditional_t<::std::is_void_v<T>, Unit, T>> join(
      const Location& loc = Location::caller()) {
    if (joined_) [[unlikely]]
      joined_twice(loc);
    joined_ = true;
    static_cast<sys::unix_::thread::Thread&&>(native_).join();
    return static_cast<Option<ThreadResult<V>>&&>(packet_->result).unwrap();
  }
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

[[noreturn]] TARN_EXPORT TARN_COLD void spawn_failed(const Error& e, const Location& loc);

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
template <class F>
JoinHandle<::std::invoke_result_t<F&>> spawn(F f, const Location& loc = Location::caller()) {
  auto r = Builder().spawn(static_cast<F&&>(f));
  if (r.is_err()) spawn_failed(r.error(), loc);
  return static_cast<decltype(r)&&>(r).value();
}

}  // namespace tarn::std::thread
