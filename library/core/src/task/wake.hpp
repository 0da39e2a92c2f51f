// Wakers: how a pending computation asks to be polled again. A `Waker` is a
// data pointer and a table of four functions (`RawWakerVTable`); whoever
// builds one decides what waking means (unpark a thread, queue a task). A
// `Context` carries the waker of the current poll.
//
// The table's contract: `clone` returns a `RawWaker` for the same task (and
// takes whatever reference it needs), `wake` wakes and releases this waker's
// resources, `wake_by_ref` wakes without releasing, `drop` releases. All four
// may be called from any thread.
#pragma once

#include "tarn/core/primitive.hpp"

namespace tarn::core::task {

struct RawWakerVTable;

/// The parts of a `Waker`: a data pointer and the table of functions that
/// act on it. Whoever builds one owns what `data` refers to until `drop`.
struct RawWaker {
  /// What the functions act on (a task, a thread handle, ...).
  const void* data;
  /// The functions.
  const RawWakerVTable* vtable;
};

/// What waking means for one kind of waker: four functions on the data
/// pointer, each callable from any thread.
///
///     static const tarn::task::RawWakerVTable VT = {&clone, &wake, &wake_by_ref, &drop};
///     tarn::task::Waker w = tarn::task::Waker::from_raw({task_ptr, &VT});
struct RawWakerVTable {
  /// A new `RawWaker` for the same task, taking whatever reference it needs.
  RawWaker (*clone)(const void* data);
  /// Wakes the task and releases this waker's resources.
  void (*wake)(const void* data);
  /// Wakes the task, releasing nothing.
  void (*wake_by_ref)(const void* data);
  /// Releases this waker's resources.
  void (*drop)(const void* data);
};

namespace detail {
inline RawWaker noop_clone(const void*);
inline void noop(const void*) {}
inline constexpr RawWakerVTable NOOP_VTABLE = {&noop_clone, &noop, &noop, &noop};
inline RawWaker noop_clone(const void*) { return RawWaker{nullptr, &NOOP_VTABLE}; }
}  // namespace detail

/// The handle a pending computation keeps to be polled again: `wake()` it
/// (from any thread) once progress is possible. Move-only; `clone()` makes
/// another for the same task. Debug shows "Waker { data: .., vtable: .. }".
///
///     Option<tarn::task::Waker> waiter;
///     waiter = Some(cx.waker().clone());              // in poll, before Pending
///     std::move(*waiter.take()).wake();               // later, from any thread
class Waker {
 public:
  /// Takes ownership of `raw`, whose table must keep the contract of
  /// `RawWakerVTable`.
  static Waker from_raw(RawWaker raw) { return Waker(raw); }
  /// A waker that does nothing when woken: for polling where no one waits.
  static Waker noop() { return Waker(RawWaker{nullptr, &detail::NOOP_VTABLE}); }

  /// Takes `o`'s waker over.
  Waker(Waker&& o) noexcept : raw_(o.raw_) { o.raw_.vtable = nullptr; }
  /// Drops this waker, then takes `o`'s over.
  Waker& operator=(Waker&& o) noexcept {
    if (this != &o) {
      release();
      raw_ = o.raw_;
      o.raw_.vtable = nullptr;
    }
    return *this;
  }
  /// Not copyable: copies are explicit (`clone`), since each may cost a
  /// reference count.
  Waker(const Waker&) = delete;
  /// Not copyable.
  Waker& operator=(const Waker&) = delete;
  /// Releases the waker (its table's `drop`).
  ~Waker() { release(); }

  /// Another waker for the same task.
  Waker clone() const { return Waker(raw_.vtable->clone(raw_.data)); }
  /// Wakes the task and uses this waker up: `std::move(w).wake()`.
  void wake() && {
    RawWaker r = raw_;
    raw_.vtable = nullptr;
    r.vtable->wake(r.data);
  }
  /// Wakes the task, keeping this waker.
  void wake_by_ref() const { raw_.vtable->wake_by_ref(raw_.data); }
  /// Whether both surely wake the same task (false may still mean the same
  /// one): lets a future skip replacing a waker it already holds.
  bool will_wake(const Waker& o) const { return raw_.data == o.raw_.data && raw_.vtable == o.raw_.vtable; }
  /// The data pointer.
  const void* data() const { return raw_.data; }
  /// The function table.
  const RawWakerVTable* vtable() const { return raw_.vtable; }

  template <class F>
  auto fmt_debug(F& f) const {
    return f.debug_struct("Waker")
        .field("data", raw_.data)
        .field("vtable", static_cast<const void*>(raw_.vtable))
        .finish();
  }

 private:
  explicit Waker(RawWaker r) : raw_(r) {}
  void release() {
    if (raw_.vtable) raw_.vtable->drop(raw_.data);
    raw_.vtable = nullptr;
  }
  RawWaker raw_;
};

/// What a poll receives: the waker to call once the computation can make
/// progress. It lives for the one call; a future that returns `Pending`
/// keeps a `clone()` of the waker, not the context.
///
///     tarn::task::Waker w = tarn::task::Waker::noop();
///     tarn::task::Context cx = tarn::task::Context::from_waker(w);
///     auto r = fut.poll(cx);
class Context {
 public:
  /// A context lending `w`, which must outlive it.
  static Context from_waker(const Waker& w) { return Context(w); }
  /// The waker of this poll.
  const Waker& waker() const { return *waker_; }
  /// Not copyable: it lives for one poll.
  Context(const Context&) = delete;
  /// Not copyable.
  Context& operator=(const Context&) = delete;

 private:
  explicit Context(const Waker& w) : waker_(&w) {}
  const Waker* waker_;
};

}  // namespace tarn::core::task

namespace tarn::task {
using namespace ::tarn::core::task;
}  // namespace tarn::task
