/*
 * Exercises threads from the caller's side: spawning and joining, names and ids, the park token,
 * sleeping, and run-time symbol lookup. Most tests let a spawned thread write into locals captured
 * by reference and read them only after `join`, which both keeps those locals alive long enough
 * and orders the writes before the reads. Cases that end the process run as death tests in a
 * child. The parker tests look at the state inside the current thread's own handle, so they need
 * no second thread.
 */
#include <csignal>
#include <cstring>
#include <sys/time.h>
#include <pthread.h>
#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "support/panic.hpp"
#include "support/prelude.hpp"
#include "tarn/std/sys/unix/weak.hpp"
#include "support/tracked.hpp"

using tarn::Duration;
using tarn::String;
using tarn::std::thread::Builder;
using tarn::std::thread::Thread;
namespace thread = tarn::std::thread;

namespace {

TEST(Spawn, JoinGivesTheResult) {
  auto h = thread::spawn([] { return 6 * 7; });
  // `join` is called on an rvalue, so a named handle has to be cast first, while the result of
  // `spawn` below can be joined directly.
  auto r = static_cast<decltype(h)&&>(h).join();
  ASSERT_TRUE(r.is_ok());
  EXPECT_EQ(r.value(), 42);
  auto v = thread::spawn([] {}).join();
  EXPECT_TRUE(v.is_ok());
  // Captured state moves into the thread and its result moves out.
  String s = String::from("abc");
  auto moved = thread::spawn([s = static_cast<String&&>(s)]() mutable {
                 s.push_str("d");
                 return static_cast<String&&>(s);
               }).join();
  EXPECT_EQ(moved.value(), Str("abcd"));
}

TEST(Spawn, NamedThreadKnowsItselfAndTheKernelKnowsIt) {
  struct Case {
    const char* name;
    const char* kernel;  // the kernel keeps 15 bytes
  } cases[] = {{"worker", "worker"}, {"a-twenty-byte-name!!", "a-twenty-byte-n"}};
  // The second name is 20 bytes long. The library must keep all of it, while the kernel's copy
  // stops after 15 bytes, the sixteenth being the terminating NUL.
  for (const Case& c : cases) {
    std::string seen, os_name;
    auto h = Builder().name(String::from(Str::from_c(c.name))).spawn([&] {
      Thread me = thread::current();
      seen.assign(me.name()->data(), me.name()->len());
      char buf[32] = {};
      pthread_getname_np(pthread_self(), buf, sizeof buf);
      os_name = buf;
      // Adding one makes the result count the terminator: "worker" gives 7.
      return std::strlen(me.cname()) + 1;
    });
    ASSERT_TRUE(h.is_ok());
    EXPECT_EQ(h.value().thread().name().is_some(), true);
    auto cname_bytes = static_cast<decltype(h)&&>(h).value().join();
    EXPECT_EQ(seen, c.name);
    EXPECT_EQ(os_name, c.kernel);
    EXPECT_EQ(cname_bytes.value(), std::strlen(c.name) + 1);
  }
}

TEST(Spawn, HandleAndThreadShareTheRecord) {
  u64 inside = 0;
  auto h = Builder().spawn([&] { inside = thread::current().id().as_u64(); }).value();
  // The id is read through the handle before `join` uses the handle up; `inside` may be read only
  // afterwards, once the thread has finished writing it.
  u64 outside = h.thread().id().as_u64();
  (void)static_cast<decltype(h)&&>(h).join();
  EXPECT_EQ(inside, outside);
  EXPECT_NE(outside, 0u);
}

TEST(Spawn, CreationFailureIsAnErrorAndReleasesTheClosure) {
  Tracked::reset();
  {
    // No machine maps a stack this large, so pthread_create refuses.
    auto r = Builder().stack_size(usize(1) << 60).spawn([t = Tracked(1)] { return t.value; });
    ASSERT_TRUE(r.is_err());
    EXPECT_TRUE(r.error().raw_os_error().is_some());
  }
  // The closure owned the one `Tracked`, so a count of zero shows that the failed spawn destroyed
  // it and did not leave it to a thread that never ran.
  EXPECT_EQ(Tracked::live, 0);
}

TEST(Thread, InteriorNulInNamePanics) {
  // The length is passed explicitly because a C string would end at the NUL. The expected error
  // holds the NUL's position, 1, and then the bytes of "a\0b" as 97, 0, 98.
  String n = String::from(Str("a\0b", 3));
  EXPECT_PANIC_DEATH((void)Thread::new_(Some(static_cast<String&&>(n))),
               "thread name may not contain interior null bytes: NulError\\(1, \\[97, 0, 98\\]\\)");
}

// A `Thread` handle's count is an `Arc`'s strong count.
TEST(Thread, CloneCountOverflowStopsWithTheTrap) {
  // The count is pushed past the limit by hand, since no test could make that many clones. It
  // happens in the child process, so the damaged `Arc` never reaches the other tests.
  EXPECT_EXIT(
      {
        Arc<int> a = Arc<int>::new_(1);
        const_cast<tarn::alloc::sync::ArcInner<int>*>(a.inner())->strong.store(tarn::alloc::sync::MAX_REFCOUNT + 1);
        (void)a.clone();
      },
      testing::KilledBySignal(SIGILL), "");
}

TEST(Thread, ForeignThreadGetsAnUnnamedHandleWithAFreshId) {
  // Taken first as a lower bound: an id handed out later must be greater.
  u64 before = Thread::new_(None).id().as_u64();
  u64 id = 0;
  bool named = true;
  std::thread([&] {
    Thread t = thread::current();
    id = t.id().as_u64();
    named = t.name().is_some();
    EXPECT_EQ(t.cname(), nullptr);
    // Asking again gives the same handle.
    EXPECT_TRUE(Thread::ptr_eq(t, thread::current()));
  }).join();
  EXPECT_GT(id, before);
  EXPECT_FALSE(named);
}

TEST(Parker, UnparkBeforeParkReturnsAtOnceAndCountsOnce) {
  Thread me = thread::current();
  using P = tarn::std::sys_common::thread_parker::Parker;
  // The token does not add up: two unparks leave one NOTIFIED state, and a single park brings it
  // back to EMPTY.
  me.unpark();
  me.unpark();
  EXPECT_EQ(tarn::std::sys_common::Inner::as_inner(me).state(), P::NOTIFIED);
  thread::park();
  EXPECT_EQ(tarn::std::sys_common::Inner::as_inner(me).state(), P::EMPTY);
  // The second park has no notification left: it waits for the time-out.
  thread::park_timeout(Duration::from_millis(1));
  EXPECT_EQ(tarn::std::sys_common::Inner::as_inner(me).state(), P::EMPTY);
  thread::park_timeout_ms(0);
}

TEST(Sleep, ZeroAndShortDurationsReturn) {
  thread::sleep(Duration::zero());
  thread::sleep_ms(1);
  thread::yield_now();
  auto start = tarn::std::Instant::now();
  thread::sleep(Duration::from_millis(2));
  EXPECT_GE(start.elapsed(), Duration::from_millis(2));
}

// Global because the signal handler is a lambda without captures, and atomic because it is changed
// from inside the handler.
std::atomic<int> alarms{0};

TEST(Sleep, InterruptedSleepFinishesTheRemainder) {
  struct sigaction sa {};
  sa.sa_handler = [](int) { alarms.fetch_add(1); };
  sigemptyset(&sa.sa_mask);
  struct sigaction old {};
  ASSERT_EQ(sigaction(SIGALRM, &sa, &old), 0);
  itimerval t{};
  t.it_value.tv_usec = 5'000;  // fires once, well inside the sleep
  ASSERT_EQ(setitimer(ITIMER_REAL, &t, nullptr), 0);
  auto start = tarn::std::Instant::now();
  thread::sleep(Duration::from_millis(50));
  auto slept = start.elapsed();
  sigaction(SIGALRM, &old, nullptr);
  EXPECT_EQ(alarms.load(), 1);
  // The alarm comes about 5 ms into a 50 ms sleep, so a sleep that gave up when interrupted would
  // fall far short here.
  EXPECT_GE(slept, Duration::from_millis(50));
}

TEST(AvailableConcurrency, AtLeastOne) {
  auto n = thread::available_concurrency();
  ASSERT_TRUE(n.is_ok());
  EXPECT_GE(n.value(), 1u);
}

TEST(Weak, LooksUpOnceAndReportsAbsence) {
  static tarn::std::sys::unix_::weak::Weak present("pthread_create");
  static tarn::std::sys::unix_::weak::Weak absent("tarn_no_such_symbol_anywhere");
  static tarn::std::sys::unix_::weak::Weak bad("nul\0inside");
  EXPECT_TRUE(present.get().is_some());
  // Both lookups must give the same address.
  EXPECT_EQ(*present.get(), *present.get());
  EXPECT_TRUE(absent.get().is_none());
  EXPECT_TRUE(bad.get().is_none());
}

}  // namespace
