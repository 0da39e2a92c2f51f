/*
 * Checks one-time initialisation and the parts used by channel waiting on a single thread, where
 * each state can be looked at between steps. A Once is followed through its completed and poisoned
 * states, and a cell is checked for a stable address and for destroying what it holds. Wait and
 * signal tokens are tried with deadlines of now or earlier, so no test has to sleep. The last test
 * pins the exact channel error texts.
 */
#include <gtest/gtest.h>

#include "support/panic.hpp"
#include "support/prelude.hpp"
#include "support/tracked.hpp"

using tarn::Duration;
using tarn::std::Instant;
using tarn::std::SyncOnceCell;
using tarn::std::sync::Once;
using tarn::std::sync::OnceState;
namespace once = tarn::std::sync::once;
namespace blocking = tarn::std::sync::mpsc::blocking;
namespace mpsc = tarn::std::sync::mpsc;
using tarn::std::sync::mpsc::sync::Node;
using tarn::std::sync::mpsc::sync::Queue;

namespace {

TEST(Once, RunsOnceAndCompletes) {
  Once o;
  int runs = 0;
  EXPECT_FALSE(o.is_completed());
  o.call_once([&] { ++runs; });
  o.call_once([&] { ++runs; });
  // Forcing gets past poisoning, not past completion: on a finished Once this closure is skipped
  // as well.
  o.call_once_force([&](OnceState&) { ++runs; });
  EXPECT_EQ(runs, 1);
  EXPECT_TRUE(o.is_completed());
  EXPECT_EQ(o.state_word(), once::COMPLETE);
}

TEST(Once, PoisonWithoutPanicThenForce) {
  Once o;
  o.call_once_force([](OnceState& s) {
    EXPECT_FALSE(s.poisoned());
    // The closure returns normally, yet this mark leaves the Once POISONED and not COMPLETE.
    s.poison();
  });
  EXPECT_FALSE(o.is_completed());
  EXPECT_EQ(o.state_word(), once::POISONED);
  EXPECT_PANIC_DEATH(o.call_once([] {}), "Once instance has previously been poisoned");
  bool saw_poison = false;
  // The forced run is told about the earlier failure. It returns without poisoning again, and that
  // completes the Once.
  o.call_once_force([&](OnceState& s) { saw_poison = s.poisoned(); });
  EXPECT_TRUE(saw_poison);
  EXPECT_TRUE(o.is_completed());
}

TEST(SyncOnceCell, InitialisesOnceAndPinsAtItsFinalAddress) {
  SyncOnceCell<int> cell;
  EXPECT_TRUE(cell.get().is_none());
  const int* seen_by_pin = nullptr;
  // The pin callback must be given the value where it will stay, so the address it records has to
  // equal the address of the returned reference.
  const int& v = cell.get_or_init_pin([] { return 5; }, [&](int& x) { seen_by_pin = &x; });
  EXPECT_EQ(v, 5);
  EXPECT_EQ(seen_by_pin, &v);
  // The cell is already filled, so the 9 is never stored and the caller gets the first value.
  EXPECT_EQ(cell.get_or_init([] { return 9; }), 5);
  ASSERT_TRUE(cell.get().is_some());
  EXPECT_EQ(&*cell.get(), &v);
}

TEST(SyncOnceCell, DropsItsValue) {
  Tracked::reset();
  {
    SyncOnceCell<Tracked> cell;
    (void)cell.get_or_init([] { return Tracked(3); });
    // One live object means that the temporary returned by the initialiser is gone and just the
    // cell's own value remains.
    EXPECT_EQ(Tracked::live, 1);
  }
  EXPECT_EQ(Tracked::live, 0);
  {
    // An empty cell has nothing to destroy. If its destructor ran on a value that was never built,
    // the live count would no longer be 0.
    SyncOnceCell<Tracked> never;
    EXPECT_TRUE(never.get().is_none());
  }
  EXPECT_EQ(Tracked::live, 0);
}

TEST(BlockingTokens, OnlyTheFirstSignalWakes) {
  blocking::TokenPair p = blocking::tokens();
  EXPECT_TRUE(p.signal.signal());
  // A clone signals the same wait as the original, so after the first signal it reports false: it
  // woke nobody.
  EXPECT_FALSE(p.signal.clone().signal());
  // The signal came before the wait, and it is not lost: the wait succeeds although its deadline
  // is already now.
  EXPECT_TRUE(static_cast<blocking::WaitToken&&>(p.wait).wait_max_until(Instant::now()));
}

TEST(BlockingTokens, PastDeadlineWithoutSignal) {
  blocking::TokenPair p = blocking::tokens();
  Instant past = Instant::now() - Duration::from_secs(1);
  EXPECT_FALSE(static_cast<blocking::WaitToken&&>(p.wait).wait_max_until(past));
  // Signalling after the waiter gave up is still safe, and still the first.
  EXPECT_TRUE(p.signal.signal());
}

TEST(WaiterQueue, FifoAndEmpty) {
  Queue q;
  EXPECT_TRUE(q.dequeue().is_none());
  Node a, b;
  // The queue links the caller's own nodes, as the head and tail checks show, so a and b must
  // outlive their time in it. Each enqueue returns the wait half, and the signal half comes back
  // from dequeue.
  blocking::WaitToken wa = q.enqueue(&a);
  blocking::WaitToken wb = q.enqueue(&b);
  EXPECT_EQ(q.head(), &a);
  EXPECT_EQ(q.tail(), &b);
  auto ta = q.dequeue();
  ASSERT_TRUE(ta.is_some());
  // Dequeuing takes the token out of the node and clears its link, so nothing in a still refers to
  // the queue.
  EXPECT_TRUE(a.token.is_none());
  EXPECT_EQ(a.next, nullptr);
  EXPECT_EQ(q.head(), &b);
  auto tb = q.dequeue();
  ASSERT_TRUE(tb.is_some());
  // Removing the last node must reset the tail too, or the next enqueue would link behind a node
  // that has already left.
  EXPECT_EQ(q.head(), nullptr);
  EXPECT_EQ(q.tail(), nullptr);
  EXPECT_TRUE(q.dequeue().is_none());
  // A's token wakes A's wait, not B's.
  EXPECT_TRUE(ta->signal());
  EXPECT_TRUE(static_cast<blocking::WaitToken&&>(wa).wait_max_until(Instant::now()));
  EXPECT_FALSE(static_cast<blocking::WaitToken&&>(wb).wait_max_until(Instant::now()));
}

TEST(ChannelErrors, Texts) {
  EXPECT_EQ(mpsc::RecvError{}.text(), Str("receiving on a closed channel"));
  EXPECT_EQ(mpsc::RecvError{}.description(), Str("receiving on a closed channel"));
  struct TryCase {
    mpsc::TryRecvError e;
    const char* text;
    const char* debug;
  } tries[] = {{mpsc::TryRecvError::Empty, "receiving on an empty channel", "Empty"},
               {mpsc::TryRecvError::Disconnected, "receiving on a closed channel", "Disconnected"}};
  for (const TryCase& c : tries) {
    // The two kinds of receive failure need distinct wording. Disconnected shares its text with
    // RecvError, and the conversion below maps RecvError to it.
    EXPECT_EQ(mpsc::text(c.e), Str::from_c(c.text));
    EXPECT_EQ(mpsc::debug_name(c.e), Str::from_c(c.debug));
  }
  struct TimeoutCase {
    mpsc::RecvTimeoutError e;
    const char* text;
    const char* debug;
  } timeouts[] = {
      {mpsc::RecvTimeoutError::Timeout, "timed out waiting on channel", "Timeout"},
      {mpsc::RecvTimeoutError::Disconnected, "channel is empty and sending half is closed",
       "Disconnected"}};
  for (const TimeoutCase& c : timeouts) {
    EXPECT_EQ(mpsc::text(c.e), Str::from_c(c.text));
    EXPECT_EQ(mpsc::debug_name(c.e), Str::from_c(c.debug));
  }
  EXPECT_EQ(mpsc::to_try_recv_error(mpsc::RecvError{}), mpsc::TryRecvError::Disconnected);
}

}  // namespace
