// Four threads hammering one lock, beside std::mutex. The program's name
// ends in _mt, so bench/run gives it four cores: on one core the threads
// would only take turns, and the lock would never be contended.
#include <mutex>
#include <shared_mutex>

#include <benchmark/benchmark.h>

#include "tarn/std.hpp"

namespace {

using tarn::std::sync::Mutex;

Mutex<long>* tarn_shared = new Mutex<long>(0);
std::mutex std_shared;
long std_value = 0;

void Tarn_MutexContended(benchmark::State& s) {
  for (auto _ : s) *tarn_shared->lock().unwrap() += 1;
}
void Std_MutexContended(benchmark::State& s) {
  for (auto _ : s) {
    std::lock_guard<std::mutex> g(std_shared);
    std_value += 1;
  }
}
// The same layout as Tarn's: the lock in a heap block of its own (so its
// owner may move), the data beside the owner, on another cache line.
struct alignas(64) BoxedStd {
  std::mutex* lock = new std::mutex;
  long value = 0;
};
BoxedStd boxed_shared;
void StdBoxed_MutexContended(benchmark::State& s) {
  for (auto _ : s) {
    std::lock_guard<std::mutex> g(*boxed_shared.lock);
    boxed_shared.value += 1;
  }
}
// Read-mostly: four threads read one value, and the first of them writes it
// once in every 1024 of its turns. Writes taken and the value left are the
// checksums (they agree when no write was lost).
constexpr long WRITE_EVERY = 1024;
tarn::std::sync::RwLock<long>* tarn_rw = new tarn::std::sync::RwLock<long>(0);
std::shared_mutex std_rw;
long std_rw_value = 0;

void Tarn_RwLockReadMostly(benchmark::State& s) {
  long n = 0, sum = 0, writes = 0;
  bool writer = s.thread_index() == 0;
  if (writer) *tarn_rw->write().unwrap() = 0;
  for (auto _ : s) {
    if (writer && ++n % WRITE_EVERY == 0) {
      *tarn_rw->write().unwrap() += 1;
      ++writes;
    } else {
      sum += *tarn_rw->read().unwrap();
    }
  }
  benchmark::DoNotOptimize(sum);
  if (writer) {
    s.counters["writes"] = static_cast<double>(writes);
    s.counters["value"] = static_cast<double>(*tarn_rw->read().unwrap());
  }
}
void Std_RwLockReadMostly(benchmark::State& s) {
  long n = 0, sum = 0, writes = 0;
  bool writer = s.thread_index() == 0;
  if (writer) {
    std::unique_lock<std::shared_mutex> g(std_rw);
    std_rw_value = 0;
  }
  for (auto _ : s) {
    if (writer && ++n % WRITE_EVERY == 0) {
      std::unique_lock<std::shared_mutex> g(std_rw);
      std_rw_value += 1;
      ++writes;
    } else {
      std::shared_lock<std::shared_mutex> g(std_rw);
      sum += std_rw_value;
    }
  }
  benchmark::DoNotOptimize(sum);
  if (writer) {
    std::shared_lock<std::shared_mutex> g(std_rw);
    s.counters["writes"] = static_cast<double>(writes);
    s.counters["value"] = static_cast<double>(std_rw_value);
  }
}
BENCHMARK(Tarn_RwLockReadMostly)->Threads(4)->UseRealTime();
BENCHMARK(Std_RwLockReadMostly)->Threads(4)->UseRealTime();

BENCHMARK(Tarn_MutexContended)->Threads(4)->UseRealTime();
BENCHMARK(Std_MutexContended)->Threads(4)->UseRealTime();
BENCHMARK(StdBoxed_MutexContended)->Threads(4)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
