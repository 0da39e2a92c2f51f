// Panic hooks of different threads run at the same time (under the read
// side of the hook lock), and each thread's panic count is its own.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/prelude.hpp"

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

}  // namespace
