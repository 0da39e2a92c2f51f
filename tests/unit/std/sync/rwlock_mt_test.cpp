// The futex read-write lock under contention: exclusion with the data it
// guards, every sleeper woken, the reader limit raced for, and the lock in a
// forked child. Each test runs under a watchdog: a lost wake-up ends the
// program with a message instead of hanging the suite.
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <barrier>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/thread_state.hpp"
#include "support/panic.hpp"
#include "support/prelude.hpp"
#include "support/sanitizer.hpp"
#include "support/watchdog.hpp"

namespace plat = tarn::std::sys::unix_;
namespace panicking = tarn::std::panicking;
using plat::rwlock::RWLock;
using Peer = plat::rwlock::testing::RWLockPeer;

namespace {

pid_t gettid_() { return static_cast<pid_t>(::syscall(SYS_gettid)); }

using support::asleep;

// Until every thread has published its id and sleeps; the watchdog bounds it.
void wait_all_asleep(const std::vector<std::atomic<pid_t>>& tids) {
  for (const auto& t : tids) {
    while (t.load() == 0 || !asleep(t.load())) std::this_thread::yield();
  }
}

// What the lock guards: plain fields, so that ThreadSanitizer reports a
// missing acquire or release as a race, and a torn pair shows a writer that
// shared the lock.
struct Guarded {
  usize a = 0, b = 0;
};

// Eight threads on fewer cores mix every way in: blocking and trying, reads
// nested in reads (as the panic hook's lock is taken), and holders that
// yield inside, so that writers sleep and readers wait behind writers.
TEST(RwLockStress, MixedLoadKeepsWritersAloneAndWakesEveryone) {
  support::Watchdog dog("mixed readers and writers");
  const usize rounds = support::rounds(40'000);
  constexpr int THREADS = 8;
  RWLock l;
  Guarded g;
  std::atomic<int> readers_in{0}, writers_in{0};
  std::atomic<bool> broken{false};
  std::atomic<usize> writes{0};
  // Relaxed: the counters must not order the sections themselves, or they
  // would hide a missing acquire or release of the lock from the sanitizer.
  constexpr auto relaxed = std::memory_order_relaxed;
  auto write_section = [&](bool linger) {
    if (writers_in.fetch_add(1, relaxed) != 0 || readers_in.load(relaxed) != 0) broken.store(true, relaxed);
    g.a += 1;
    if (linger) std::this_thread::yield();
    g.b += 1;
    writes.fetch_add(1, relaxed);
    writers_in.fetch_sub(1, relaxed);
  };
  auto read_section = [&](bool linger) {
    readers_in.fetch_add(1, relaxed);
    if (writers_in.load(relaxed) != 0) broken.store(true, relaxed);
    usize a = g.a;
    if (linger) std::this_thread::yield();
    if (g.b != a || g.a != a) broken.store(true, relaxed);
    readers_in.fetch_sub(1, relaxed);
  };
  std::vector<std::thread> ts;
  for (int t = 0; t < THREADS; ++t)
    ts.emplace_back([&, t] {
      for (usize i = 0; i < rounds; ++i) {
        bool linger = (i + static_cast<usize>(t)) % 64 == 0;
        switch ((i * 7 + static_cast<usize>(t) * 3) % 8) {
          case 0:
          case 1:
            l.read();
            read_section(linger);
            l.read_unlock();
            break;
          case 2:
            // A reader may read again while writers wait.
            l.read();
            l.read();
            read_section(linger);
            l.read_unlock();
            read_section(false);
            l.read_unlock();
            break;
          case 3:
            if (l.try_read()) {
              read_section(linger);
              l.read_unlock();
            }
            break;
          case 4:
          case 5:
          case 6:
            l.write();
            write_section(linger);
            l.write_unlock();
            break;
          case 7:
            if (l.try_write()) {
              write_section(linger);
              l.write_unlock();
            }
            break;
        }
      }
    });
  for (auto& t : ts) t.join();
  EXPECT_FALSE(broken.load());
  EXPECT_EQ(g.a, writes.load());
  EXPECT_EQ(g.b, writes.load());
  // Quiet again: nobody counted, nobody said to sleep, free for a writer.
  EXPECT_EQ(Peer::readers(l), 0u);
  EXPECT_FALSE(Peer::writer_sleeps(l));
  EXPECT_TRUE(l.try_write());
  l.write_unlock();
}

// All writers asleep behind one reader at once: each writer's release must
// hand on to the next, though only one is woken at a time and the sleepers'
// flag is cleared on every wake-up.
TEST(RwLockLiveness, EveryWriterAsleepBehindAReaderGetsIn) {
  support::Watchdog dog("writers asleep behind a reader");
  constexpr int WRITERS = 6;
  const usize rounds = support::rounds(50);
  for (usize round = 0; round < rounds; ++round) {
    RWLock l;
    usize written = 0;  // under the write lock only
    std::vector<std::atomic<pid_t>> tids(WRITERS);
    l.read();
    std::vector<std::thread> ts;
    for (int w = 0; w < WRITERS; ++w)
      ts.emplace_back([&, w] {
        tids[w] = gettid_();
        l.write();
        ++written;
        l.write_unlock();
      });
    wait_all_asleep(tids);
    l.read_unlock();
    for (auto& t : ts) t.join();
    ASSERT_EQ(written, static_cast<usize>(WRITERS)) << "round " << round;
    EXPECT_FALSE(Peer::writer_sleeps(l));
  }
}

// Readers and writers all asleep behind a writer: its release lets every
// reader in, and the writers follow once the readers are gone.
TEST(RwLockLiveness, ReadersAndWritersAsleepBehindAWriterAllGetIn) {
  support::Watchdog dog("readers and writers asleep behind a writer");
  constexpr int READERS = 4, WRITERS = 4;
  const usize rounds = support::rounds(50);
  for (usize round = 0; round < rounds; ++round) {
    RWLock l;
    usize written = 0;
    std::atomic<int> read{0};
    std::vector<std::atomic<pid_t>> tids(READERS + WRITERS);
    l.write();
    std::vector<std::thread> ts;
    for (int i = 0; i < READERS + WRITERS; ++i)
      ts.emplace_back([&, i] {
        tids[i] = gettid_();
        if (i < READERS) {
          l.read();
          read.fetch_add(1);
          l.read_unlock();
        } else {
          l.write();
          ++written;
          l.write_unlock();
        }
      });
    wait_all_asleep(tids);
    EXPECT_EQ(Peer::readers(l), static_cast<u32>(READERS));
    l.write_unlock();
    for (auto& t : ts) t.join();
    ASSERT_EQ(read.load(), READERS) << "round " << round;
    ASSERT_EQ(written, static_cast<usize>(WRITERS)) << "round " << round;
    EXPECT_EQ(Peer::readers(l), 0u);
  }
}

// Many readers race for the last few places under the limit while nobody
// leaves: exactly that many get in, every other one is refused with the
// panic and leaves no count behind, and no writer gets in meanwhile.
TEST(RwLockLimit, ReadersRacingForTheLastPlaces) {
  support::Watchdog dog("readers at the limit");
  constexpr int THREADS = 8, PLACES = 5, TRIES = 40;
  panicking::set_hook(panicking::Hook([](const tarn::core::panic::PanicInfo&) {}));
  RWLock l;
  Peer::add_readers(l, static_cast<i32>(RWLock::MAX_READERS - PLACES));
  std::atomic<int> got{0}, refused{0}, other{0};
  std::atomic<bool> writer_in{false};
  std::barrier tried(THREADS + 1);
  std::vector<std::thread> ts;
  for (int t = 0; t < THREADS; ++t)
    ts.emplace_back([&] {
      int mine = 0;
      for (int k = 0; k < TRIES; ++k) {
        std::string m = support::panic_message([&] { l.read(); });
        if (m == "<no panic>")
          ++mine;
        else if (m == "rwlock maximum reader count exceeded")
          refused.fetch_add(1);
        else
          other.fetch_add(1);
        if (l.try_write()) {
          writer_in = true;
          l.write_unlock();
        }
      }
      got.fetch_add(mine);
      tried.arrive_and_wait();
      tried.arrive_and_wait();  // the main thread has looked
      for (int k = 0; k < mine; ++k) l.read_unlock();
    });
  tried.arrive_and_wait();
  EXPECT_EQ(got.load(), PLACES);
  EXPECT_EQ(refused.load(), THREADS * TRIES - PLACES);
  EXPECT_EQ(other.load(), 0);
  EXPECT_FALSE(writer_in.load());
  EXPECT_EQ(Peer::readers(l), RWLock::MAX_READERS);
  EXPECT_FALSE(l.try_read());
  tried.arrive_and_wait();
  for (auto& t : ts) t.join();
  (void)panicking::take_hook();
  Peer::add_readers(l, -static_cast<i32>(RWLock::MAX_READERS - PLACES));
  EXPECT_EQ(Peer::readers(l), 0u);
  EXPECT_TRUE(l.try_write());
  l.write_unlock();
}

// A child forked while a writer of the parent sleeps on the lock (the child
// has no such thread) and while the forking thread reads: the child lets
// go of its read lock and then takes both kinds again without hanging.
TEST(RwLockFork, ChildUsesTheLockAParentWriterSleepsOn) {
  support::Watchdog dog("the lock in a forked child");
  RWLock l;
  l.read();
  std::vector<std::atomic<pid_t>> tids(1);
  std::thread w([&] {
    tids[0] = gettid_();
    l.write();
    l.write_unlock();
  });
  wait_all_asleep(tids);
  EXPECT_TRUE(Peer::writer_sleeps(l));
  pid_t pid = ::fork();
  if (pid == 0) {
    ::alarm(10);  // a hang in the child kills it
    l.read_unlock();
    l.write();
    bool shut_out = !l.try_read();
    l.write_unlock();
    l.read();
    l.read();
    bool shared = l.try_read() && !l.try_write();
    l.read_unlock();
    l.read_unlock();
    l.read_unlock();
    ::_exit(shut_out && shared && Peer::readers(l) == 0 && !Peer::writer_sleeps(l) ? 0 : 1);
  }
  int status = 0;
  EXPECT_GT(pid, 0);
  if (pid > 0) {
    EXPECT_EQ(::waitpid(pid, &status, 0), pid);
  }
  EXPECT_TRUE(pid > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
  l.read_unlock();
  w.join();
  EXPECT_EQ(Peer::readers(l), 0u);
}

}  // namespace
