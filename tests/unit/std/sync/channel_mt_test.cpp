// Channels between threads: many producers through clones of one sender,
// bounded and rendezvous hand-over, and receive time-outs.
#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/prelude.hpp"
#include "support/sanitizer.hpp"

using tarn::Duration;
namespace mpsc = tarn::std::sync::mpsc;

namespace {

// A value carries its origin as `p * per + i`: with 10'000 per producer, 23'456 is item 3'456 of
// producer 2, and the eight producers cover 0 to 79'999 without overlap.
constexpr usize producers = 8, per_producer = 10'000;

// Each value arrives exactly once, and each producer's values in its order.
void expect_all_once(std::vector<usize>& next_of, usize v, std::vector<bool>& seen,
                     usize per = per_producer) {
  // This check must come first: it keeps both `seen[v]` and `next_of[p]` in range, as `seen` has
  // `per` entries for each entry of `next_of`. A failed ASSERT leaves only this helper, and the
  // caller's loop goes on.
  ASSERT_LT(v, seen.size());
  EXPECT_FALSE(seen[v]) << v;
  seen[v] = true;
  usize p = v / per;
  EXPECT_EQ(v % per, next_of[p]) << "producer " << p;
  // Set from `v`, not incremented, so one gap is reported once: after 4, a 6 fails against 5, and
  // then 7 is expected.
  next_of[p] = v % per + 1;
}

TEST(ChannelStress, EightProducersThroughClonesOfOneSender) {
  auto [tx, rx] = mpsc::channel<usize>();
  std::vector<std::thread> ts;
  for (usize p = 0; p < producers; ++p)
    ts.emplace_back([p, mine = tx.clone()] {
      for (usize i = 0; i < per_producer; ++i) ASSERT_TRUE(mine.send(p * per_producer + i).is_ok());
    });
  // The original goes too, so iteration ends with the last clone.
  { mpsc::Sender<usize> gone = static_cast<mpsc::Sender<usize>&&>(tx); }
  std::vector<bool> seen(producers * per_producer);
  std::vector<usize> next_of(producers);
  usize n = 0;
  // Receiving ends when the last clone dies with its thread's closure; a sender left alive here
  // would hang the loop. The count then shows loss, which the helper can't see.
  for (usize v : rx) expect_all_once(next_of, v, seen), ++n;
  for (auto& t : ts) t.join();
  EXPECT_EQ(n, producers * per_producer);
}

TEST(ChannelStress, BoundedChannelSharedByConstReference) {
  // The lambda uses `per` without capturing it, which the language allows only because it is a
  // const integer with a constant initialiser.
  const usize per = support::rounds(per_producer);
  auto [tx, rx] = mpsc::sync_channel<usize>(4);
  const mpsc::SyncSender<usize>& shared = tx;
  std::vector<std::thread> ts;
  for (usize p = 0; p < producers; ++p)
    ts.emplace_back([p, &shared] {
      for (usize i = 0; i < per; ++i) ASSERT_TRUE(shared.send(p * per + i).is_ok());
    });
  std::vector<bool> seen(producers * per);
  std::vector<usize> next_of(producers);
  // Counted rather than iterated: `tx` is still alive, so a range-for would never see a close.
  // Draining comes before the joins because, with four slots, the producers block until values are
  // taken.
  for (usize k = 0; k < producers * per; ++k) expect_all_once(next_of, rx.recv().unwrap(), seen, per);
  for (auto& t : ts) t.join();
  EXPECT_EQ(rx.try_recv().unwrap_err(), mpsc::TryRecvError::Empty);
}

// The receiver takes values in batches: every way of receiving, mixed while
// a producer keeps sending, sees each value once and in order.
TEST(ChannelStress, MixedReceivesWhileSending) {
  constexpr usize n = support::rounds(per_producer);
  auto [tx, rx] = mpsc::channel<usize>();
  // The closure owns the only sender, so the channel closes when the thread ends, which the last
  // check relies on.
  std::thread producer([tx = static_cast<mpsc::Sender<usize>&&>(tx)] {
    for (usize i = 0; i < n; ++i) ASSERT_TRUE(tx.send(i).is_ok());
  });
  for (usize want = 0; want < n; ++want) {
    usize got = ~usize(0);
    switch (want % 3) {
      case 0: got = rx.recv().unwrap(); break;
      case 1: got = rx.recv_timeout(Duration::from_secs(60)).unwrap(); break;
      case 2:
        // Polls until the value is there. The inner `break` leaves only this loop, the one after
        // it leaves the switch. Disconnected can't be right here, as value `want` is still due.
        for (;;) {
          auto r = rx.try_recv();
          if (r.is_ok()) {
            got = r.value();
            break;
          }
          ASSERT_EQ(r.error(), mpsc::TryRecvError::Empty);
          std::this_thread::yield();
        }
        break;
    }
    ASSERT_EQ(got, want);
  }
  producer.join();
  EXPECT_EQ(rx.recv().unwrap_err(), mpsc::RecvError{});
}

// Waits that time out race the senders' counted wake-ups: a waiter that
// timed out just as it was signalled must leave no sleeper unsignalled, on
// either side of a one-slot channel.
TEST(ChannelStress, ShortTimeoutsRaceCountedWakeUps) {
  const usize per = support::rounds(5'000);
  constexpr usize senders = 4;
  auto [tx, rx] = mpsc::sync_channel<usize>(1);
  std::vector<std::thread> ts;
  for (usize p = 0; p < senders; ++p)
    ts.emplace_back([p, mine = tx.clone()] {
      for (usize i = 0; i < per; ++i) ASSERT_TRUE(mine.send(p * per + i).is_ok());
    });
  { mpsc::SyncSender<usize> gone = static_cast<mpsc::SyncSender<usize>&&>(tx); }
  std::vector<bool> seen(senders * per);
  std::vector<usize> next_of(senders);
  for (usize k = 0; k < senders * per;) {
    // Waits run from 0 to 6 microseconds, e.g. k = 13 gives 6. `k` moves only when a value
    // arrives, so a time-out retries with the same wait.
    auto r = rx.recv_timeout(Duration::from_micros(k % 7));
    if (r.is_err()) {
      ASSERT_EQ(r.error(), mpsc::RecvTimeoutError::Timeout);
      continue;
    }
    expect_all_once(next_of, r.value(), seen, per);
    ++k;
  }
  for (auto& t : ts) t.join();
  EXPECT_EQ(rx.recv().unwrap_err(), mpsc::RecvError{});
}

TEST(ChannelStress, ShortTimeoutsWhileABatchArrives) {
  const usize per = support::rounds(per_producer);
  constexpr usize senders = 3;
  auto [tx, rx] = mpsc::channel<usize>();
  std::vector<std::thread> ts;
  for (usize p = 0; p < senders; ++p)
    ts.emplace_back([p, mine = tx.clone()] {
      for (usize i = 0; i < per; ++i) {
        ASSERT_TRUE(mine.send(p * per + i).is_ok());
        // Yields after items 0, 64, 128 and so on, which breaks the sends into runs of 64.
        if (i % 64 == 0) std::this_thread::yield();
      }
    });
  { mpsc::Sender<usize> gone = static_cast<mpsc::Sender<usize>&&>(tx); }
  std::vector<bool> seen(senders * per);
  std::vector<usize> next_of(senders);
  usize n = 0;
  // Only Disconnected ends this loop, and it may come only once the queue is drained; the count
  // after the joins checks that nothing was cut off.
  for (;;) {
    auto r = rx.recv_timeout(Duration::from_micros(n % 5));
    if (r.is_err()) {
      if (r.error() == mpsc::RecvTimeoutError::Disconnected) break;
      continue;
    }
    expect_all_once(next_of, r.value(), seen, per);
    ++n;
  }
  for (auto& t : ts) t.join();
  EXPECT_EQ(n, senders * per);
}

TEST(ChannelStress, SendersSharedThroughArc) {
  auto [tx, rx] = mpsc::channel<usize>();
  Arc<mpsc::Sender<usize>> shared = Arc<mpsc::Sender<usize>>::new_(static_cast<mpsc::Sender<usize>&&>(tx));
  std::vector<std::thread> ts;
  for (usize p = 0; p < 4; ++p)
    ts.emplace_back([p, s = shared.clone()] { ASSERT_TRUE(s->send(p).is_ok()); });
  { Arc<mpsc::Sender<usize>> gone = static_cast<Arc<mpsc::Sender<usize>>&&>(shared); }
  // Joining before receiving works because the channel is unbounded: the four sends never wait for
  // a reader.
  for (auto& t : ts) t.join();
  usize sum = 0;
  for (usize v : rx) sum += v;
  EXPECT_EQ(sum, 0u + 1 + 2 + 3);
}

TEST(Rendezvous, SendReturnsOnlyOnceTaken) {
  auto [tx, rx] = mpsc::sync_channel<int>(0);
  std::atomic<bool> started{false}, sent{false};
  // `tx` is a structured binding, which a lambda can't capture by reference before C++20; the
  // init-capture gives it an ordinary name.
  std::thread t([&, &tx = tx] {
    started = true;
    ASSERT_TRUE(tx.send(42).is_ok());
    sent = true;
  });
  while (!started) std::this_thread::yield();
  // Until the value is taken here, the sender must still be inside `send`.
  for (;;) {
    // Checked before each attempt to receive: `sent` being set at this point means `send` returned
    // with the value untaken. After the take it may turn true at any moment, so it is checked
    // again only after the join.
    ASSERT_FALSE(sent.load());
    auto r = rx.try_recv();
    if (r.is_ok()) {
      EXPECT_EQ(r.value(), 42);
      break;
    }
    std::this_thread::yield();
  }
  t.join();
  EXPECT_TRUE(sent.load());
}

TEST(Rendezvous, ManySendersHandOverEveryValue) {
  const usize rounds = support::rounds(20'000);
  auto [tx, rx] = mpsc::sync_channel<usize>(0);
  std::vector<std::thread> ts;
  for (usize p = 0; p < 2; ++p)
    ts.emplace_back([p, mine = tx.clone()] {
      for (usize i = 0; i < rounds; ++i) ASSERT_TRUE(mine.send(p * rounds + i).is_ok());
    });
  { mpsc::SyncSender<usize> gone = static_cast<mpsc::SyncSender<usize>&&>(tx); }
  std::vector<bool> seen(2 * rounds);
  // Checks only that nothing comes twice, not the order within a sender. The pass after the joins
  // finds values that never came.
  for (usize v : rx) {
    ASSERT_LT(v, seen.size());
    EXPECT_FALSE(seen[v]);
    seen[v] = true;
  }
  for (auto& t : ts) t.join();
  for (usize v = 0; v < seen.size(); ++v) EXPECT_TRUE(seen[v]) << v;
}

TEST(Rendezvous, ReceiverGoneWhileSenderWaitsHandsTheValueBack) {
  auto [tx, rx] = mpsc::sync_channel<String>(0);
  std::atomic<bool> started{false};
  String back;
  // `started` is set before `send`, so the receiver may go before the sender begins to wait or
  // during the wait; both must return the string. `back` is read only after the join, so it needs
  // no lock.
  std::thread t([&, &tx = tx] {
    started = true;
    auto r = tx.send(String::from("kept"));
    ASSERT_TRUE(r.is_err());
    back = static_cast<decltype(r)&&>(r).unwrap_err().into_inner();
  });
  while (!started) std::this_thread::yield();
  { mpsc::Receiver<String> gone = static_cast<mpsc::Receiver<String>&&>(rx); }
  t.join();
  EXPECT_EQ(back.as_str(), Str("kept"));
}

// Counts its lives across threads.
struct Counted {
  static inline std::atomic<int> live{0};
  int v;
  explicit Counted(int x) : v(x) { ++live; }
  // A moved-from object still counts until its own destructor runs, so every construction is
  // matched by one decrement.
  Counted(Counted&& o) noexcept : v(o.v) { ++live; }
  ~Counted() { --live; }
};

// Senders keep sending until refused while the receiver takes a few values
// and goes: nothing queued may outlive the receiver, though a sender (`tx`)
// still holds the channel, and every sender learns of the close.
template <class Tx>
void receiver_drop_races_senders(Tx tx, mpsc::Receiver<Counted> rx) {
  Counted::live = 0;
  std::atomic<int> refused{0};
  std::vector<std::thread> ts;
  for (int p = 0; p < 4; ++p)
    ts.emplace_back([&refused, mine = tx.clone()] {
      for (int i = 0;; ++i) {
        // A refused value comes back inside the result, a temporary that dies with this condition,
        // so it is no longer counted when the thread returns.
        if (mine.send(Counted(i)).is_err()) {
          ++refused;
          return;
        }
      }
    });
  for (int i = 0; i < 50; ++i) (void)rx.recv().unwrap();
  { mpsc::Receiver<Counted> gone = static_cast<mpsc::Receiver<Counted>&&>(rx); }
  for (auto& t : ts) t.join();
  EXPECT_EQ(refused.load(), 4);
  EXPECT_EQ(Counted::live.load(), 0);
  EXPECT_TRUE(tx.send(Counted(-1)).is_err());
}

TEST(ReceiverGone, QueuedValuesGoWithItWhileSendersRun) {
  for (int round = 0; round < int(support::rounds(20)); ++round) {
    {
      auto [tx, rx] = mpsc::channel<Counted>();
      receiver_drop_races_senders(static_cast<mpsc::Sender<Counted>&&>(tx), static_cast<mpsc::Receiver<Counted>&&>(rx));
    }
    for (usize bound : {usize(0), usize(2)}) {
      auto [tx, rx] = mpsc::sync_channel<Counted>(bound);
      receiver_drop_races_senders(static_cast<mpsc::SyncSender<Counted>&&>(tx),
                                  static_cast<mpsc::Receiver<Counted>&&>(rx));
    }
  }
}

TEST(RecvTimeout, TimesOutWhileSendersLiveAndWakesForAValue) {
  auto [tx, rx] = mpsc::channel<int>();
  auto start = tarn::std::time::Instant::now();
  EXPECT_EQ(rx.recv_timeout(Duration::from_millis(20)).unwrap_err(), mpsc::RecvTimeoutError::Timeout);
  // The wait lasted at least its time-out.
  EXPECT_GE(static_cast<u64>(start.elapsed().as_millis()), 20u);
  std::thread t([&, &tx = tx] { ASSERT_TRUE(tx.send(9).is_ok()); });
  EXPECT_EQ(rx.recv_timeout(Duration::from_secs(600)).unwrap(), 9);
  t.join();
  // The last sender leaving wakes a waiting receiver with Disconnected.
  std::thread d([moved = static_cast<mpsc::Sender<int>&&>(tx)]() mutable {
    // Moving into a local drops the sender as the body runs, either before or during the wait
    // below; both orders must give Disconnected.
    mpsc::Sender<int> gone = static_cast<mpsc::Sender<int>&&>(moved);
  });
  EXPECT_EQ(rx.recv_timeout(Duration::from_secs(600)).unwrap_err(), mpsc::RecvTimeoutError::Disconnected);
  d.join();
}

}  // namespace
