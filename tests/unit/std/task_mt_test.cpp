// block_on on one thread, woken from others: a wake that comes before,
// during or after the poll that asked for it is never lost; spurious wakes
// only cost polls; wakers cloned, sent and dropped across threads in large
// numbers leave nothing behind.
#include <gtest/gtest.h>

#include "support/prelude.hpp"

namespace atomic = tarn::sync::atomic;
using tarn::task::Context;
using tarn::task::Pending;
using tarn::task::Poll;
using tarn::task::Ready;
using tarn::task::Task;
using tarn::task::Waker;

namespace {

// A value another thread delivers: pending until `put`, which wakes the
// waker registered by the latest poll.
struct Slot {
  tarn::sync::Mutex<Option<int>> value;
  tarn::sync::Mutex<Option<Waker>> waiter;
  atomic::AtomicUsize polls{0};

  void put(int v) const {
    *value.lock().unwrap() = Some(v);
    Option<Waker> w = waiter.lock().unwrap()->take();
    if (w.is_some()) static_cast<Waker&&>(*w).wake();
  }
};

struct Receive {
  const Slot* slot;
  Poll<int> poll(Context& cx) {
    slot->polls.fetch_add(1, atomic::Relaxed);
    // The waker goes in before the value is checked, so a `put` between
    // the two still finds it.
    *slot->waiter.lock().unwrap() = Some(cx.waker().clone());
    Option<int> v = slot->value.lock().unwrap()->take();
    if (v.is_some()) return Ready(*v);
    return Pending;
  }
};

TEST(BlockOn, ReadyAtOnceNeedsNoWake) {
  EXPECT_EQ(tarn::task::block_on(tarn::future::ready(9)), 9);
  auto t = []() -> Task<void> { co_return; };
  tarn::task::block_on(t());
}

TEST(BlockOn, WakeFromAnotherThread) {
  for (int round = 0; round < 50; ++round) {
    auto slot = Arc<Slot>::new_();
    auto sender = tarn::thread::spawn([slot, round] { slot->put(round); });
    EXPECT_EQ(tarn::task::block_on(Receive{slot.get()}), round);
    sender.join().unwrap();
    EXPECT_GE(slot->polls.load(atomic::Relaxed), 1u);
  }
}

Task<int> add_two(const Slot* a, const Slot* b) {
  int x = co_await Receive{a};
  int y = co_await Receive{b};
  co_return x + y;
}

// A reference chosen by a value another thread sends.
Task<int&> cell_named_by(const Slot* s, Vec<int>& cells) {
  int i = co_await Receive{s};
  co_return cells[usize(i)];
}

TEST(BlockOn, AReferenceResultComesBackAsTheSameReference) {
  Vec<int> cells;
  for (int i = 0; i < 4; ++i) cells.push(i);
  auto s = Arc<Slot>::new_();
  auto sender = tarn::thread::spawn([s] { s->put(2); });
  int& r = tarn::task::block_on(cell_named_by(s.get(), cells));
  EXPECT_EQ(&r, &cells[2]);
  sender.join().unwrap();
}

TEST(BlockOn, ATaskAwaitingValuesFromTwoThreads) {
  auto a = Arc<Slot>::new_();
  auto b = Arc<Slot>::new_();
  auto ta = tarn::thread::spawn([a] { a->put(40); });
  auto tb = tarn::thread::spawn([b] { b->put(2); });
  EXPECT_EQ(tarn::task::block_on(add_two(a.get(), b.get())), 42);
  ta.join().unwrap();
  tb.join().unwrap();
}

// Wakes far more often than there is progress: each poll returns pending
// until the last of `total` wakes has come.
struct Countdown {
  const atomic::AtomicUsize* woken;
  usize total;
  tarn::sync::Mutex<Option<Waker>>* waiter;
  usize polls = 0;
  Poll<usize> poll(Context& cx) {
    ++polls;
    *waiter->lock().unwrap() = Some(cx.waker().clone());
    if (woken->load(atomic::Acquire) == total) return Ready(polls);
    return Pending;
  }
};

TEST(BlockOn, SpuriousWakesOnlyCostPolls) {
  atomic::AtomicUsize woken{0};
  tarn::sync::Mutex<Option<Waker>> waiter;
  constexpr usize TOTAL = 2000;
  tarn::thread::scope([&](tarn::thread::Scope& s) {
    s.spawn([&] {
      for (usize i = 0; i < TOTAL; ++i) {
        Option<Waker> w;
        while (w.is_none()) {
          auto g = waiter.lock().unwrap();
          if (g->is_some()) w = Some(g->as_ptr()->clone());
        }
        woken.fetch_add(1, atomic::Release);
        w->wake_by_ref();
      }
    });
    usize polls = tarn::task::block_on(Countdown{&woken, TOTAL, &waiter});
    EXPECT_GE(polls, 1u);
    EXPECT_LE(polls, TOTAL + 1);
  });
  EXPECT_EQ(woken.load(atomic::SeqCst), TOTAL);
  (void)waiter.lock().unwrap()->take();
}

struct Counter {
  atomic::AtomicUsize wakes{0};
  void wake() const { wakes.fetch_add(1, atomic::Relaxed); }
};

TEST(BlockOn, WakersClonedAndDroppedAcrossThreads) {
  auto target = Arc<Counter>::new_();
  {
    Waker root = tarn::task::waker(target.clone());
    tarn::thread::scope([&](tarn::thread::Scope& s) {
      for (int t = 0; t < 4; ++t)
        s.spawn([&] {
          for (int i = 0; i < 5000; ++i) {
            Waker w = root.clone();
            if (i % 3 == 0) static_cast<Waker&&>(w).wake();
            else if (i % 3 == 1) w.wake_by_ref();
          }
        });
    });
  }
  EXPECT_EQ(target->wakes.load(atomic::SeqCst), 4u * (1667 + 1667));
  EXPECT_EQ(Arc<Counter>::strong_count(target), 1u);
}

}  // namespace
