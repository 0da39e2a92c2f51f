// A feature query once the cache is filled (one load and a bit test)
// against GCC's own processor-model query on the same features.
#include <benchmark/benchmark.h>

#include "tarn/std.hpp"

namespace {

namespace detect = tarn::std::std_detect::detect;

void Tarn_QueryAvx2(benchmark::State& state) {
  (void)detect::is_detected(detect::Feature::avx2);
  int yes = 0;
  for (auto _ : state) {
    bool a = detect::is_detected(detect::Feature::avx2);
    bool b = detect::is_detected(detect::Feature::sse4_2);
    benchmark::DoNotOptimize(a);
    benchmark::DoNotOptimize(b);
    yes += a + b;
  }
  state.counters["detected"] = static_cast<double>(yes) / static_cast<double>(state.iterations());
}

void Gcc_QueryAvx2(benchmark::State& state) {
  __builtin_cpu_init();
  int yes = 0;
  for (auto _ : state) {
    bool a = __builtin_cpu_supports("avx2");
    bool b = __builtin_cpu_supports("sse4.2");
    benchmark::DoNotOptimize(a);
    benchmark::DoNotOptimize(b);
    yes += a + b;
  }
  state.counters["detected"] = static_cast<double>(yes) / static_cast<double>(state.iterations());
}

BENCHMARK(Tarn_QueryAvx2);
BENCHMARK(Gcc_QueryAvx2);

}  // namespace

BENCHMARK_MAIN();
