// The Debug and Display views of the time, thread and synchronisation types.
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "support/prelude.hpp"
#include "support/show.hpp"

using tarn::Duration;
namespace tsync = tarn::std::sync;
namespace thread = tarn::std::thread;
namespace mpsc = tarn::std::sync::mpsc;

namespace {

// The formatter flags pass through to the duration text. At two decimals 1'995 ms, which is
// 1.995s, rounds up and carries into the whole seconds, giving 2.00s. Twelve decimals go beyond
// nanosecond resolution, so the missing digits are filled with zeros.
TEST(DebugViews, DurationThroughTheFormatter) {
  struct Case {
    std::string got, want;
  } cases[] = {
      {dbg(Duration::new_(1, 500'000'000)), "1.5s"},
      {support::to_std(tarn::format("{:.2?}", Duration::from_millis(1'995))), "2.00s"},
      {support::to_std(tarn::format("{:+?}", Duration::from_millis(2))), "+2ms"},
      {support::to_std(tarn::format("{:.12?}", Duration::new_(1, 500'000'000))), "1.500000000000s"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want);
  // Width does not pad the whole text.
  EXPECT_EQ(tarn::format("{:>10?}", Duration::from_secs(1)).as_str(), Str("1s"));
}

TEST(DebugViews, TimeTypes) {
  // The 3 seconds and 7 nanoseconds come back twice: as the two fields of the view, and as the gap
  // 3.000000007s in the error below.
  auto t = tarn::std::time::UNIX_EPOCH + Duration::new_(3, 7);
  EXPECT_EQ(dbg(t), "SystemTime { tv_sec: 3, tv_nsec: 7 }");
  auto i = tarn::std::Instant::from_timespec({5, 6});
  EXPECT_EQ(dbg(i), "Instant { tv_sec: 5, tv_nsec: 6 }");
  // The epoch lies before t, so asking how far it is past t must fail. The error keeps the size of
  // the gap as a positive duration, which its Debug view prints.
  auto err = tarn::std::time::UNIX_EPOCH.duration_since(t);
  ASSERT_TRUE(err.is_err());
  EXPECT_EQ(dbg(err.error()), "SystemTimeError(3.000000007s)");
  EXPECT_EQ(disp(err.error()), "second time provided was later than self");
}

TEST(DebugViews, ThreadTypes) {
  auto t = thread::Thread::new_(Some(String::from("main")));
  // The id is handed out at run time, so the expected text is built from the thread's own id
  // instead of a fixed number.
  std::string id = std::to_string(t.id().as_u64());
  EXPECT_EQ(dbg(t.id()), "ThreadId(" + id + ")");
  EXPECT_EQ(dbg(t), "Thread { id: ThreadId(" + id + "), name: Some(\"main\") }");
  auto unnamed = thread::Thread::new_(None);
  // Only the name part is searched for, because the id in front of it is not known beforehand.
  EXPECT_NE(dbg(unnamed).find("name: None"), std::string::npos);
  auto b = thread::Builder().name(String::from("w")).stack_size(4096);
  EXPECT_EQ(dbg(b), "Builder { name: Some(\"w\"), stack_size: Some(4096) }");
  EXPECT_EQ(dbg(thread::Builder()), "Builder { name: None, stack_size: None }");
  EXPECT_EQ(dbg(thread::AccessError{}), "AccessError");
  EXPECT_EQ(disp(thread::AccessError{}), "already destroyed");
}

TEST(DebugViews, SyncTypes) {
  std::vector<std::pair<std::string, std::string>> cases = {
      {dbg(tsync::Condvar()), "Condvar { .. }"},
      {dbg(tsync::WaitTimeoutResult(true)), "WaitTimeoutResult(true)"},
      {dbg(tsync::BarrierWaitResult(false)), "BarrierWaitResult { is_leader: false }"},
      {dbg(tsync::Once()), "Once { .. }"},
      {dbg(mpsc::RecvError{}), "RecvError"},
      {disp(mpsc::RecvError{}), "receiving on a closed channel"},
      {dbg(mpsc::TryRecvError::Empty), "Empty"},
      {disp(mpsc::TryRecvError::Disconnected), "receiving on a closed channel"},
      {dbg(mpsc::RecvTimeoutError::Timeout), "Timeout"},
      {disp(mpsc::RecvTimeoutError::Disconnected), "channel is empty and sending half is closed"},
  };
  for (auto& [got, want] : cases) EXPECT_EQ(got, want);
  tsync::Barrier barrier(2);
  EXPECT_EQ(dbg(barrier), "Barrier { .. }");
  tsync::Once o;
  // The state is reachable only inside the closure, so the check has to run there. The Once is
  // fresh, which is why the view reports it as not poisoned.
  o.call_once_force([](tsync::OnceState& s) {
    EXPECT_EQ(dbg(s), "OnceState { poisoned: false, set_state_on_drop_to: 3 }");
  });
}

TEST(DebugViews, LocksAndPoison) {
  tsync::RwLock<int> l(7);
  EXPECT_EQ(dbg(l), "RwLock { data: 7 }");
  {
    // The guard w holds the write lock until the block ends. The view is asked for by the same
    // thread, so it has to print the placeholder; waiting for a read lock here would never finish.
    auto w = l.write().unwrap();
    EXPECT_EQ(dbg(l), "RwLock { data: <locked> }");
  }
  tsync::Mutex<int> m(1);
  auto g = m.lock().unwrap();
  // The error is built directly around a value, without a panicking lock holder. The payload 3
  // shows up in neither text: Debug prints two dots for it and Display leaves it out.
  tsync::PoisonError<int> p(3);
  EXPECT_EQ(dbg(p), "PoisonError { inner: .. }");
  EXPECT_EQ(disp(p), "poisoned lock: another task failed inside");
  // This error is also built by hand, so the check needs no second thread holding a lock.
  auto blocked = tsync::TryLockError<int>::would_block();
  EXPECT_EQ(dbg(blocked), "WouldBlock");
}

}  // namespace
