// Four threads hammering one lock, beside std::mutex. The program's name
// ends in _mt, so bench/run gives it four cores: on one core the threads
// would only take turns, and the lock would never be contended.
#include <mutex>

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
BENCHMARK(Tarn_MutexContended)->Threads(4)->UseRealTime();
BENCHMARK(Std_MutexContended)->Threads(4)->UseRealTime();
BENCHMARK(StdBoxed_MutexContended)->Threads(4)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
