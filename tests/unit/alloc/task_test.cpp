// Coroutine tasks as futures: they start when polled, wait on any future,
// compose, free their frames when dropped unfinished, and let a panic inside
// reach whoever polled them. Wakers made from an Arc count references right.
#include <gtest/gtest.h>

#include <string>

#include "support/panic.hpp"
#include "support/prelude.hpp"
#include "support/tracked.hpp"

using tarn::task::Context;
using tarn::task::Pending;
using tarn::task::Poll;
using tarn::task::Ready;
using tarn::task::Task;
using tarn::task::Waker;

namespace {

class Tasks : public ::testing::Test {
  void SetUp() override { tarn::set_hook(tarn::std::panicking::Hook([](const tarn::PanicInfo&) {})); }
  void TearDown() override { (void)tarn::take_hook(); }
};

// A future that is pending until `open` is set, and wakes whoever polled it
// last when `release` is called.
struct Gate {
  bool open = false;
  int polls = 0;
  Option<Waker> waiter;
  Poll<int> poll(Context& cx) {
    ++polls;
    if (open) return Ready(polls);
    waiter = Some(cx.waker().clone());
    return Pending;
  }
  void release() {
    open = true;
    if (waiter.is_some()) static_cast<Waker&&>(*waiter.take()).wake();
  }
};

Task<int> twice(Gate& g) {
  int a = co_await g;
  co_return a * 2;
}

Task<int> sum(Gate& g, Vec<int>* trace) {
  trace->push(1);
  int x = co_await twice(g);
  trace->push(2);
  int y = co_await tarn::future::ready(10);
  trace->push(3);
  co_return x + y;
}

TEST_F(Tasks, RunOnlyWhenPolledAndWaitOnAnyFuture) {
  Gate g;
  Vec<int> trace;
  Task<int> t = sum(g, &trace);
  EXPECT_TRUE(trace.is_empty());  // lazy until polled
  Waker w = Waker::noop();
  Context cx = Context::from_waker(w);
  EXPECT_TRUE(t.poll(cx).is_pending());
  EXPECT_EQ(trace.len(), 1u);
  EXPECT_EQ(g.polls, 1);
  // A spurious poll polls the awaited future again, and nothing else runs.
  EXPECT_TRUE(t.poll(cx).is_pending());
  EXPECT_EQ(g.polls, 2);
  EXPECT_EQ(trace.len(), 1u);
  g.release();
  Poll<int> r = t.poll(cx);
  ASSERT_TRUE(r.is_ready());
  EXPECT_EQ(*r, 3 * 2 + 10);
  EXPECT_EQ(trace.len(), 3u);
  EXPECT_TRUE(t.is_finished());
  EXPECT_EQ(support::panic_message([&] { (void)t.poll(cx); }), "`Task` polled after completion");
}

Task<void> keep(Gate& g, Tracked held) {
  Tracked local(2);
  (void)co_await g;
  (void)held;
  (void)local;
}

TEST_F(Tasks, DroppedUnfinishedFreesTheFrameAndItsLocals) {
  Tracked::reset();
  {
    Gate g;
    Task<void> never_started = keep(g, Tracked(1));
    Task<void> waiting = keep(g, Tracked(3));
    Waker w = Waker::noop();
    Context cx = Context::from_waker(w);
    EXPECT_TRUE(waiting.poll(cx).is_pending());
    EXPECT_EQ(Tracked::live, 3);  // the two parameters and one local
  }
  EXPECT_EQ(Tracked::live, 0);
}

Task<int> fails(Gate& g) {
  (void)co_await g;
  tarn::core::panicking::panic("inside the task");
  co_return 0;
}

Task<std::string> awaits_failing(Gate& g, bool* after) {
  Tracked local(1);
  int v = co_await fails(g);
  *after = true;
  co_return std::to_string(v);
}

TEST_F(Tasks, APanicInsideReachesThePoller) {
  Tracked::reset();
  Gate g;
  bool after = false;
  Task<std::string> t = awaits_failing(g, &after);
  Waker w = Waker::noop();
  Context cx = Context::from_waker(w);
  EXPECT_TRUE(t.poll(cx).is_pending());
  g.release();
  EXPECT_EQ(Tracked::live, 1);
  EXPECT_EQ(support::panic_message([&] { (void)t.poll(cx); }), "inside the task");
  EXPECT_FALSE(after);
  EXPECT_TRUE(t.is_finished());
  // Both frames went with the unwinding, the awaiting task's locals too.
  EXPECT_EQ(Tracked::live, 0);
  EXPECT_EQ(support::panic_message([&] { (void)t.poll(cx); }), "`Task` polled after completion");
  // The thread is no longer panicking: ordinary code runs on.
  EXPECT_FALSE(tarn::std::thread::panicking());
}

TEST_F(Tasks, APanicAtTheFirstPollFinishesTheTask) {
  Gate g;
  g.open = true;
  Task<int> t = fails(g);
  Waker w = Waker::noop();
  Context cx = Context::from_waker(w);
  EXPECT_EQ(support::panic_message([&] { (void)t.poll(cx); }), "inside the task");
  EXPECT_TRUE(t.is_finished());
}

// A waker's target: counts wakes; the Arc counts the wakers.
struct Flag {
  mutable int wakes = 0;
  void wake() const { ++wakes; }
};

TEST_F(Tasks, WakersFromAnArcHoldOneReferenceEach) {
  auto flag = Arc<Flag>::new_();
  {
    Waker w = tarn::task::waker(flag.clone());
    EXPECT_EQ(Arc<Flag>::strong_count(flag), 2u);
    Vec<Waker> clones;
    for (int i = 0; i < 100; ++i) clones.push(w.clone());
    EXPECT_EQ(Arc<Flag>::strong_count(flag), 102u);
    w.wake_by_ref();
    for (int i = 0; i < 10; ++i) static_cast<Waker&&>(*clones.pop()).wake();
    EXPECT_EQ(flag->wakes, 11);
    EXPECT_EQ(Arc<Flag>::strong_count(flag), 92u);
  }
  EXPECT_EQ(Arc<Flag>::strong_count(flag), 1u);
}

// A target whose wake panics, as one whose lock is poisoned may.
struct PanickingWake {
  void wake() const { tarn::core::panicking::panic("wake failed"); }
};

TEST_F(Tasks, APanicInWakeByRefKeepsTheWakersReference) {
  auto target = Arc<PanickingWake>::new_();
  {
    Waker w = tarn::task::waker(target.clone());
    EXPECT_EQ(support::panic_message([&] { w.wake_by_ref(); }), "wake failed");
    EXPECT_EQ(Arc<PanickingWake>::strong_count(target), 2u);
    Waker c = w.clone();
    EXPECT_EQ(Arc<PanickingWake>::strong_count(target), 3u);
  }
  EXPECT_EQ(Arc<PanickingWake>::strong_count(target), 1u);
}

TEST_F(Tasks, AwaitedFuturesGetThePollersWaker) {
  auto flag = Arc<Flag>::new_();
  Waker w = tarn::task::waker(flag.clone());
  Context cx = Context::from_waker(w);
  Gate g;
  Task<int> t = twice(g);
  EXPECT_TRUE(t.poll(cx).is_pending());
  ASSERT_TRUE(g.waiter.is_some());
  EXPECT_TRUE(g.waiter->will_wake(w));
  g.release();
  EXPECT_EQ(flag->wakes, 1);
  EXPECT_EQ(*t.poll(cx), 4);
}

// A reference out of a task: the element itself, after a wait.
Task<int&> element(Gate& g, Vec<int>& v, usize i) {
  (void)co_await g;
  co_return v[i];
}

Task<const std::string&> longest(const Vec<std::string>& words) {
  usize best = 0;
  for (usize i = 1; i < words.len(); ++i)
    if (words[i].size() > words[best].size()) best = i;
  co_return words[best];
}

// Awaits both kinds and reports the addresses it was handed.
Task<Vec<const void*>> addresses(Gate& g, Vec<int>& v, const Vec<std::string>& words) {
  int& e = co_await element(g, v, 2);
  e += 100;  // writes through to the vector
  const std::string& w = co_await longest(words);
  Vec<const void*> out;
  out.push(&e);
  out.push(&w);
  co_return out;
}

TEST_F(Tasks, AReferenceResultPassesThroughAwaitUnchanged) {
  Gate g;
  Vec<int> v;
  for (int i = 0; i < 4; ++i) v.push(i);
  Vec<std::string> words;
  for (const char* s : {"a", "three", "xy"}) words.push(std::string(s));
  Waker w = Waker::noop();
  Context cx = Context::from_waker(w);
  Task<Vec<const void*>> t = addresses(g, v, words);
  EXPECT_TRUE(t.poll(cx).is_pending());
  g.release();
  Poll<Vec<const void*>> r = t.poll(cx);
  ASSERT_TRUE(r.is_ready());
  EXPECT_EQ((*r)[0], &v[2]);
  EXPECT_EQ((*r)[1], &words[1]);
  EXPECT_EQ(v[2], 102);

  // Polled directly, the task's Poll holds the reference too.
  g.open = true;
  Task<int&> direct = element(g, v, 3);
  Poll<int&> p = direct.poll(cx);
  ASSERT_TRUE(p.is_ready());
  EXPECT_EQ(&*p, &v[3]);
  int& same = static_cast<Poll<int&>&&>(p).unwrap();
  EXPECT_EQ(&same, &v[3]);
}

// Objects more aligned than the allocator's default, in a frame.
template <usize A>
struct alignas(A) Line {
  u8 bytes[A];
};
template <usize A>
bool is_aligned(const void* p) {
  return reinterpret_cast<usize>(p) % A == 0;
}

// The local and the by-value parameter both live in the frame across the
// wait; each is checked before and after it.
template <usize A>
Task<int> aligned_across_a_wait(Gate& g, Line<A> param) {
  Line<A> local{};
  local.bytes[A - 1] = 1;
  int ok = is_aligned<A>(&local) + is_aligned<A>(&param);
  (void)co_await g;
  ok += is_aligned<A>(&local) + is_aligned<A>(&param);
  co_return ok + local.bytes[A - 1] + param.bytes[0];
}

template <usize A>
void check_frame_alignment() {
  SCOPED_TRACE(A);
  Gate g;
  Line<A> arg{};
  arg.bytes[0] = 1;
  Waker w = Waker::noop();
  Context cx = Context::from_waker(w);
  // Several frames at once, so the allocator cannot hand out one lucky block.
  Vec<Task<int>> tasks;
  for (int i = 0; i < 8; ++i) tasks.push(aligned_across_a_wait<A>(g, arg));
  for (Task<int>& t : tasks) EXPECT_TRUE(t.poll(cx).is_pending());
  g.open = true;
  for (Task<int>& t : tasks) EXPECT_EQ(*t.poll(cx), 6);
}

TEST_F(Tasks, FramesHaveTheAlignmentOfTheirLocals) {
  check_frame_alignment<32>();
  check_frame_alignment<64>();
  check_frame_alignment<256>();
  check_frame_alignment<4096>();
}

#if defined(__clang__)
// `alignas` on the variable rather than its type. GCC 12 lays such a local
// out in the frame without its alignment whatever the allocator does, so
// only Clang is held to it.
Task<int> aligned_variable(Gate& g) {
  alignas(64) u8 buf[65] = {};
  (void)co_await g;
  buf[64] = 1;
  co_return is_aligned<64>(buf) + buf[64];
}

TEST_F(Tasks, AnAlignedVariableInAFrameIsAligned) {
  Gate g;
  Waker w = Waker::noop();
  Context cx = Context::from_waker(w);
  Vec<Task<int>> tasks;
  for (int i = 0; i < 8; ++i) tasks.push(aligned_variable(g));
  for (Task<int>& t : tasks) EXPECT_TRUE(t.poll(cx).is_pending());
  g.open = true;
  for (Task<int>& t : tasks) EXPECT_EQ(*t.poll(cx), 2);
}
#endif

}  // namespace
