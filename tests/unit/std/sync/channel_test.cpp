// Channels on one thread: order, errors and their texts, disconnection from
// either end, values handed back on failure, and no lost or leaked values.
#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "support/prelude.hpp"
#include "support/tracked.hpp"
#include "support/show.hpp"

using tarn::Duration;
namespace mpsc = tarn::std::sync::mpsc;

namespace {


TEST(Channel, DeliversInOrderAcrossClones) {
  auto [tx, rx] = mpsc::channel<int>();
  // Both senders feed one queue: 0 to 4 go in through tx, 5 to 7 through the clone.
  mpsc::Sender<int> tx2 = tx.clone();
  // Interleaved pushes and pops exercise the queue's refill path.
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(tx.send(i).is_ok());
  EXPECT_EQ(rx.recv().unwrap(), 0);
  EXPECT_EQ(rx.recv().unwrap(), 1);
  // Sent while 2, 3 and 4 are still queued, so the new values must line up behind them.
  for (int i = 5; i < 8; ++i) ASSERT_TRUE(tx2.send(i).is_ok());
  for (int i = 2; i < 8; ++i) EXPECT_EQ(rx.try_recv().unwrap(), i);
  // Both senders are alive, so a drained queue reports Empty.
  EXPECT_EQ(rx.try_recv().unwrap_err(), mpsc::TryRecvError::Empty);
}

TEST(Channel, LastSenderGoneDisconnectsAfterDraining) {
  auto [tx, rx] = mpsc::channel<int>();
  {
    mpsc::Sender<int> tx2 = tx.clone();
    ASSERT_TRUE(tx2.send(7).is_ok());
    // Moves tx into this scope, so both senders are gone at the closing brace while 7 and 8 are
    // still queued.
    mpsc::Sender<int> moved = static_cast<mpsc::Sender<int>&&>(tx);
    ASSERT_TRUE(moved.send(8).is_ok());
  }
  // Queued values still arrive; then every receiving call reports the close.
  EXPECT_EQ(rx.recv().unwrap(), 7);
  // A queued value returns at once, whatever the time-out; the 60 seconds would pass only if
  // something went wrong.
  EXPECT_EQ(rx.recv_timeout(Duration::from_secs(60)).unwrap(), 8);
  EXPECT_EQ(rx.recv().unwrap_err(), mpsc::RecvError{});
  EXPECT_EQ(rx.try_recv().unwrap_err(), mpsc::TryRecvError::Disconnected);
  EXPECT_EQ(rx.recv_timeout(Duration::from_secs(60)).unwrap_err(), mpsc::RecvTimeoutError::Disconnected);
}

TEST(Channel, IterationEndsWhenSendersAreGone) {
  auto [tx, rx] = mpsc::channel<int>();
  for (int i = 1; i <= 4; ++i) ASSERT_TRUE(tx.send(i).is_ok());
  { mpsc::Sender<int> gone = static_cast<mpsc::Sender<int>&&>(tx); }
  int sum = 0, n = 0;
  // The only sender was destroyed above; without that the loop would wait for a fifth value. The
  // sum is 1 + 2 + 3 + 4 = 10.
  for (int v : rx) sum += v, ++n;
  EXPECT_EQ(n, 4);
  EXPECT_EQ(sum, 10);
}

TEST(Channel, ReceiverGoneHandsValuesBack) {
  // Resets the count of live objects, which is read after the inner scope has destroyed both
  // channels.
  Tracked::reset();
  {
    auto [tx, rx] = mpsc::channel<Tracked>();
    // Stays queued when the receiver goes, so it is destroyed by the channel and not returned to a
    // caller.
    ASSERT_TRUE(tx.send(Tracked(1)).is_ok());
    { mpsc::Receiver<Tracked> gone = static_cast<mpsc::Receiver<Tracked>&&>(rx); }
    auto r = tx.send(Tracked(2));
    ASSERT_TRUE(r.is_err());
    // The cast makes r an rvalue, so the value is moved out of the error.
    EXPECT_EQ(static_cast<decltype(r)&&>(r).unwrap_err().into_inner().value, 2);

    auto [stx, srx] = mpsc::sync_channel<Tracked>(1);
    ASSERT_TRUE(stx.try_send(Tracked(3)).is_ok());
    // The bound is 1 and the value 3 fills it, so 4 is refused as full and handed back.
    auto full = stx.try_send(Tracked(4));
    ASSERT_TRUE(full.is_err());
    EXPECT_TRUE(full.error().is_full());
    EXPECT_EQ(static_cast<decltype(full)&&>(full).unwrap_err().into_inner().value, 4);
    { mpsc::Receiver<Tracked> gone = static_cast<mpsc::Receiver<Tracked>&&>(srx); }
    // Once the receiver is gone the answer must be Disconnected, not Full, although nobody took
    // the value 3.
    auto closed = stx.try_send(Tracked(5));
    ASSERT_TRUE(closed.is_err());
    EXPECT_TRUE(closed.error().is_disconnected());
    EXPECT_EQ(static_cast<decltype(closed)&&>(closed).unwrap_err().into_inner().value, 5);
    // A blocking send on a full channel whose receiver is gone fails at once.
    auto blocked = stx.send(Tracked(6));
    ASSERT_TRUE(blocked.is_err());
    EXPECT_EQ(static_cast<decltype(blocked)&&>(blocked).unwrap_err().into_inner().value, 6);
  }
  // Values still queued when both ends went are destroyed with the channel.
  EXPECT_EQ(Tracked::live, 0);
}

// Values partly received from the older buffer while newer ones wait in the
// other: each arrives once, in order, and whatever is left is destroyed with
// the channel, none twice.
TEST(Channel, PartlyDrainedQueueKeepsOrderAndDropsTheRestOnce) {
  Tracked::reset();
  {
    auto [tx, rx] = mpsc::channel<Tracked>();
    int next = 0, expect = 0;
    for (int round = 1; round <= 4; ++round) {
      for (int i = 0; i < round * 3; ++i) ASSERT_TRUE(tx.send(Tracked(next++)).is_ok());
      for (int i = 0; i < round * 2; ++i) {
        auto r = rx.try_recv();
        ASSERT_TRUE(r.is_ok());
        EXPECT_EQ(r.value().value, expect++);
      }
    }
    EXPECT_EQ(next - expect, 10);
    EXPECT_EQ(Tracked::live, 10);
  }
  EXPECT_EQ(Tracked::live, 0);
}

// Whatever is queued when the receiver goes is destroyed then, while a
// sender still holds the channel; a send after that hands its value back.
TEST(Channel, ReceiverGoneDropsWhatIsQueuedAtOnce) {
  for (int bound : {-1, 1, 4}) {  // -1: unbounded
    SCOPED_TRACE(bound);
    Tracked::reset();
    Option<mpsc::Sender<Tracked>> tx;
    Option<mpsc::SyncSender<Tracked>> stx;
    Option<mpsc::Receiver<Tracked>> rx;
    auto send = [&](int v) {
      return bound < 0 ? tx->send(Tracked(v)).is_ok() : stx->try_send(Tracked(v)).is_ok();
    };
    if (bound < 0) {
      auto [t, r] = mpsc::channel<Tracked>();
      tx = Some(static_cast<mpsc::Sender<Tracked>&&>(t));
      rx = Some(static_cast<mpsc::Receiver<Tracked>&&>(r));
    } else {
      auto [t, r] = mpsc::sync_channel<Tracked>(usize(bound));
      stx = Some(static_cast<mpsc::SyncSender<Tracked>&&>(t));
      rx = Some(static_cast<mpsc::Receiver<Tracked>&&>(r));
    }
    int queued = 0;
    for (int i = 0; i < 3; ++i) queued += send(i);
    // One received: an unbounded receiver now holds the rest in its own batch.
    EXPECT_EQ(rx->recv().unwrap().value, 0);
    for (int i = 3; i < 6; ++i) queued += send(i);
    --queued;
    ASSERT_GT(queued, 0);
    EXPECT_EQ(Tracked::live, queued);
    rx = None;
    EXPECT_EQ(Tracked::live, 0);
    if (bound < 0) {
      auto r = tx->send(Tracked(9));
      ASSERT_TRUE(r.is_err());
      EXPECT_EQ(Tracked::live, 1);  // handed back, not queued
      EXPECT_EQ(r.error().value.value, 9);
    } else {
      auto r = stx->send(Tracked(9));
      ASSERT_TRUE(r.is_err());
      EXPECT_EQ(Tracked::live, 1);
      EXPECT_EQ(r.error().value.value, 9);
    }
  }
  EXPECT_EQ(Tracked::live, 0);
}

// A queued value holding a sender of its own channel: once the receiver is
// gone it must go too (nothing else would ever drop it), and its destructor
// sends on and releases that channel, so it runs outside the channel's lock.
// (The sender sits behind a function: a type cannot hold a sender of itself
// directly.)
struct SelfSender {
  static inline int dropped = 0, refused = 0;
  std::function<bool()> send_again;  // true when the send was refused
  SelfSender() = default;
  explicit SelfSender(std::function<bool()> f) : send_again(static_cast<std::function<bool()>&&>(f)) {}
  SelfSender(SelfSender&&) = default;
  ~SelfSender() {
    if (!send_again) return;
    ++dropped;
    refused += send_again();
  }
};

TEST(Channel, AQueuedValueMayUseItsChannelWhenDropped) {
  {
    auto [tx, rx] = mpsc::channel<SelfSender>();
    auto holding_a_sender = [&, &tx = tx] {
      auto mine = std::make_shared<mpsc::Sender<SelfSender>>(tx.clone());
      return SelfSender([mine] { return mine->send(SelfSender()).is_err(); });
    };
    ASSERT_TRUE(tx.send(holding_a_sender()).is_ok());
    ASSERT_TRUE(tx.send(holding_a_sender()).is_ok());
    { mpsc::Receiver<SelfSender> gone = static_cast<mpsc::Receiver<SelfSender>&&>(rx); }
    EXPECT_EQ(SelfSender::dropped, 2);
    EXPECT_EQ(SelfSender::refused, 2);
  }
}

TEST(SyncChannel, BoundLimitsTrySend) {
  auto [tx, rx] = mpsc::sync_channel<int>(2);
  const mpsc::SyncSender<int>& shared = tx;
  // 1 and 2 fill the bound, so the first try with 3 fails and queues nothing. Receiving 1 frees a
  // place, and the second try succeeds through a clone, as clones share the same bound. The
  // receiver therefore sees 1, 2, 3.
  EXPECT_TRUE(shared.try_send(1).is_ok());
  EXPECT_TRUE(shared.send(2).is_ok());
  EXPECT_TRUE(shared.try_send(3).is_err());
  EXPECT_EQ(rx.recv().unwrap(), 1);
  EXPECT_TRUE(shared.clone().try_send(3).is_ok());
  EXPECT_EQ(rx.recv().unwrap(), 2);
  EXPECT_EQ(rx.recv().unwrap(), 3);
}

TEST(SyncChannel, RendezvousTrySendNeedsAWaitingReceiver) {
  auto [tx, rx] = mpsc::sync_channel<int>(0);
  // With a bound of 0 there is no place to store a value, and on a single thread no receiver can
  // be waiting, so the answer is Full.
  auto r = tx.try_send(1);
  ASSERT_TRUE(r.is_err());
  EXPECT_TRUE(r.error().is_full());
  // The refused value must not have been left behind in the channel.
  EXPECT_EQ(rx.try_recv().unwrap_err(), mpsc::TryRecvError::Empty);
}

TEST(Channel, TimeoutOnEmptyOpenChannel) {
  auto [tx, rx] = mpsc::channel<int>();
  // A zero time-out expires at once on an empty channel, yet the call below must still pick up a
  // value that is already queued.
  EXPECT_EQ(rx.recv_timeout(Duration::from_millis(0)).unwrap_err(), mpsc::RecvTimeoutError::Timeout);
  ASSERT_TRUE(tx.send(3).is_ok());
  EXPECT_EQ(rx.recv_timeout(Duration::from_millis(0)).unwrap(), 3);
}

TEST(Channel, ErrorTexts) {
  auto [tx, rx] = mpsc::sync_channel<int>(0);
  // Has to come before the receiver is dropped, since afterwards the same call reports
  // Disconnected.
  auto full = tx.try_send(1);
  { mpsc::Receiver<int> gone = static_cast<mpsc::Receiver<int>&&>(rx); }
  auto closed = tx.try_send(2);
  // A rendezvous send would normally wait for a receiver; with the receiver gone it returns its
  // error at once.
  auto send = tx.send(3);
  struct Case {
    // Display says the same for send and try_send on a closed channel, while Debug tells the error
    // types apart and replaces the unsent value with dots.
    std::string got, want;
  } cases[] = {
      {disp(send.error()), "sending on a closed channel"},
      {dbg(send.error()), "SendError { .. }"},
      {disp(full.error()), "sending on a full channel"},
      {dbg(full.error()), "Full(..)"},
      {disp(closed.error()), "sending on a closed channel"},
      {dbg(closed.error()), "Disconnected(..)"},
      {dbg(tx), "SyncSender { .. }"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want);
}

}  // namespace
