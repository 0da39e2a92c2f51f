// A caught panic against a caught C++ exception through the same frames, and
// the cost of the catcher when nothing panics against a direct call.
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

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

// A panic straight out of the caught closure, with the hook silenced, and
// with the default hook writing its report line (to /dev/null on both sides).
__attribute__((noinline)) int tarn_fail(int* counter) {
  Frame f{counter};
  tarn::core::panicking::panic("bench");
}
__attribute__((noinline)) int cxx_fail(int* counter) {
  Frame f{counter};
  throw 1;
}

void Tarn_ShallowPanic(benchmark::State& state) {
  panicking::set_hook(panicking::Hook([](const tarn::core::panic::PanicInfo&) {}));
  int counter = 0;
  long caught = 0;
  for (auto _ : state) {
    auto r = panic::catch_unwind([&] { return tarn_fail(&counter); });
    caught += r.is_err();
  }
  (void)panicking::take_hook();
  state.counters["caught"] = static_cast<double>(caught);
  state.counters["drops"] = static_cast<double>(counter);
}
void CxxThrow_ShallowPanic(benchmark::State& state) {
  int counter = 0;
  long caught = 0;
  for (auto _ : state) {
    try {
      benchmark::DoNotOptimize(cxx_fail(&counter));
    } catch (int) {
      ++caught;
    }
  }
  state.counters["caught"] = static_cast<double>(caught);
  state.counters["drops"] = static_cast<double>(counter);
}

// Standard error goes to /dev/null while the reports are written.
struct QuietStderr {
  int saved = ::dup(2);
  QuietStderr() {
    int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    ::dup2(null, 2);
    ::close(null);
  }
  ~QuietStderr() {
    ::dup2(saved, 2);
    ::close(saved);
  }
};

void Tarn_ShallowPanicReport(benchmark::State& state) {
  int counter = 0;
  long caught = 0;
  QuietStderr quiet;
  for (auto _ : state) {
    auto r = panic::catch_unwind([&] { return tarn_fail(&counter); });
    caught += r.is_err();
  }
  state.counters["caught"] = static_cast<double>(caught);
  state.counters["drops"] = static_cast<double>(counter);
}
// The peer's report: the same line, formatted and written unbuffered.
__attribute__((noinline)) int cxx_fail_report(int* counter) {
  Frame f{counter};
  char line[128];
  int n = std::snprintf(line, sizeof line, "thread '%s' panicked at '%s', %s:%d:%d\n", "main", "bench",
                        __FILE__, __LINE__, 3);
  if (::write(2, line, static_cast<size_t>(n)) < 0) return 0;
  throw 1;
}
void CxxThrow_ShallowPanicReport(benchmark::State& state) {
  int counter = 0;
  long caught = 0;
  QuietStderr quiet;
  for (auto _ : state) {
    try {
      benchmark::DoNotOptimize(cxx_fail_report(&counter));
    } catch (int) {
      ++caught;
    }
  }
  state.counters["caught"] = static_cast<double>(caught);
  state.counters["drops"] = static_cast<double>(counter);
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

void CxxTry_CallWithoutPanic(benchmark::State& state) {
  int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    long r = 0;
    try {
      r = work(VALUES, n);
    } catch (int e) {
      r = e;
    }
    benchmark::DoNotOptimize(r);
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
BENCHMARK(Tarn_ShallowPanic);
BENCHMARK(CxxThrow_ShallowPanic);
BENCHMARK(Tarn_ShallowPanicReport);
BENCHMARK(CxxThrow_ShallowPanicReport);
BENCHMARK(Tarn_CallWithoutPanic)->Arg(0)->Arg(64)->Arg(1024);
BENCHMARK(CxxTry_CallWithoutPanic)->Arg(0)->Arg(64)->Arg(1024);
BENCHMARK(Direct_CallWithoutPanic)->Arg(0)->Arg(64)->Arg(1024);

}  // namespace

BENCHMARK_MAIN();
