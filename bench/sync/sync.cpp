// Locks, one-time initialisation, condition variables, parking and the
// monotonic clock, each beside its C++ standard library counterpart.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <shared_mutex>
#include <thread>

#include <benchmark/benchmark.h>

#include "tarn/std.hpp"

namespace {

using tarn::std::sync::Condvar;
using tarn::std::sync::Mutex;
namespace tthread = tarn::std::thread;

// Uncontended lock and unlock.
void Tarn_MutexLock(benchmark::State& s) {
  Mutex<int> m(0);
  for (auto _ : s) {
    *m.lock().unwrap() += 1;
  }
  // This last read through the lock gives the total a visible use, since the loop itself never
  // hands the counter to DoNotOptimize.
  benchmark::DoNotOptimize(*m.lock().unwrap());
}
void Std_MutexLock(benchmark::State& s) {
  std::mutex m;
  int v = 0;
  for (auto _ : s) {
    // The guard dies at the end of each pass, so one pass times exactly one lock and one unlock.
    std::lock_guard<std::mutex> g(m);
    v += 1;
    benchmark::DoNotOptimize(v);
  }
}
BENCHMARK(Tarn_MutexLock);
BENCHMARK(Std_MutexLock);

// Uncontended read lock and unlock; the value read is the checksum.
void Tarn_RwLockRead(benchmark::State& s) {
  tarn::std::sync::RwLock<long> l(7);
  long sum = 0;
  for (auto _ : s) {
    sum += *l.read().unwrap();
    benchmark::DoNotOptimize(sum);
  }
  // Each pass adds 7, so dividing by the iterations reports 7 however long the run was.
  s.counters["sum"] = static_cast<double>(sum) / static_cast<double>(s.iterations());
}
void Std_RwLockRead(benchmark::State& s) {
  std::shared_mutex m;
  long v = 7;
  long sum = 0;
  for (auto _ : s) {
    std::shared_lock<std::shared_mutex> g(m);
    sum += v;
    benchmark::DoNotOptimize(sum);
  }
  s.counters["sum"] = static_cast<double>(sum) / static_cast<double>(s.iterations());
}
BENCHMARK(Tarn_RwLockRead);
BENCHMARK(Std_RwLockRead);

// The completed fast path of one-time initialisation.
void Tarn_OnceDone(benchmark::State& s) {
  // Static, because the library may call this function several times while it settles the
  // iteration count: after the very first pass the closure never runs again and only the completed
  // check is timed.
  static tarn::std::sync::Once once;
  int runs = 0;
  for (auto _ : s) {
    once.call_once([&] { ++runs; });
    // Forces memory to be treated as changed, so the state of `once` has to be looked at again on
    // each pass.
    benchmark::ClobberMemory();
  }
  benchmark::DoNotOptimize(runs);
}
void Std_OnceDone(benchmark::State& s) {
  static std::once_flag once;
  int runs = 0;
  for (auto _ : s) {
    std::call_once(once, [&] { ++runs; });
    benchmark::ClobberMemory();
  }
  benchmark::DoNotOptimize(runs);
}
// A plain 42 would be a constant initialiser, which needs no guard; a call to a non-constexpr
// function makes `v` the kind of static that is initialised at run time.
int make_value() { return 42; }
void Static_OnceDone(benchmark::State& s) {
  for (auto _ : s) {
    static int v = make_value();
    benchmark::DoNotOptimize(v);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(Tarn_OnceDone);
BENCHMARK(Std_OnceDone);
BENCHMARK(Static_OnceDone);

// One round trip between two threads through a lock and condition variable.
void Tarn_CondvarPingPong(benchmark::State& s) {
  Mutex<long> m(0);  // even: the benchmark thread's turn
  Condvar cv;
  std::atomic<bool> stop{false};
  std::thread peer([&] {
    auto g = m.lock().unwrap();
    for (;;) {
      // wait_while sleeps as long as the predicate is true, the opposite sense of std's wait
      // below. The guard is moved in and handed back, so the lock is held again when `stop` and
      // the value are examined. One round: 0, the benchmark thread makes it 1, the peer makes it
      // 2.
      g = cv.wait_while(static_cast<decltype(g)&&>(g), [&](long& v) { return v % 2 == 0 && !stop; }).unwrap();
      if (stop) return;
      *g += 1;
      cv.notify_one();
    }
  });
  for (auto _ : s) {
    auto g = m.lock().unwrap();
    *g += 1;
    cv.notify_one();
    g = cv.wait_while(static_cast<decltype(g)&&>(g), [](long& v) { return v % 2 == 1; }).unwrap();
  }
  {
    // The flag changes under the lock, so the peer either has yet to test its predicate or is
    // already waiting; it cannot miss the notification in between.
    auto g = m.lock().unwrap();
    stop = true;
    cv.notify_one();
  }
  peer.join();
}
void Std_CondvarPingPong(benchmark::State& s) {
  std::mutex m;
  std::condition_variable cv;
  long v = 0;
  // A plain bool is enough here, as it is read and written only with `m` held.
  bool stop = false;
  std::thread peer([&] {
    std::unique_lock<std::mutex> g(m);
    for (;;) {
      cv.wait(g, [&] { return v % 2 == 1 || stop; });
      if (stop) return;
      v += 1;
      cv.notify_one();
    }
  });
  for (auto _ : s) {
    std::unique_lock<std::mutex> g(m);
    v += 1;
    cv.notify_one();
    cv.wait(g, [&] { return v % 2 == 0; });
  }
  {
    std::lock_guard<std::mutex> g(m);
    stop = true;
    cv.notify_one();
  }
  peer.join();
}
// Wall time, because half of each round trip happens on the other thread while this one sleeps.
BENCHMARK(Tarn_CondvarPingPong)->UseRealTime();
BENCHMARK(Std_CondvarPingPong)->UseRealTime();

// One round trip through the per-thread parkers, against a pair of
// condition-variable signals.
void Tarn_ParkerPingPong(benchmark::State& s) {
  std::atomic<long> turn{0};  // even: ours
  std::atomic<bool> stop{false};
  tthread::Thread me = tthread::current();
  tarn::Option<tthread::Thread> peer_handle;
  std::atomic<bool> ready{false};
  std::thread peer([&] {
    peer_handle = tarn::Some(tthread::current());
    // Set after the handle is stored: once the benchmark thread sees `ready`, it may use
    // peer_handle.
    ready = true;
    for (;;) {
      while (turn.load(std::memory_order_acquire) % 2 == 0 && !stop) tthread::park();
      if (stop) return;
      turn.fetch_add(1, std::memory_order_release);
      me.unpark();
    }
  });
  while (!ready) std::this_thread::yield();
  for (auto _ : s) {
    // The turn advances before the wake-up, so a woken peer finds it odd. The counter decides
    // whose move it is; a return from park without a change of turn just loops.
    turn.fetch_add(1, std::memory_order_release);
    peer_handle->unpark();
    while (turn.load(std::memory_order_acquire) % 2 == 1) tthread::park();
  }
  // The turn is even here, so only `stop` can let the peer out of its parking loop, and it must be
  // set before the unpark.
  stop = true;
  peer_handle->unpark();
  peer.join();
}
// A wake-up that is remembered: notify leaves `set` true even if nobody waits yet, and wait
// consumes it. Two notifies before a wait would merge into one, which strict alternation rules
// out.
struct Signal {
  std::mutex m;
  std::condition_variable cv;
  bool set = false;
  void notify() {
    std::lock_guard<std::mutex> g(m);
    set = true;
    cv.notify_one();
  }
  void wait() {
    std::unique_lock<std::mutex> g(m);
    cv.wait(g, [&] { return set; });
    set = false;
  }
};
void Std_ParkerPingPong(benchmark::State& s) {
  Signal to_peer, to_me;
  std::atomic<bool> stop{false};
  std::thread peer([&] {
    for (;;) {
      to_peer.wait();
      // The final notify only ends the peer; no reply is sent, and none is awaited.
      if (stop) return;
      to_me.notify();
    }
  });
  for (auto _ : s) {
    to_peer.notify();
    to_me.wait();
  }
  stop = true;
  to_peer.notify();
  peer.join();
}
BENCHMARK(Tarn_ParkerPingPong)->UseRealTime();
BENCHMARK(Std_ParkerPingPong)->UseRealTime();

void Tarn_InstantNow(benchmark::State& s) {
  for (auto _ : s) benchmark::DoNotOptimize(tarn::std::Instant::now());
}
void Std_InstantNow(benchmark::State& s) {
  for (auto _ : s) benchmark::DoNotOptimize(std::chrono::steady_clock::now());
}
BENCHMARK(Tarn_InstantNow);
BENCHMARK(Std_InstantNow);

}  // namespace

BENCHMARK_MAIN();
