/*
 * Races many threads into one-time initialisation, round after round, and counts how often the
 * initialiser ran and what the callers saw afterwards. A completed Once or filled cell cannot be
 * raced again, so each round builds a new one. Threads capture the round's locals by reference and
 * are joined before the counters are checked. The rounds cover a plain race, waiters queued behind
 * a running initialiser, retries after poisoning or a panic, and a cell holding one value.
 */
#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/prelude.hpp"
#include "support/sanitizer.hpp"

using tarn::std::SyncOnceCell;
using tarn::std::sync::Once;
using tarn::std::sync::OnceState;
namespace once = tarn::std::sync::once;

namespace {

TEST(OnceStress, SixteenThreadsRaceEachRound) {
  const usize rounds = support::rounds(1'000);
  for (usize round = 0; round < rounds; ++round) {
    Once o;
    std::atomic<int> runs{0};
    int value = 0;  // written by the initialiser only, read after call_once
    std::atomic<int> bad_reads{0};
    std::vector<std::thread> ts;
    for (int t = 0; t < 16; ++t)
      ts.emplace_back([&] {
        o.call_once([&] {
          runs.fetch_add(1);
          value = 42;
        });
        // value is a plain int, so this read relies on call_once returning only after the winner's
        // write is finished and visible. A caller let through too early could read 0.
        if (value != 42) bad_reads.fetch_add(1);
      });
    for (auto& t : ts) t.join();
    ASSERT_EQ(runs.load(), 1) << round;
    ASSERT_EQ(bad_reads.load(), 0) << round;
  }
}

TEST(OnceStress, WaitersQueueBehindASlowInitialiser) {
  const usize rounds = support::rounds(200);
  for (usize round = 0; round < rounds; ++round) {
    Once o;
    std::atomic<int> done{0};
    std::vector<std::thread> ts;
    constexpr int n = 8;
    for (int t = 0; t < n; ++t)
      ts.emplace_back([&] {
        o.call_once([&] {
          // Holds the Once until some waiter has put its node in the word.
          while (o.state_word() == once::RUNNING) std::this_thread::yield();
        });
        EXPECT_TRUE(o.is_completed());
        done.fetch_add(1);
      });
    // A waiter that was queued but never woken would show up as a hang in this join.
    for (auto& t : ts) t.join();
    ASSERT_EQ(done.load(), n);
  }
}

TEST(OnceStress, PoisonedRunIsRetriedByForce) {
  const usize rounds = support::rounds(500);
  for (usize round = 0; round < rounds; ++round) {
    Once o;
    std::atomic<int> attempts{0};
    std::vector<std::thread> ts;
    for (int t = 0; t < 4; ++t)
      ts.emplace_back([&] {
        // Four threads call, but the closure runs twice: the first run marks the Once poisoned,
        // the second finds that mark and completes it. The remaining two calls then return without
        // running anything.
        o.call_once_force([&](OnceState& s) {
          // The first run fails without panicking; the next one succeeds.
          if (attempts.fetch_add(1) == 0) {
            EXPECT_FALSE(s.poisoned());
            s.poison();
          } else {
            EXPECT_TRUE(s.poisoned());
          }
        });
      });
    for (auto& t : ts) t.join();
    ASSERT_TRUE(o.is_completed());
    ASSERT_EQ(attempts.load(), 2);
  }
}

TEST(OnceStress, PanickingInitialiserIsRetriedByForcingWaiters) {
  namespace panicking = tarn::std::panicking;
  // Quiet hook: one report per round would drown the test output.
  panicking::set_hook(panicking::Hook([](const tarn::core::panic::PanicInfo&) {}));
  const usize rounds = support::rounds(1'000);
  for (usize round = 0; round < rounds; ++round) {
    Once o;
    std::atomic<int> attempts{0};
    std::atomic<int> caught{0};
    std::vector<std::thread> ts;
    for (int t = 0; t < 16; ++t)
      ts.emplace_back([&] {
        // The panic is caught inside the thread, because an unwind that left a std::thread
        // function would end the process.
        auto r = panicking::try_([&] {
          o.call_once_force([&](OnceState& s) {
            if (attempts.fetch_add(1) == 0) tarn::core::panicking::panic("first run fails");
            EXPECT_TRUE(s.poisoned());
          });
        });
        if (r.is_err()) caught.fetch_add(1);
      });
    for (auto& t : ts) t.join();
    ASSERT_TRUE(o.is_completed()) << round;
    // One run panics and one succeeds, and the other 14 threads run nothing. So 16 callers give
    // two attempts and one caught panic.
    ASSERT_EQ(attempts.load(), 2) << round;
    ASSERT_EQ(caught.load(), 1) << round;
  }
  (void)panicking::take_hook();
}

TEST(SyncOnceCellStress, AllSeeTheOneValue) {
  const usize rounds = support::rounds(500);
  for (usize round = 0; round < rounds; ++round) {
    SyncOnceCell<usize> cell;
    std::atomic<usize> mismatches{0};
    std::vector<std::thread> ts;
    for (usize t = 0; t < 8; ++t)
      ts.emplace_back([&, t] {
        // Thread t offers t + 100, so the eight offers differ and a second initialisation would be
        // noticeable. The value returned must match what get() reads from the cell, whichever
        // thread won.
        const usize& v = cell.get_or_init([t] { return t + 100; });
        if (*cell.get() != v) mismatches.fetch_add(1);
      });
    for (auto& t : ts) t.join();
    ASSERT_EQ(mismatches.load(), 0u);
    ASSERT_GE(*cell.get(), 100u);
  }
}

}  // namespace
