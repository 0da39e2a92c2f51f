// Creating and joining a thread that does nothing, beside std::thread. The
// program enters through the runtime, as a Tarn program does, so spawned
// threads get the stack-overflow handler's alternate stacks.
#include <thread>

#include <benchmark/benchmark.h>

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

int g_argc;
char** g_argv;
int run() {
  benchmark::Initialize(&g_argc, g_argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  g_argc = argc;
  g_argv = argv;
  return tarn::rt::lang_start(run, argc, argv);
}
