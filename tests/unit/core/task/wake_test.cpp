// Poll, wakers and contexts on one thread: a waker with a counting table
// sees each of its four functions called exactly when it should be.
#include <gtest/gtest.h>

#include "support/panic.hpp"
#include "support/prelude.hpp"
#include "support/show.hpp"

using tarn::task::Context;
using tarn::task::Pending;
using tarn::task::Poll;
using tarn::task::RawWaker;
using tarn::task::RawWakerVTable;
using tarn::task::Ready;
using tarn::task::Waker;

namespace {

// One task's counters: what each table function was asked to do.
struct Counts {
  // `refs` starts at 1 for the waker a test builds with `from_raw`, which does not go through the
  // clone function.
  int refs = 1, clones = 0, wakes = 0, wakes_by_ref = 0, drops = 0;
};

// Declared ahead because the table needs this function's address and the function returns the
// table's.
RawWaker counting_clone(const void* p);
// Waking by value uses the waker up, so this function gives back the reference itself and no drop
// call follows.
void counting_wake(const void* p) {
  auto* c = static_cast<Counts*>(const_cast<void*>(p));
  ++c->wakes;
  --c->refs;
}
// Leaves `refs` alone, since the caller keeps its waker.
void counting_wake_by_ref(const void* p) { ++static_cast<Counts*>(const_cast<void*>(p))->wakes_by_ref; }
void counting_drop(const void* p) {
  auto* c = static_cast<Counts*>(const_cast<void*>(p));
  ++c->drops;
  --c->refs;
}
constexpr RawWakerVTable COUNTING = {&counting_clone, &counting_wake, &counting_wake_by_ref, &counting_drop};
RawWaker counting_clone(const void* p) {
  auto* c = static_cast<Counts*>(const_cast<void*>(p));
  ++c->clones;
  ++c->refs;
  return RawWaker{p, &COUNTING};
}

// References go from 1 to 3 with the two clones and to 2 when `a` is woken. The third clone makes
// 3, and assigning over `moved` drops one. At the end of the block `moved` and `w` are dropped,
// while `a` and `b` are empty and call nothing. The four references therefore end as one wake and
// three drops.
TEST(Wakers, EachTableFunctionRunsWhenItShould) {
  Counts c;
  {
    Waker w = Waker::from_raw(RawWaker{&c, &COUNTING});
    w.wake_by_ref();
    EXPECT_EQ(c.wakes_by_ref, 1);
    Waker a = w.clone();
    Waker b = a.clone();
    EXPECT_EQ(c.refs, 3);
    EXPECT_TRUE(a.will_wake(w));
    static_cast<Waker&&>(a).wake();
    EXPECT_EQ(c.wakes, 1);
    // Still zero: a waker consumed by `wake()` must not be dropped as well, or its reference would
    // be given back twice.
    EXPECT_EQ(c.drops, 0);
    Waker moved = static_cast<Waker&&>(b);
    moved = w.clone();  // the old value is released first
    EXPECT_EQ(c.drops, 1);
  }
  EXPECT_EQ(c.clones, 3);
  EXPECT_EQ(c.wakes, 1);
  EXPECT_EQ(c.drops, 3);
  EXPECT_EQ(c.refs, 0);
}

TEST(Wakers, NoopWakerAndContext) {
  Waker w = Waker::noop();
  Waker c = w.clone();
  c.wake_by_ref();
  static_cast<Waker&&>(c).wake();
  EXPECT_TRUE(w.will_wake(Waker::noop()));
  // Has to be declared before `other`, so that it is destroyed after it: dropping that waker
  // writes to these counters.
  Counts counts;
  Waker other = Waker::from_raw(RawWaker{&counts, &COUNTING});
  EXPECT_FALSE(w.will_wake(other));
  Context cx = Context::from_waker(other);
  // The addresses are compared to show that the context lends the very waker it was given and not
  // a clone.
  EXPECT_EQ(&cx.waker(), &other);
  cx.waker().wake_by_ref();
  EXPECT_EQ(counts.wakes_by_ref, 1);
}

// Silences the panic hook for the tests that unwrap a pending value or poll a finished future.
class Polls : public ::testing::Test {
  void SetUp() override { tarn::set_hook(tarn::std::panicking::Hook([](const tarn::PanicInfo&) {})); }
  void TearDown() override { (void)tarn::take_hook(); }
};

TEST_F(Polls, ReadyAndPending) {
  Poll<int> r = Ready(3), p = Pending;
  EXPECT_TRUE(r.is_ready());
  EXPECT_TRUE(p.is_pending());
  EXPECT_TRUE(p == Pending);
  EXPECT_EQ(*r, 3);
  EXPECT_EQ(support::dbg(r), "Ready(3)");
  EXPECT_EQ(support::dbg(p), "Pending");
  // `map` and `unwrap` are called on rvalues because they take the value out of the poll. Pending
  // passes through `map` unchanged.
  Poll<int> doubled = static_cast<Poll<int>&&>(r).map([](int v) { return v * 2; });
  EXPECT_EQ(static_cast<Poll<int>&&>(doubled).unwrap(), 6);
  EXPECT_TRUE(static_cast<Poll<int>&&>(p).map([](int v) { return v; }).is_pending());
  Poll<int> q = Pending;
  EXPECT_EQ(support::panic_message([&] { (void)static_cast<Poll<int>&&>(q).unwrap(); }),
            "called `Poll::unwrap()` on a `Pending` value");
}

TEST_F(Polls, AReferenceStaysTheSameReference) {
  struct Pair {
    int a, b;
  } pair{1, 2};
  Poll<Pair&> r = tarn::task::ReadyRef(pair);
  ASSERT_TRUE(r.is_ready());
  // Comparing addresses is what proves the reference: a copy of the pair would have equal members
  // and pass a comparison by value.
  EXPECT_EQ(&*r, &pair);
  EXPECT_EQ(r->b, 2);
  // A reference the mapping returns stays one, into the same object.
  Poll<int&> b = static_cast<Poll<Pair&>&&>(r).map([](Pair& p) -> int& { return p.b; });
  EXPECT_EQ(&*b, &pair.b);
  int& got = static_cast<Poll<int&>&&>(b).unwrap();
  EXPECT_EQ(&got, &pair.b);
  Poll<int&> none = Pending;
  EXPECT_TRUE(none.is_pending());
  EXPECT_TRUE(static_cast<Poll<int&>&&>(none).into_option().is_none());
}

TEST_F(Polls, SmallFutures) {
  Waker w = Waker::noop();
  Context cx = Context::from_waker(w);
  auto r = tarn::future::ready(5);
  EXPECT_EQ(*r.poll(cx), 5);
  // The first poll handed out the 5, so a second one has nothing to give and panics.
  EXPECT_EQ(support::panic_message([&] { (void)r.poll(cx); }), "`Ready` polled after completion");
  auto never = tarn::future::pending<int>();
  EXPECT_TRUE(never.poll(cx).is_pending());
  int calls = 0;
  // The return type is spelled out because Pending and Ready(calls) have different types. The
  // closure runs once per poll, so two polls are pending and the third yields 3.
  auto third = tarn::future::poll_fn([&](Context&) -> Poll<int> {
    if (++calls < 3) return Pending;
    return Ready(calls);
  });
  static_assert(tarn::future::Future<decltype(third)>);
  static_assert(!tarn::future::Future<int>);
  EXPECT_TRUE(third.poll(cx).is_pending());
  EXPECT_TRUE(third.poll(cx).is_pending());
  EXPECT_EQ(*third.poll(cx), 3);
}

}  // namespace
