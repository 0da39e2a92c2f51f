/*
 * Checks, largely on one thread, who is refused while a lock is held, what a panicking holder
 * leaves behind, where limits lie and how timed waits end. Where a second thread is needed, it is
 * a temporary joined on the spot, so its result can be read from a plain local. Some tests go
 * below the guarded types to the raw locks, whose lock and unlock calls must be paired by hand.
 */
#include <thread>

#include <gtest/gtest.h>

#include "support/panic.hpp"
#include "support/prelude.hpp"

using tarn::Duration;
using tarn::std::sync::Barrier;
using tarn::std::sync::Condvar;
using tarn::std::sync::Mutex;
using tarn::std::sync::MutexGuard;
using tarn::std::sync::RwLock;
using tarn::std::sys_common::ReentrantMutex;
namespace plat = tarn::std::sys::unix_;

namespace {

TEST(Mutex, LockGivesTheValueAndTryLockSeesTheHolder) {
  Mutex<int> m(5);
  {
    MutexGuard<int> g = m.lock().unwrap();
    *g += 1;
    bool blocked = false;
    std::thread([&] {
      auto r = m.try_lock();
      blocked = r.is_err() && r.error().is_would_block();
    }).join();
    EXPECT_TRUE(blocked);
  }
  auto r = m.try_lock();
  ASSERT_TRUE(r.is_ok());
  EXPECT_EQ(*r.value(), 6);
}

TEST(Mutex, PoisonedLockStillGivesItsGuard) {
  Mutex<int> m(1);
  EXPECT_FALSE(m.is_poisoned());
  // A holder that panics poisons the mutex as its guard unwinds.
  EXPECT_EQ(support::panic_message([&] {
              auto held = m.lock().unwrap();
              tarn::panic("holder failed");
            }),
            "holder failed");
  EXPECT_TRUE(m.is_poisoned());
  auto r = m.lock();
  ASSERT_TRUE(r.is_err());
  // The error owns the guard, so the lock is held from here to the end of the test, and the value
  // is still the 1 from before the panic.
  MutexGuard<int> g = static_cast<decltype(r)&&>(r).error().into_inner();
  EXPECT_EQ(*g, 1);
  *g = 2;
}

TEST(Mutex, MovedValueKeepsWorking) {
  tarn::std::sys_common::MovableMutex a;
  a.raw_lock();
  // Moved while locked: the held state goes with the value, so `b` refuses a second lock until it
  // is itself unlocked.
  tarn::std::sys_common::MovableMutex b(static_cast<tarn::std::sys_common::MovableMutex&&>(a));
  EXPECT_FALSE(b.try_lock());
  b.raw_unlock();
  EXPECT_TRUE(b.try_lock());
  b.raw_unlock();
}

TEST(ReentrantMutex, SameThreadRelocksOtherThreadIsRefused) {
  static ReentrantMutex<int> m(7);
  m.init();
  auto g1 = m.lock();
  auto g2 = m.lock();
  EXPECT_EQ(*g1 + *g2, 14);
  bool other_got_it = true;
  std::thread([&] { other_got_it = m.try_lock().is_some(); }).join();
  EXPECT_FALSE(other_got_it);
}

TEST(RwLock, ReadersShareWritersExclude) {
  RwLock<int> l(3);
  {
    auto r1 = l.read().unwrap();
    auto r2 = l.read().unwrap();
    EXPECT_EQ(*r1 + *r2, 6);
    EXPECT_TRUE(l.try_write().is_err());
    bool other_read = false;
    std::thread([&] { other_read = l.try_read().is_ok(); }).join();
    EXPECT_TRUE(other_read);
  }
  {
    auto w = l.write().unwrap();
    *w = 4;
    EXPECT_TRUE(l.try_read().error().is_would_block());
    EXPECT_TRUE(l.try_write().is_err());
  }
  EXPECT_EQ(*l.try_read().value(), 4);
}

TEST(RwLock, SelfDeadlocksPanic) {
  static plat::rwlock::RWLock hook;
  EXPECT_PANIC_DEATH(
      {
        hook.write();
        hook.read();
      },
      "rwlock read lock would result in deadlock");
  EXPECT_PANIC_DEATH(
      {
        hook.write();
        hook.write();
      },
      "rwlock write lock would result in deadlock");
  // The statements above take the write lock and never give it back, so this read works only
  // because they left this process's `hook` unlocked.
  hook.read();
  EXPECT_FALSE(hook.try_write());
  hook.read_unlock();
  EXPECT_TRUE(hook.try_write());
  EXPECT_FALSE(hook.try_read());
  hook.write_unlock();
}

// At the limit a reader is refused, by `try_read` quietly and by `read` with
// the panic, and the refused one leaves no count behind.
TEST(RwLock, ReaderLimit) {
  using plat::rwlock::RWLock;
  using Peer = plat::rwlock::testing::RWLockPeer;
  RWLock l;
  // Stands in for MAX_READERS - 1 readers without that many threads; the real `read` below then
  // reaches the limit exactly. The same number has to be taken off again at the end, or
  // `try_write` would still be refused.
  Peer::add_readers(l, static_cast<tarn::i32>(RWLock::MAX_READERS - 1));
  l.read();
  EXPECT_EQ(Peer::readers(l), RWLock::MAX_READERS);
  EXPECT_FALSE(l.try_read());
  EXPECT_EQ(support::panic_message([&] { l.read(); }), "rwlock maximum reader count exceeded");
  EXPECT_EQ(Peer::readers(l), RWLock::MAX_READERS);
  EXPECT_FALSE(l.try_write());
  l.read_unlock();
  EXPECT_TRUE(l.try_read());
  l.read_unlock();
  Peer::add_readers(l, -static_cast<tarn::i32>(RWLock::MAX_READERS - 1));
  EXPECT_EQ(Peer::readers(l), 0u);
  EXPECT_TRUE(l.try_write());
  l.write_unlock();
}

// The refused self-deadlocks leave the lock as it was: the write lock still
// held, no reader counted.
TEST(RwLock, RefusedReadLeavesTheWriteLockHeld) {
  using Peer = plat::rwlock::testing::RWLockPeer;
  plat::rwlock::RWLock l;
  l.write();
  EXPECT_EQ(support::panic_message([&] { l.read(); }), "rwlock read lock would result in deadlock");
  EXPECT_EQ(support::panic_message([&] { l.write(); }), "rwlock write lock would result in deadlock");
  EXPECT_EQ(Peer::readers(l), 0u);
  EXPECT_FALSE(l.try_read());
  EXPECT_FALSE(l.try_write());
  l.write_unlock();
  EXPECT_TRUE(l.try_read());
  l.read_unlock();
}

TEST(Condvar, TimedWaits) {
  Mutex<int> m(0);
  Condvar cv;
  // The guard goes in and comes back in the result, so the lock stays held between the waits and
  // each later wait is given the previous guard.
  auto r = cv.wait_timeout(m.lock().unwrap(), Duration::zero()).unwrap();
  EXPECT_TRUE(r.result.timed_out());
  // A predicate already false returns without waiting at all.
  auto w = cv.wait_timeout_while(static_cast<MutexGuard<int>&&>(r.guard), Duration::max(),
                                 [](int& v) { return v != 0; })
               .unwrap();
  EXPECT_FALSE(w.result.timed_out());
  // Nothing changes the 0, so the predicate stays true and only the time-out can end the wait.
  auto t = cv.wait_timeout_while(static_cast<MutexGuard<int>&&>(w.guard), Duration::from_millis(1),
                                 [](int& v) { return v == 0; })
               .unwrap();
  EXPECT_TRUE(t.result.timed_out());
}

TEST(Condvar, DeadlineSaturatesInsteadOfOverflowing) {
  using plat::condvar::Condvar;
  // Row one carries: 900'000'000 + 200'000'000 ns is 1'100'000'000, so the seconds are 10 + 1 + 1
  // = 12 and 100'000'000 ns remain. In row five only such a carry pushes the seconds past
  // INT64_MAX, giving the largest time. The last row ends exactly at INT64_MAX seconds and fits,
  // so its 500 ns survive.
  struct Case {
    timespec now;
    Duration d;
    timespec want;
  } cases[] = {
      {{10, 900'000'000}, Duration::new_(1, 200'000'000), {12, 100'000'000}},
      {{0, 0}, Duration::zero(), {0, 0}},
      {{5, 1}, Duration::max(), {INT64_MAX, 999'999'999}},
      {{1, 0}, Duration::from_secs(u64(INT64_MAX)), {INT64_MAX, 999'999'999}},
      {{0, 999'999'999}, Duration::new_(u64(INT64_MAX), 1), {INT64_MAX, 999'999'999}},
      {{0, 500}, Duration::from_secs(u64(INT64_MAX)), {INT64_MAX, 500}},
  };
  for (const Case& c : cases) {
    timespec got = Condvar::deadline_after(c.now, c.d);
    EXPECT_EQ(got.tv_sec, c.want.tv_sec) << c.now.tv_sec << " + " << c.d.as_secs();
    EXPECT_EQ(got.tv_nsec, c.want.tv_nsec) << c.now.tv_sec << " + " << c.d.as_secs();
  }
}

// The first wait ties the condvar to `a`, even though it only times out; a later wait with `b`
// panics, while `a` goes on working.
TEST(Condvar, BoundToItsFirstMutex) {
  Mutex<int> a(0), b(0);
  Condvar cv;
  (void)cv.wait_timeout(a.lock().unwrap(), Duration::zero());
  EXPECT_PANIC_DEATH((void)cv.wait_timeout(b.lock().unwrap(), Duration::zero()),
               "attempted to use a condition variable with two mutexes");
  auto again = cv.wait_timeout(a.lock().unwrap(), Duration::zero());
  EXPECT_TRUE(again.is_ok());
}

TEST(Barrier, OneOrZeroThreadsAlwaysLead) {
  for (usize n : {usize(0), usize(1)}) {
    Barrier b(n);
    // With at most one thread needed, every arrival completes its own generation, so none blocks
    // and each leads; three rounds show that the barrier can be reused.
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(b.wait().is_leader()) << n;
  }
}

}  // namespace
