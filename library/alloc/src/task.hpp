// The heap side of asynchronous tasks: wakers made from an `Arc` of a type
// with `wake() const`, and `Task<T>`, the C++ coroutine type (`Task<T&>`
// returns a reference). A `Task` is a future: polling it runs the coroutine
// to its next suspension. Inside it, `co_await` takes any future (a type
// with `poll(Context&)`), including other tasks, so coroutines and
// hand-written futures compose.
//
//   tarn::task::Task<int> add(tarn::task::Task<int> a, int b) { co_return co_await a + b; }
//
// A task starts only when first polled and frees its coroutine frame when it
// is dropped, finished or not. A panic inside the coroutine unwinds out of
// the `poll` that ran it, to the poller (and so on up through every awaiting
// task, each of which frees its frame on the way); the task is then finished
// and may not be polled again.
#pragma once

#include <coroutine>
#include <cstddef>
#include <new>
#include <type_traits>

#include "tarn/alloc/alloc.hpp"
#include "tarn/alloc/sync.hpp"
#include "tarn/core/alloc/layout.hpp"
#include "tarn/core/future/mod.hpp"
#include "tarn/core/option.hpp"
#include "tarn/core/panicking.hpp"
#include "tarn/core/primitive.hpp"
#include "tarn/core/task/poll.hpp"
#include "tarn/core/task/wake.hpp"

namespace tarn::alloc::task {

using core::task::Context;
using core::task::Poll;
using core::task::RawWaker;
using core::task::RawWakerVTable;
using core::task::Waker;

// ---------------------------------------------------------------------------
// Wakers from an Arc

/// A type a waker can be made of with `waker(Arc<W>)`: it has `wake() const`,
/// which may be called from any thread.
template <class W>
concept Wake = requires(const W& w) { w.wake(); };

namespace detail {
template <Wake W>
struct ArcWaker {
  // The waker's own reference, lent for one call: it goes back to the waker
  // however the call ends, a panic in `wake` included.
  struct Borrowed {
    Arc<W> a;
    ~Borrowed() { (void)Arc<W>::into_raw_inner(static_cast<Arc<W>&&>(a)); }
  };
  static RawWaker clone(const void* p) {
    Borrowed b{Arc<W>::from_raw_inner(p)};
    return RawWaker{Arc<W>::into_raw_inner(b.a.clone()), &VTABLE};
  }
  static void wake(const void* p) {
    Arc<W> a = Arc<W>::from_raw_inner(p);
    a->wake();
  }
  static void wake_by_ref(const void* p) {
    Borrowed b{Arc<W>::from_raw_inner(p)};
    b.a->wake();
  }
  static void drop(const void* p) { Arc<W> a = Arc<W>::from_raw_inner(p); }
  static constexpr RawWakerVTable VTABLE = {&clone, &wake, &wake_by_ref, &drop};
};
}  // namespace detail

/// A waker that calls `w->wake()`; each clone holds one reference to `w`.
///
///     struct Unpark { tarn::thread::Thread t; void wake() const { t.unpark(); } };
///     tarn::task::Waker w = tarn::task::waker(tarn::Arc<Unpark>::new_(Unpark{tarn::thread::current()}));
template <Wake W>
Waker waker(Arc<W> w) {
  return Waker::from_raw(
      RawWaker{Arc<W>::into_raw_inner(static_cast<Arc<W>&&>(w)), &detail::ArcWaker<W>::VTABLE});
}

// ---------------------------------------------------------------------------
// Task

/// A coroutine that is a future (declared here, defined below).
template <class T = void>
class Task;

namespace detail {

template <class T>
using TaskOutput = ::std::conditional_t<::std::is_void_v<T>, Unit, T>;

// What a suspended coroutine waits for: the future inside the current
// `co_await`, polled by the task until it is ready.
struct Awaited {
  void* awaiter = nullptr;
  bool (*poll)(void* awaiter, Context& cx) = nullptr;
};

struct PromiseBase {
  Context* cx = nullptr;
  Awaited awaited;

  // Frames come from the library's allocator, like every other heap block,
  // with the alignment the frame needs: a compiler that knows the frame is
  // over-aligned passes it; otherwise it is assumed from the size.
  static void* operator new(::std::size_t n) {
    return frame_alloc(Layout::from_size_align_unchecked(n, frame_align(n)));
  }
  static void* operator new(::std::size_t n, ::std::align_val_t a) {
    return frame_alloc(Layout::from_size_align_unchecked(n, static_cast<usize>(a)));
  }
  static void operator delete(void* p, ::std::size_t n) {
    Global::dealloc(static_cast<u8*>(p), Layout::from_size_align_unchecked(n, frame_align(n)));
  }
  static void operator delete(void* p, ::std::size_t n, ::std::align_val_t a) {
    Global::dealloc(static_cast<u8*>(p), Layout::from_size_align_unchecked(n, static_cast<usize>(a)));
  }
  static void* frame_alloc(Layout l) {
    void* p = Global::alloc(l);
    if (!p) handle_alloc_error(l);
    return p;
  }
  // The alignment of a frame of `n` bytes when the compiler does not say.
  // Compilers that implement aligned frame allocation (Clang's
  // `__builtin_coro_align` comes with it) call the other form for an
  // over-aligned frame, so this one needs only the default. Others (GCC 12,
  // Clang 14) lay the frame out for its real alignment and still call this
  // form: then the bound is what any frame of this size can need. An object
  // aligned to A > 16 sits at an offset of at least A (the resume and
  // destroy pointers come first) and takes a byte, so A <= bit_floor(n - 1).
  // GCC's frame is a structure, whose size is a multiple of its alignment:
  // A also divides n, which leaves most frames at the default.
  static constexpr usize frame_align([[maybe_unused]] usize n) {
    constexpr usize dflt = alignof(::std::max_align_t);
    usize a = dflt;
#if !__has_builtin(__builtin_coro_align)
    while (n > 1 && a <= (n - 1) / 2) a *= 2;
#if defined(__GNUC__) && !defined(__clang__)
    usize low = n & (~n + 1);
    if (low < a) a = low < dflt ? dflt : low;
#endif
#endif
    return a;
  }

  ::std::suspend_always initial_suspend() noexcept { return {}; }
  ::std::suspend_always final_suspend() noexcept { return {}; }
  // The coroutine's implicit handler would end a panic here (the C++
  // runtime deletes a foreign exception at the end of a handler): raise it
  // again at once, so that it unwinds to the poller. The coroutine then
  // counts as finished.
  void unhandled_exception() { throw; }

  // `co_await f` for any future: poll it once at once; if it is pending,
  // suspend and let the task poll it until it is ready.
  template <class F>
  struct Awaiter {
    F fut;
    Option<core::future::Output<::std::remove_reference_t<F>>> out;

    bool await_ready() const noexcept { return false; }
    template <class P>
    bool await_suspend(::std::coroutine_handle<P> h) {
      PromiseBase& p = h.promise();
      if (step(this, *p.cx)) return false;
      p.awaited = Awaited{this, &step};
      return true;
    }
    // A reference result comes out as the same reference.
    core::future::Output<::std::remove_reference_t<F>> await_resume() {
      if constexpr (::std::is_lvalue_reference_v<core::future::Output<::std::remove_reference_t<F>>>)
        return out.unwrap();
      else
        return out.take().unwrap();
    }
    static bool step(void* self, Context& cx) {
      Awaiter* a = static_cast<Awaiter*>(self);
      auto r = a->fut.poll(cx);
      if (r.is_pending()) return false;
      if constexpr (::std::is_lvalue_reference_v<core::future::Output<::std::remove_reference_t<F>>>)
        a->out = SomeRef(static_cast<decltype(r)&&>(r).unwrap());
      else
        a->out = Some(static_cast<decltype(r)&&>(r).unwrap());
      return true;
    }
  };
  template <class F>
    requires core::future::Future<::std::remove_reference_t<F>>
  Awaiter<F> await_transform(F&& f) {
    // An lvalue future is polled where it is; a temporary moves into the frame.
    return Awaiter<F>{static_cast<F&&>(f), None};
  }
};

template <class T>
struct Promise : PromiseBase {
  Option<T> value;
  Task<T> get_return_object();
  template <class U>
    requires ::std::is_convertible_v<U&&, T>
  void return_value(U&& v) {
    value = Some(T(static_cast<U&&>(v)));
  }
};
// A reference result: `co_return` takes an lvalue, which must outlive the
// task's result; a temporary would dangle, so it is refused.
template <class T>
struct Promise<T&> : PromiseBase {
  Option<T&> value;
  Task<T&> get_return_object();
  void return_value(T& v) { value = SomeRef(v); }
  template <class U>
    requires(!::std::is_lvalue_reference_v<U>)
  void return_value(U&&) {
    static_assert(::std::is_lvalue_reference_v<U>,
                  "a Task<T&> returns a reference: co_return an lvalue that outlives the task, or make the task "
                  "a Task<T> that returns the value");
  }
};
template <>
struct Promise<void> : PromiseBase {
  Option<Unit> value;
  Task<void> get_return_object();
  void return_void() { value = Some(Unit{}); }
};

}  // namespace detail

/// A C++ coroutine that is a future: a function returning `Task<T>` may
/// `co_await` any future (other tasks included) and `co_return`s its `T`.
/// It starts only when first polled and frees its frame when dropped,
/// finished or not. A panic inside unwinds out of the `poll` that ran it
/// (through every awaiting task, each freeing its frame) and finishes the
/// task. `Task<T&>` returns a reference, which `co_await` passes on as the
/// same reference (`co_return` of a temporary does not compile);
/// `Task<void>` gives `Unit`. Frames come from the library's allocator
/// with the alignment their locals need.
///
///     tarn::task::Task<int> add(tarn::task::Task<int> a, int b) { co_return co_await a + b; }
///     tarn::task::Task<int&> slot(tarn::Vec<int>& v) { co_return v[0]; }
///     int n = tarn::task::block_on(add(answer(), 1));
template <class T>
class [[nodiscard]] Task {
 public:
  /// The coroutine's promise, as C++ looks it up.
  using promise_type = detail::Promise<T>;
  /// What the task gives when ready: `T`, or `Unit` for `Task<void>`.
  using Output = detail::TaskOutput<T>;

  /// Takes `o`'s coroutine over.
  Task(Task&& o) noexcept : h_(o.h_) { o.h_ = nullptr; }
  /// Drops this task's coroutine, then takes `o`'s over.
  Task& operator=(Task&& o) noexcept {
    if (this != &o) {
      release();
      h_ = o.h_;
      o.h_ = nullptr;
    }
    return *this;
  }
  /// Not copyable: one owner per coroutine.
  Task(const Task&) = delete;
  /// Not copyable.
  Task& operator=(const Task&) = delete;
  /// Destroys the frame wherever the coroutine stopped, with every local and
  /// every future it was awaiting.
  ~Task() { release(); }

  /// Runs the coroutine until it next waits or finishes. Polling a finished
  /// task panics "`Task` polled after completion"; a panic inside the
  /// coroutine (or a future it awaits) unwinds out of this call.
  Poll<Output> poll(Context& cx, const Location& loc = Location::caller()) {
    if (!h_ || h_.done()) core::panicking::panic("`Task` polled after completion", loc);
    promise_type& p = h_.promise();
    // A panic, whether from the awaited future or from the coroutine's own
    // code, finishes the task: its frame goes with the unwinding, so the
    // coroutine's locals are dropped as if the panic had passed through it.
    struct OnUnwind {
      Task* t;
      bool armed = true;
      ~OnUnwind() {
        if (!armed) return;
        t->h_.promise().cx = nullptr;
        t->release();
      }
    } on_unwind{this};
    if (p.awaited.poll) {
      if (!p.awaited.poll(p.awaited.awaiter, cx)) {
        on_unwind.armed = false;
        return core::task::Pending;
      }
      p.awaited = detail::Awaited{};
    }
    p.cx = &cx;
    h_.resume();
    p.cx = nullptr;
    on_unwind.armed = false;
    if (!h_.done()) return core::task::Pending;
    if constexpr (::std::is_void_v<T>)
      return core::task::Ready(Unit{});
    else if constexpr (::std::is_lvalue_reference_v<T>)
      return core::task::ReadyRef(p.value.unwrap());
    else
      return core::task::Ready(p.value.take().unwrap());
  }
  /// Whether the task returned, panicked or was moved from: polling it again
  /// would panic.
  bool is_finished() const { return !h_ || h_.done(); }

 private:
  friend struct detail::Promise<T>;
  explicit Task(::std::coroutine_handle<promise_type> h) : h_(h) {}
  void release() {
    if (h_) h_.destroy();
    h_ = nullptr;
  }
  ::std::coroutine_handle<promise_type> h_;
};

template <class T>
Task<T> detail::Promise<T>::get_return_object() {
  return Task<T>(::std::coroutine_handle<Promise<T>>::from_promise(*this));
}
template <class T>
Task<T&> detail::Promise<T&>::get_return_object() {
  return Task<T&>(::std::coroutine_handle<Promise<T&>>::from_promise(*this));
}
inline Task<void> detail::Promise<void>::get_return_object() {
  return Task<void>(::std::coroutine_handle<Promise<void>>::from_promise(*this));
}

}  // namespace tarn::alloc::task

namespace tarn::task {
using namespace ::tarn::alloc::task;
}  // namespace tarn::task
