// Four threads in one scope, beside four std::jthread; the program enters
// through the runtime, as a Tarn program does. Its name ends in _mt, so
// bench/run gives it four cores. Each thread adds its index to a total: the
// total per scope is the checksum.
#include <atomic>
#include <thread>

#include <benchmark/benchmark.h>

#include "runtime_main.hpp"
#include "tarn/main.hpp"
#include "tarn/std.hpp"

namespace {

namespace tthread = tarn::std::thread;

void Tarn_ScopedFour(benchmark::State& s) {
  std::atomic<long> total{0};
  for (auto _ : s) {
    tthread::scope([&](tthread::Scope& sc) {
      for (long i = 1; i <= 4; ++i) sc.spawn([&, i] { total.fetch_add(i, std::memory_order_relaxed); });
    });
  }
  s.counters["sum"] = static_cast<double>(total.load()) / static_cast<double>(s.iterations());
}
void Std_ScopedFour(benchmark::State& s) {
  std::atomic<long> total{0};
  for (auto _ : s) {
    std::jthread t[4];
    for (long i = 1; i <= 4; ++i) t[i - 1] = std::jthread([&, i] { total.fetch_add(i, std::memory_order_relaxed); });
  }
  s.counters["sum"] = static_cast<double>(total.load()) / static_cast<double>(s.iterations());
}
BENCHMARK(Tarn_ScopedFour)->UseRealTime();
BENCHMARK(Std_ScopedFour)->UseRealTime();

}  // namespace

TARN_BENCHMARK_RUNTIME_MAIN()
