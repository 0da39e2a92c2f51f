#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/prelude.hpp"
#include "support/sanitizer.hpp"
#include "support/watchdog.hpp"

using tarn::std::sync::Barrier;
using tarn::std::sync::Condvar;
using tarn::std::sync::Mutex;
using tarn::std::sync::MutexGuard;
using tarn::std::sync::RwLock;

namespace {

TEST(MutexStress, EightThreadsIncrement) {
  const usize per_thread = support::rounds(1'000'000);
  Mutex<usize> m(0);
  std::vector<std::thread> ts;
  for (int t = 0; t < 8; ++t)
    ts.emplace_back([&] {
      for (usize i = 0; i < per_thread; ++i) *m.lock().unwrap() += 1;
    });
  for (auto& t : ts) t.join();
  EXPECT_EQ(*m.lock().unwrap(), 8 * per_thread);
}

TEST(CondvarStress, PingPong) {
  const usize rounds = support::rounds(100'000);
  // Even values are the first thread's turn, odd ones the second's.
  Mutex<usize> m(0);
  Condvar cv;
  // The predicate says when to keep waiting: player 0 sleeps while the value is odd, player 1
  // while it is even. Each increment hands the turn over, and with two players notify_one can only
  // reach the other one.
  auto player = [&](usize parity) {
    for (usize i = 0; i < rounds; ++i) {
      MutexGuard<usize> g =
          cv.wait_while(m.lock().unwrap(), [&](usize& v) { return v % 2 != parity; }).unwrap();
      *g += 1;
      cv.notify_one();
    }
  };
  std::thread a(player, 0), b(player, 1);
  a.join();
  b.join();
  EXPECT_EQ(*m.lock().unwrap(), 2 * rounds);
}

TEST(BarrierStress, OneLeaderPerGeneration) {
  const usize generations = support::rounds(1'000);
  constexpr usize n = 6;
  Barrier barrier(n);
  std::atomic<usize> leaders{0};
  // Each generation's arrivals are counted before it is released.
  std::atomic<usize> arrived{0};
  std::atomic<bool> mismatch{false};
  std::vector<std::thread> ts;
  for (usize t = 0; t < n; ++t)
    ts.emplace_back([&] {
      for (usize g = 0; g < generations; ++g) {
        // Counted before the wait, so the leader of generation g must find at least (g + 1) * 6
        // arrivals: 6 for g = 0, 12 for g = 1.
        arrived.fetch_add(1);
        if (barrier.wait().is_leader()) {
          leaders.fetch_add(1);
          if (arrived.load() < (g + 1) * n) mismatch = true;
        }
        // The second wait keeps the others from counting their next arrival until the leader has
        // made its check. Its own leader is ignored, which is why the total equals generations and
        // not twice that.
        barrier.wait();
      }
    });
  for (auto& t : ts) t.join();
  EXPECT_EQ(leaders.load(), generations);
  EXPECT_FALSE(mismatch.load());
}

namespace plat = tarn::std::sys::unix_;
using Peer = plat::rwlock::testing::RWLockPeer;

// Readers go first: with a writer asleep on the lock, a thread that reads
// may read again (the panic hook's lock is taken so when a hook panics), and
// the writer gets in once the last reader leaves.
TEST(RwLockRules, ReaderGetsInPastASleepingWriter) {
  support::Watchdog dog("reader past a sleeping writer");
  plat::rwlock::RWLock l;
  l.read();
  std::atomic<bool> wrote{false};
  std::thread w([&] {
    l.write();
    wrote = true;
    l.write_unlock();
  });
  while (!Peer::writer_sleeps(l)) std::this_thread::yield();
  l.read();
  EXPECT_TRUE(l.try_read());
  EXPECT_FALSE(wrote.load());
  l.read_unlock();
  l.read_unlock();
  l.read_unlock();
  w.join();
  EXPECT_TRUE(wrote.load());
  EXPECT_TRUE(l.try_write());
  l.write_unlock();
}

// Readers that arrive while a writer holds the lock wait, counted; its
// release lets all of them in at once.
TEST(RwLockRules, WaitingReadersAllEnterWhenTheWriterLeaves) {
  support::Watchdog dog("waiting readers");
  constexpr int READERS = 4;
  plat::rwlock::RWLock l;
  l.write();
  std::atomic<int> inside{0};
  std::vector<std::thread> ts;
  for (int t = 0; t < READERS; ++t)
    ts.emplace_back([&] {
      l.read();
      inside.fetch_add(1);
      // Every reader holds its lock until all are in together.
      while (inside.load() < READERS) std::this_thread::yield();
      l.read_unlock();
    });
  while (Peer::readers(l) < READERS) std::this_thread::yield();
  EXPECT_EQ(inside.load(), 0);
  l.write_unlock();
  for (auto& t : ts) t.join();
  EXPECT_EQ(inside.load(), READERS);
  EXPECT_EQ(Peer::readers(l), 0u);
}

// Several writers asleep at once: each release hands on to the next, and
// none is lost.
TEST(RwLockRules, SleepingWritersAllGetTheirTurn) {
  support::Watchdog dog("sleeping writers");
  constexpr int WRITERS = 4;
  plat::rwlock::RWLock l;
  l.read();
  int written = 0;  // under the write lock only
  std::vector<std::thread> ts;
  for (int t = 0; t < WRITERS; ++t)
    ts.emplace_back([&] {
      l.write();
      ++written;
      l.write_unlock();
    });
  while (!Peer::writer_sleeps(l)) std::this_thread::yield();
  l.read_unlock();
  for (auto& t : ts) t.join();
  l.read();
  EXPECT_EQ(written, WRITERS);
  l.read_unlock();
}

TEST(RwLockStress, WritersSeeNoTornState) {
  support::Watchdog dog("torn state");
  const usize rounds = support::rounds(20'000);
  struct Pair {
    usize a = 0, b = 0;
  };
  RwLock<Pair> l;
  std::atomic<bool> torn{false};
  std::vector<std::thread> ts;
  for (int t = 0; t < 2; ++t)
    ts.emplace_back([&] {
      for (usize i = 0; i < rounds; ++i) {
        auto w = l.write().unwrap();
        w->a += 1;
        w->b += 1;
      }
    });
  for (int t = 0; t < 2; ++t)
    ts.emplace_back([&] {
      for (usize i = 0; i < rounds; ++i) {
        auto r = l.read().unwrap();
        if (r->a != r->b) torn = true;
      }
    });
  for (auto& t : ts) t.join();
  EXPECT_FALSE(torn.load());
  EXPECT_EQ(l.read().unwrap()->a, 2 * rounds);
}

// The try paths against the blocking ones: while a writer is in, nobody
// else is; readers share only with readers.
TEST(RwLockStress, TryPathsKeepWritersExclusive) {
  support::Watchdog dog("try paths");
  const usize rounds = support::rounds(20'000);
  RwLock<usize> l(0);
  std::atomic<int> readers{0}, writers{0};
  std::atomic<bool> overlap{false};
  std::atomic<usize> written{0};
  auto in_write = [&](usize& v) {
    if (writers.fetch_add(1) != 0 || readers.load() != 0) overlap = true;
    ++v;
    written.fetch_add(1);
    writers.fetch_sub(1);
  };
  auto in_read = [&](usize v) {
    readers.fetch_add(1);
    if (writers.load() != 0 || v > written.load()) overlap = true;
    readers.fetch_sub(1);
  };
  std::vector<std::thread> ts;
  for (int t = 0; t < 4; ++t)
    ts.emplace_back([&, t] {
      for (usize i = 0; i < rounds; ++i) {
        switch ((i + t) % 4) {
          case 0: {
            auto w = l.write().unwrap();
            in_write(*w);
            break;
          }
          case 1: {
            auto w = l.try_write();
            if (w.is_ok()) in_write(*w.value());
            break;
          }
          case 2: {
            auto r = l.read().unwrap();
            in_read(*r);
            break;
          }
          case 3: {
            auto r = l.try_read();
            if (r.is_ok()) in_read(*r.value());
            break;
          }
        }
      }
    });
  for (auto& t : ts) t.join();
  EXPECT_FALSE(overlap.load());
  EXPECT_EQ(*l.read().unwrap(), written.load());
}

}  // namespace
