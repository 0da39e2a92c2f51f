#include "tarn/std/sync/once.hpp"

#include "tarn/core/option.hpp"
#include "tarn/core/panicking.hpp"
#include "tarn/std/sys/unix/assert.hpp"
#include "tarn/std/thread/mod.hpp"

namespace tarn::std::sync::once {

namespace {

// A waiting thread's node; its pointer alignment leaves the state bits free.
struct Waiter {
  Option<std::thread::Thread> thread;
  ::std::atomic<bool> signaled{false};
  Waiter* next;
  Waiter(std::thread::Thread t, Waiter* n) : thread(Some(static_cast<std::thread::Thread&&>(t))), next(n) {}
};
static_assert(alignof(Waiter) >= 4);

// The running thread's guard: publishes the outcome and wakes every waiter,
// also when the initialiser unwinds.
struct WaiterQueue {
  ::std::atomic<usize>* state_and_queue;
  usize set_state_on_drop_to = POISONED;

  ~WaiterQueue() noexcept(false) {
    usize queue = state_and_queue->exchange(set_state_on_drop_to, ::std::memory_order_acq_rel);
    sys::unix_::assert_eq_i64(static_cast<i64>(queue & STATE_MASK), static_cast<i64>(RUNNING));
    // Newest first. A node may vanish as soon as it is signalled, so its
    // `next` and `thread` are taken out before.
    Waiter* w = reinterpret_cast<Waiter*>(queue & ~STATE_MASK);
    while (w != nullptr) {
      Waiter* next = w->next;
      std::thread::Thread t = w->thread.take().unwrap();
      w->signaled.store(true, ::std::memory_order_release);
      t.unpark();
      w = next;
    }
  }
};

void wait(::std::atomic<usize>& state_and_queue, usize current) {
  for (;;) {
    if ((current & STATE_MASK) != RUNNING) return;
    std::thread::Thread me = std::thread::current();
    Waiter node(me.clone(), reinterpret_cast<Waiter*>(current & ~STATE_MASK));
    usize me_word = reinterpret_cast<usize>(&node) | RUNNING;
    if (!state_and_queue.compare_exchange_strong(current, me_word, ::std::memory_order_release,
                                                 ::std::memory_order_relaxed))
      continue;  // `current` now holds the value seen
    // The parker remembers an unpark that comes before the park, so the
    // wake-up cannot be lost; spurious returns just park again.
    while (!node.signaled.load(::std::memory_order_acquire)) sys_common::Inner::as_inner(me).park();
    return;
  }
}

}  // namespace

void Once::call_inner(bool ignore_poisoning, FnRef<void(OnceState&)> init, const Location& loc) const {
  usize state = state_and_queue_.load(::std::memory_order_acquire);
  for (;;) {
    if (state == COMPLETE) return;
    if (state == POISONED && !ignore_poisoning)
      core::panicking::panic("Once instance has previously been poisoned", loc);
    if (state == INCOMPLETE || state == POISONED) {
      if (!state_and_queue_.compare_exchange_strong(state, RUNNING, ::std::memory_order_acquire,
                                                    ::std::memory_order_acquire))
        continue;
      WaiterQueue guard{&state_and_queue_};
      OnceState s(state == POISONED);
      init(s);
      guard.set_state_on_drop_to = s.set_state_on_drop_to();
      return;
    }
    if ((state & STATE_MASK) != RUNNING)
      core::panicking::panic("assertion failed: state_and_queue & STATE_MASK == RUNNING", loc);
    wait(state_and_queue_, state);
    state = state_and_queue_.load(::std::memory_order_acquire);
  }
}

}  // namespace tarn::std::sync::once
