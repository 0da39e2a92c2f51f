// The benchmark program's main, entered through the runtime as a Tarn
// program is, so spawned threads get the stack-overflow handler's alternate
// stacks: `TARN_BENCHMARK_RUNTIME_MAIN()` in place of BENCHMARK_MAIN().
#pragma once

#include <benchmark/benchmark.h>

#include "tarn/main.hpp"

namespace bench_runtime {
inline int g_argc;
inline char** g_argv;
inline int run() {
  benchmark::Initialize(&g_argc, g_argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
}  // namespace bench_runtime

#define TARN_BENCHMARK_RUNTIME_MAIN()                                  \
  int main(int argc, char** argv) {                                    \
    bench_runtime::g_argc = argc;                                      \
    bench_runtime::g_argv = argv;                                      \
    return tarn::rt::lang_start(bench_runtime::run, argc, argv);       \
  }
