#include <atomic>
#include <climits>
#include <thread>

#include <gtest/gtest.h>

#include "support/prelude.hpp"
#include "support/sanitizer.hpp"

using tarn::Duration;
using tarn::std::thread::Thread;
namespace thread = tarn::std::thread;
using P = tarn::std::sys_common::thread_parker::Parker;

namespace {

// Drops a notification left over from earlier tests on this thread.
void drain() { thread::park_timeout(Duration::zero()); }

// Waits until `t`'s parker is asleep, so an unpark must wake it.
void until_parked(const Thread& t) {
  while (tarn::std::sys_common::Inner::as_inner(t).state() != P::PARKED) std::this_thread::yield();
}

TEST(ParkerStress, PingPong) {
  const usize rounds = support::rounds(100'000);
  std::atomic<usize> turn{0};  // even: a's turn, odd: b's
  Thread a = thread::current();
  Option<Thread> b_handle;
  std::atomic<bool> b_ready{false};
  std::thread b([&] {
    b_handle = Some(thread::current());
    b_ready = true;
    for (usize i = 0; i < rounds; ++i) {
      // Loops over spurious wake-ups.
      while (turn.load(std::memory_order_acquire) % 2 == 0) thread::park();
      turn.fetch_add(1, std::memory_order_release);
      a.unpark();
    }
  });
  while (!b_ready) std::this_thread::yield();
  for (usize i = 0; i < rounds; ++i) {
    turn.fetch_add(1, std::memory_order_release);
    b_handle->unpark();
    while (turn.load(std::memory_order_acquire) % 2 == 1) thread::park();
  }
  b.join();
  EXPECT_EQ(turn.load(), 2 * rounds);
}

TEST(Parker, HugeTimeoutWaitsForTheUnpark) {
  Thread me = thread::current();
  drain();
  std::atomic<bool> sent{false};
  std::thread waker([&] {
    until_parked(me);
    sent = true;
    me.unpark();
  });
  // Seconds past the signed range: no time-out at all, not an error return.
  thread::park_timeout(Duration::max());
  bool seen = sent.load();
  waker.join();
  EXPECT_TRUE(seen);
}

TEST(Parker, ParkWaitsForItsUnpark) {
  const usize rounds = support::rounds(2'000);
  for (usize i = 0; i < rounds; ++i) {
    Thread me = thread::current();
    drain();
    std::atomic<bool> sent{false};
    std::thread waker([&] {
      until_parked(me);
      sent = true;
      me.unpark();
    });
    // A lost wake-up would hang here; the test's time limit catches it.
    usize parks = 0;
    while (!sent.load()) {
      thread::park();
      ++parks;
    }
    waker.join();
    ASSERT_GE(parks, 1u);
  }
}

}  // namespace
