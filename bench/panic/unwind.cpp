// A caught panic against a caught C++ exception through the same frames, and
// the cost of the catcher when nothing panics against a direct call.
#include <benchmark/benchmark.h>

#include "tarn/std.hpp"

namespace {

namespace panicking = tarn::std::panicking;
namespace panic = tarn::std::panic;

constexpr int DEPTH = 10;

// Each level keeps a frame (the addition stops tail calls) with a destructor
// to run, as real code between a failure and its handler has.
struct Frame {
  int* counter;
  ~Frame() { ++*counter; }
};

__attribute__((noinline)) int tarn_descend(int n, int* counter) {
  Frame f{counter};
  if (n < 0) return 0;
  if (n == 0) tarn::core::panicking::panic("bench");
  return tarn_descend(n - 1, counter) + 1;
}

__attribute__((noinline)) int cxx_descend(int n, int* counter) {
  Frame f{counter};
  if (n < 0) return 0;
  if (n == 0) throw 1;
  return cxx_descend(n - 1, counter) + 1;
}

void Tarn_CatchPanic(benchmark::State& state) {
  panicking::set_hook(panicking::Hook([](const tarn::core::panic::PanicInfo&) {}));
  int counter = 0;
  for (auto _ : state) {
    auto r = panic::catch_unwind([&] { return tarn_descend(DEPTH, &counter); });
    benchmark::DoNotOptimize(r.is_err());
  }
  (void)panicking::take_hook();
  benchmark::DoNotOptimize(counter);
}

void CxxThrow_CatchPanic(benchmark::State& state) {
  int counter = 0;
  for (auto _ : state) {
    int v = 0;
    try {
      v = cxx_descend(DEPTH, &counter);
    } catch (int e) {
      v = e;
    }
    benchmark::DoNotOptimize(v);
  }
  benchmark::DoNotOptimize(counter);
}

// Work the closure does: sum `n` values.
__attribute__((noinline)) long work(const long* v, int n) {
  long s = 0;
  for (int i = 0; i < n; ++i) s += v[i];
  return s;
}

long VALUES[1024];

void Tarn_CallWithoutPanic(benchmark::State& state) {
  int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    auto r = panic::catch_unwind([&] { return work(VALUES, n); });
    benchmark::DoNotOptimize(r.value());
  }
}

void Direct_CallWithoutPanic(benchmark::State& state) {
  int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    long r = work(VALUES, n);
    benchmark::DoNotOptimize(r);
  }
}

BENCHMARK(Tarn_CatchPanic);
BENCHMARK(CxxThrow_CatchPanic);
BENCHMARK(Tarn_CallWithoutPanic)->Arg(0)->Arg(64)->Arg(1024);
BENCHMARK(Direct_CallWithoutPanic)->Arg(0)->Arg(64)->Arg(1024);

}  // namespace

BENCHMARK_MAIN();
