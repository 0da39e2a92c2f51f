// sort_unstable of 10^6 u64 against std::sort, and the stable sort against
// std::stable_sort, on random, sorted, reversed and few-distinct inputs.
// Counters: a digest of the sorted output (must agree) and the comparisons
// each sort made on that input (counted once, outside the timing).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "tarn/alloc.hpp"

namespace {

// Sorts copies of four prepared inputs with each algorithm through one shared routine. The
// benchmark argument selects the shape, and each algorithm arrives as a generic lambda, so it can
// be built once with a counting comparator and once with a plain one. Equal integers can't be told
// apart, so stable and unstable sorts should give the same digest for a shape.
constexpr size_t kN = 1000000;

// The values serve as benchmark arguments and as indexes into the four inputs, so they must run
// from 0 without gaps.
enum Shape : int { Random, Sorted, Reversed, FewDistinct };

const std::vector<uint64_t>& input(int shape) {
  static const std::vector<std::vector<uint64_t>> all = [] {
    std::vector<std::vector<uint64_t>> out(4, std::vector<uint64_t>(kN));
    std::mt19937_64 rng(11);
    // Random and FewDistinct draw in turn from one generator, so an extra draw would change both
    // inputs.
    for (size_t i = 0; i < kN; ++i) {
      out[Random][i] = rng();
      out[Sorted][i] = i * 3;
      out[Reversed][i] = (kN - i) * 3;
      out[FewDistinct][i] = rng() % 16;
    }
    return out;
  }();
  return all[static_cast<size_t>(shape)];
}

uint64_t digest(const std::vector<uint64_t>& v) {
  uint64_t acc = 0;
  // Samples every 997th element, 1004 of the million; the multiplication makes their order count.
  for (size_t i = 0; i < v.size(); i += 997) acc = acc * 31 + v[i];
  return acc % 1000000007;
}

template <class Sort>
void run(benchmark::State& st, Sort sort) {
  const auto& in = input(static_cast<int>(st.range(0)));
  std::vector<uint64_t> v;
  long comparisons = 0;
  {
    std::vector<uint64_t> w(in);
    // Sorts a separate copy, so the counting stays out of the timed comparator.
    sort(w, [&](uint64_t a, uint64_t b) {
      ++comparisons;
      return a < b;
    });
  }
  for (auto _ : st) {
    st.PauseTiming();
    // Restores the unsorted input untimed; otherwise later passes would sort data that is already
    // in order.
    v = in;
    st.ResumeTiming();
    sort(v, [](uint64_t a, uint64_t b) { return a < b; });
    benchmark::DoNotOptimize(v.data());
  }
  st.counters["digest"] = static_cast<double>(digest(v));
  st.counters["comparisons"] = static_cast<double>(comparisons);
}

void Tarn_Unstable(benchmark::State& st) {
  run(st, [](std::vector<uint64_t>& v, auto less) { tarn::quicksort(v.data(), v.size(), less); });
}
void StdSort_Unstable(benchmark::State& st) {
  run(st, [](std::vector<uint64_t>& v, auto less) { std::sort(v.begin(), v.end(), less); });
}
void Tarn_Stable(benchmark::State& st) {
  run(st, [](std::vector<uint64_t>& v, auto less) { tarn::merge_sort(v.data(), v.size(), less); });
}
void StdStableSort_Stable(benchmark::State& st) {
  run(st, [](std::vector<uint64_t>& v, auto less) { std::stable_sort(v.begin(), v.end(), less); });
}

// Begins with an arrow so that it continues the BENCHMARK expression it follows; each Arg becomes
// a separate run, read back through range(0).
#define SHAPES ->Arg(Random)->Arg(Sorted)->Arg(Reversed)->Arg(FewDistinct)->Unit(benchmark::kMillisecond)
BENCHMARK(Tarn_Unstable) SHAPES;
BENCHMARK(StdSort_Unstable) SHAPES;
BENCHMARK(Tarn_Stable) SHAPES;
BENCHMARK(StdStableSort_Stable) SHAPES;

}  // namespace

BENCHMARK_MAIN();
