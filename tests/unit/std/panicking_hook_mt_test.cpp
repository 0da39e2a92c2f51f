// Panic hooks of different threads run at the same time (under the read
// side of the hook lock), and each thread's panic count is its own.
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "process_harness.hpp"
#include "support/prelude.hpp"
#include "support/sanitizer.hpp"
#include "support/watchdog.hpp"

namespace panicking = tarn::std::panicking;
namespace panic = tarn::std::panic;
using tarn::core::panic::PanicInfo;

namespace {

constexpr int THREADS = 4;

std::mutex m;
std::condition_variable cv;
int inside = 0;
int met_all = 0;

TEST(PanicHookConcurrency, HooksOfConcurrentPanicsOverlap) {
  panicking::set_hook(panicking::Hook([](const PanicInfo&) {
    std::unique_lock<std::mutex> lock(m);
    ++inside;
    cv.notify_all();
    // Only if every thread can be inside its hook at once do they all meet.
    // The deadline only keeps a broken lock from hanging the suite.
    if (cv.wait_for(lock, std::chrono::seconds(30), [] { return inside == THREADS; })) ++met_all;
  }));
  std::vector<std::thread> threads;
  std::atomic<int> caught{0};
  for (int i = 0; i < THREADS; ++i)
    threads.emplace_back([&] {
      auto r = panic::catch_unwind([] { tarn::core::panicking::panic("concurrent"); });
      if (r.is_err() && !panicking::panicking()) ++caught;
    });
  for (auto& t : threads) t.join();
  (void)panicking::take_hook();
  EXPECT_EQ(met_all, THREADS);
  EXPECT_EQ(caught.load(), THREADS);
  EXPECT_EQ(panicking::panic_count::GLOBAL_PANIC_COUNT.load(), 0u);
}

TEST(PanicHookConcurrency, CountsArePerThread) {
  panicking::set_hook(panicking::Hook([](const PanicInfo&) {}));
  std::atomic<int> ok{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < THREADS; ++i)
    threads.emplace_back([&] {
      for (int k = 0; k < 100; ++k) {
        struct Probe {
          std::atomic<int>* ok;
          ~Probe() {
            if (panicking::panic_count::get() == 1) ++*ok;
          }
        };
        (void)panic::catch_unwind([&] {
          Probe p{&ok};
          tarn::core::panicking::panic("count");
        });
      }
    });
  for (auto& t : threads) t.join();
  (void)panicking::take_hook();
  EXPECT_EQ(ok.load(), THREADS * 100);
  EXPECT_EQ(panicking::panic_count::GLOBAL_PANIC_COUNT.load(), 0u);
}

// Hooks replaced over and over while other threads panic: each panic runs
// exactly one whole hook, the old or the new, and the replacing thread gets
// its turns between the hooks.
TEST(PanicHookConcurrency, HookReplacedWhileThreadsPanic) {
  support::Watchdog dog("set_hook against panicking threads");
  constexpr int PANICKERS = 4;
  constexpr int each = static_cast<int>(support::rounds(2'000));
  constexpr int swaps = static_cast<int>(support::rounds(500));
  static std::atomic<int> calls{0}, torn{0};
  // A hook whose state is whole only if it was copied in under the lock.
  auto hook = [](u64 id) {
    return panicking::Hook([id, check = ~id](const PanicInfo&) {
      if (check != ~id) torn.fetch_add(1);
      calls.fetch_add(1);
    });
  };
  calls = 0;
  panicking::set_hook(hook(0));
  std::vector<std::thread> threads;
  for (int i = 0; i < PANICKERS; ++i)
    threads.emplace_back([] {
      for (int k = 0; k < each; ++k) (void)panic::catch_unwind([] { tarn::core::panicking::panic("swapped"); });
    });
  for (int k = 1; k <= swaps; ++k) panicking::set_hook(hook(static_cast<u64>(k)));
  for (auto& t : threads) t.join();
  (void)panicking::take_hook();
  EXPECT_EQ(calls.load(), PANICKERS * each);
  EXPECT_EQ(torn.load(), 0);
  EXPECT_EQ(panicking::panic_count::GLOBAL_PANIC_COUNT.load(), 0u);
}

// A hook that panics takes the hook lock for reading a second time (the
// double panic runs the hook again) while set_hook on another thread sleeps
// on it for writing: readers go first, so the second hook runs and the
// process stops as a double panic does, instead of both threads waiting for
// each other.
TEST(PanicHookConcurrency, DoublePanicHookRunsPastASleepingWriter) {
  harness::Options o;
  o.args = {"hook_reenters_past_writer"};
  o.unset_env = {"TARN_BACKTRACE"};
  o.timeout_seconds = 20;
  harness::Outcome r = harness::run("panics", o);
  EXPECT_FALSE(r.exited) << "exit code " << r.code;
  EXPECT_EQ(r.signal, SIGILL);
  EXPECT_EQ(r.out, "hook 1, a writer waits\nhook 2\n");
  EXPECT_EQ(r.err, "thread panicked while panicking. aborting.\n");
}

}  // namespace
