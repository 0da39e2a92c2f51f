/*
 * Spawns threads inside a scope that may borrow the caller's locals, and checks what the scope
 * owes them. The scope returns its function's value only after the spawned threads have ended, so
 * the tests read the borrowed variables straight after it without joining. A panic in a thread
 * either goes to whoever joins it or makes the scope itself panic.
 */
#include <atomic>

#include <gtest/gtest.h>

#include "support/prelude.hpp"
#include "support/sanitizer.hpp"

using tarn::std::sync::Mutex;
namespace thread = tarn::std::thread;
namespace panicking = tarn::std::panicking;

namespace {

TEST(Scope, ThreadsBorrowTheStackAndAreAllWaitedFor) {
  const usize per_thread = support::rounds(10'000);
  Mutex<usize> total(0);
  std::atomic<int> finished{0};
  int answer = thread::scope([&](thread::Scope& s) {
    for (int t = 0; t < 8; ++t)
      (void)s.spawn([&] {
        // The guard is a temporary that lives to the end of the statement, so the lock covers the
        // whole read and write and is released in each round.
        for (usize i = 0; i < per_thread; ++i) *total.lock().unwrap() += 1;
        finished.fetch_add(1);
      });
    return 42;
  });
  EXPECT_EQ(answer, 42);
  EXPECT_EQ(finished.load(), 8);
  // With 10,000 rounds the total is 80,000; one lost update would make it smaller.
  EXPECT_EQ(*total.lock().unwrap(), 8 * per_thread);
}

TEST(Scope, JoinGivesTheResultInsideTheScope) {
  int local = 20;
  thread::scope([&](thread::Scope& s) {
    auto h = s.spawn([&] { return local + 1; });
    auto named = s.spawn_with(thread::Builder().name(String::from("scoped")), [] {
      return thread::current().name().is_some();
    });
    // The cast makes the handle an rvalue, because joining uses it up.
    EXPECT_EQ(static_cast<decltype(h)&&>(h).join().value(), 21);
    // The first value() unwraps the outcome of creating the thread, the second that of the join.
    EXPECT_TRUE(static_cast<decltype(named)&&>(named).value().join().value());
  });
}

Str payload_text(const tarn::BoxAny& p) {
  return p.is<Str>() ? *p.downcast_ref<Str>() : Str("?");
}

TEST(Scope, UnjoinedPanicMakesTheScopePanic) {
  // Silences the reports of the deliberate panics until take_hook at the end of the test.
  panicking::set_hook(panicking::Hook([](const tarn::core::panic::PanicInfo&) {}));
  auto r = panicking::try_([] {
    thread::scope([](thread::Scope& s) { (void)s.spawn([] { tarn::core::panicking::panic("inner"); }); });
  });
  ASSERT_TRUE(r.is_err());
  EXPECT_EQ(payload_text(r.error()), Str("a scoped thread panicked"));

  // Joined, the payload goes to the joiner and the scope ends normally.
  auto joined = panicking::try_([] {
    thread::scope([](thread::Scope& s) {
      auto h = s.spawn([] { tarn::core::panicking::panic("inner"); });
      auto jr = static_cast<decltype(h)&&>(h).join();
      EXPECT_TRUE(jr.is_err());
      EXPECT_EQ(payload_text(jr.error()), Str("inner"));
    });
  });
  EXPECT_TRUE(joined.is_ok());

  // A panic of the scope's own function continues after the threads ended.
  std::atomic<bool> thread_done{false};
  auto own = panicking::try_([&] {
    thread::scope([&](thread::Scope& s) {
      (void)s.spawn([&] { thread_done = true; });
      // The spawned thread may not have run yet, so the scope must wait for it even while this
      // panic unwinds.
      tarn::core::panicking::panic("outer");
    });
  });
  ASSERT_TRUE(own.is_err());
  EXPECT_EQ(payload_text(own.error()), Str("outer"));
  EXPECT_TRUE(thread_done.load());
  (void)panicking::take_hook();
}

}  // namespace
