// Creating and joining a thread that does nothing, beside std::thread. The
// program enters through the runtime, as a Tarn program does, so spawned
// threads get the stack-overflow handler's alternate stacks.
#include <thread>

#include <benchmark/benchmark.h>

#include "runtime_main.hpp"
#include "tarn/main.hpp"
#include "tarn/std.hpp"

namespace {

namespace tthread = tarn::std::thread;

// Each closure adds one: the count per iteration is the checksum.
void Tarn_SpawnJoin(benchmark::State& s) {
  long runs = 0;
  for (auto _ : s) (void)tthread::spawn([&] { ++runs; }).join();
  s.counters["runs"] = static_cast<double>(runs) / static_cast<double>(s.iterations());
}
void Std_SpawnJoin(benchmark::State& s) {
  long runs = 0;
  for (auto _ : s) std::thread([&] { ++runs; }).join();
  s.counters["runs"] = static_cast<double>(runs) / static_cast<double>(s.iterations());
}
BENCHMARK(Tarn_SpawnJoin)->UseRealTime();
BENCHMARK(Std_SpawnJoin)->UseRealTime();

}  // namespace

TARN_BENCHMARK_RUNTIME_MAIN()
