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

struct RawWaker {
  const void* data;
  const RawWakerVTable* vtable;
};

struct RawWakerVTable {
  RawWaker (*clone)(const void* data);
  void (*wake)(const void* data);
  void (*wake_by_ref)(const void* data);
  void (*drop)(const void* data);
};

namespace detail {
inline RawWaker noop_clone(const void*);
inline void noop(const void*) {}
inline constexpr RawWakerVTable NOOP_VTABLE = {&noop_clone, &noop, &noop, &noop};
inline RawWaker noop_clone(const void*) { return RawWaker{nullptr, &NOOP_VTABLE}; }
}  // namespace detail

class Waker {
 public:
  // Takes ownership of `raw`, whose table must keep the contract above.
  static Waker from_raw(RawWaker raw) { return Waker(raw); }
  // A waker that does nothing when woken: for polling where no one waits.
  static Waker noop() { return Waker(RawWaker{nullptr, &detail::NOOP_VTABLE}); }

  Waker(Waker&& o) noexcept : raw_(o.raw_) { o.raw_.vtable = nullptr; }
  Waker& operator=(Waker&& o) noexcept {
    if (this != &o) {
      release();
      raw_ = o.raw_;
      o.raw_.vtable = nullptr;
    }
    return *this;
  }
  // Copies are explicit (`clone`), since each may cost a reference count.
  Waker(const Waker&) = delete;
  Waker& operator=(const Waker&) = delete;
  ~Waker() { release(); }

  Waker clone() const { return Waker(raw_.vtable->clone(raw_.data)); }
  // Wakes the task and uses this waker up.
  void wake() && {
    RawWaker r = raw_;
    raw_.vtable = nullptr;
    r.vtable->wake(r.data);
  }
  void wake_by_ref() const { raw_.vtable->wake_by_ref(raw_.data); }
  // Whether both surely wake the same task (false may still mean the same
  // one): lets a future skip replacing a waker it already holds.
  bool will_wake(const Waker& o) const { return raw_.data == o.raw_.data && raw_.vtable == o.raw_.vtable; }
  const void* data() const { return raw_.data; }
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

// What a poll receives: for now only the waker to call once it can make
// progress. It lives for the one call.
class Context {
 public:
  static Context from_waker(const Waker& w) { return Context(w); }
  const Waker& waker() const { return *waker_; }
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;

 private:
  explicit Context(const Waker& w) : waker_(&w) {}
  const Waker* waker_;
};

}  // namespace tarn::core::task

namespace tarn::task {
using namespace ::tarn::core::task;
}  // namespace tarn::task
