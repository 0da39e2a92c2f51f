// Shared state through `Arc` from many threads, written the way a C++
// programmer first writes it: no casts, handles joined by name.
#include <gtest/gtest.h>

#include "tarn/std.hpp"

using namespace tarn;

namespace {

// Thread t pushes t * 1000 + i, so the values 0 to 7999 occur once each and x / EACH gives back
// the thread: 3005 is thread 3, push 5. The lock is taken anew for each push, so threads may
// interleave, but one thread's values must stay in rising order.
TEST(SharedState, EightThreadsPushIntoOneMutexVec) {
  constexpr int THREADS = 8, EACH = 1000;
  auto shared = Arc<sync::Mutex<Vec<int>>>::new_();
  Vec<thread::JoinHandle<void>> handles;
  for (int t = 0; t < THREADS; ++t) {
    auto mine = shared.clone();
    handles.push(thread::spawn([mine, t] {
      for (int i = 0; i < EACH; ++i) mine->lock().unwrap()->push(t * EACH + i);
    }));
  }
  for (auto& h : handles) EXPECT_TRUE(h.join().is_ok());
  // Each closure owned one clone. A count of 1 after the joins shows that the finished threads
  // have released theirs.
  EXPECT_EQ(Arc<sync::Mutex<Vec<int>>>::strong_count(shared), 1u);

  auto v = shared->lock().unwrap();
  ASSERT_EQ(v->len(), usize(THREADS * EACH));
  // Every value exactly once, and each thread's own values in its order.
  Vec<int> seen_count;
  for (int i = 0; i < THREADS * EACH; ++i) seen_count.push(0);
  int last[THREADS];
  // Starts below 0, so that thread 0's first value, which is 0, passes the strict comparison.
  for (int& l : last) l = -1;
  long total = 0;
  for (int x : *v) {
    total += x;
    seen_count[x] += 1;
    EXPECT_LT(last[x / EACH], x);
    last[x / EACH] = x;
  }
  for (int c : seen_count) ASSERT_EQ(c, 1);
  long n = THREADS * EACH;
  // Sum of 0 to n - 1: for n = 8000 this is 8000 * 7999 / 2 = 31,996,000.
  EXPECT_EQ(total, n * (n - 1) / 2);
}

TEST(SharedState, CondvarBarrierOnceAndCellThroughArc) {
  struct Shared {
    sync::Mutex<int> ready{0};
    sync::Condvar cv;
    // Must equal the number of spawned threads. The main thread never waits here, so with a larger
    // count the workers would block for good.
    sync::Barrier barrier{4};
    sync::Once once;
    SyncOnceCell<int> cell;
    sync::Mutex<int> once_runs{0};
    sync::RwLock<int> leaders{0};
  };
  auto s = Arc<Shared>::new_();
  Vec<thread::JoinHandle<int>> handles;
  for (int t = 0; t < 4; ++t) {
    auto mine = s.clone();
    handles.push(thread::spawn([mine, t] {
      {
        // The block ends before the barrier so that this guard is released. A thread that still
        // held ready while waiting at the barrier would keep the others from ever getting there.
        auto g = mine->ready.lock().unwrap();
        // The guard is moved into the wait and the returned one is put back in g. The predicate is
        // tested under the lock, so a thread that arrives after ready became 1 does not sleep and
        // cannot miss the notification.
        g = mine->cv.wait_while(static_cast<decltype(g)&&>(g), [](int& r) { return r == 0; }).unwrap();
      }
      if (mine->barrier.wait().is_leader()) *mine->leaders.write().unwrap() += 1;
      mine->once.call_once([&] { *mine->once_runs.lock().unwrap() += 1; });
      // Each thread offers its own value from 100 to 103. The first one stored is returned to all
      // four, which the join loop checks.
      return mine->cell.get_or_init([t] { return 100 + t; });
    }));
  }
  *s->ready.lock().unwrap() = 1;
  s->cv.notify_all();
  int first = -1;
  for (auto& h : handles) {
    int got = h.join().unwrap();
    if (first < 0) first = got;
    EXPECT_EQ(got, first);  // one winner's value, seen by all
  }
  EXPECT_GE(first, 100);
  EXPECT_LT(first, 104);
  EXPECT_EQ(*s->once_runs.lock().unwrap(), 1);
  EXPECT_EQ(*s->leaders.read().unwrap(), 1);
  EXPECT_TRUE(s->once.is_completed());
}

TEST(SharedState, JoinUsesTheHandleUp) {
  auto h = thread::spawn([] { return 42; });
  EXPECT_EQ(h.thread().name().is_none(), true);
  EXPECT_EQ(h.join().unwrap(), 42);
  EXPECT_TRUE(h.is_joined());
  // The handle still names its thread; a second join is a panic that says so.
  (void)h.thread().id();
  // join is called through the same handle again, so the refusal has to come at run time, as a
  // panic whose payload is the message.
  auto again = catch_unwind([&] { return h.join(); });
  ASSERT_TRUE(again.is_err());
  const Str* msg = again.error().downcast_ref<Str>();
  ASSERT_NE(msg, nullptr);
  EXPECT_TRUE(*msg == Str("JoinHandle::join called on a thread that was already joined"));

  int seen = 0;
  thread::scope([&](thread::Scope& sc) {
    auto sh = sc.spawn([&] { seen = 5; });
    EXPECT_TRUE(sh.join().is_ok());
    // A scoped handle follows the same rule: its second join panics too, and the panic is caught
    // before it can leave the scope.
    EXPECT_TRUE(catch_unwind([&] { (void)sh.join(); }).is_err());
  });
  EXPECT_EQ(seen, 5);
}

}  // namespace
