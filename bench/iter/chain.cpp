// A lazy `filter`/`map`/`sum` chain over a Vec<u64>, beside the same work
// written as a plain loop and as std::views over the same vector. The chain
// is meant to cost nothing over the loop. Each side records its sum.
#include <benchmark/benchmark.h>

#include <random>
#include <ranges>

#include "tarn/alloc.hpp"
#include "tarn/core.hpp"

namespace {

constexpr tarn::usize kLen = 1 << 16;

const tarn::Vec<tarn::u64>& data() {
  static const tarn::Vec<tarn::u64> v = [] {
    tarn::Vec<tarn::u64> out;
    std::mt19937_64 rng(7);
    for (tarn::usize i = 0; i < kLen; ++i) out.push(rng() % 1000);
    return out;
  }();
  return v;
}

// Every third value kept (a branch the predictor cannot learn), mapped.
inline bool keep(tarn::u64 x) { return x % 3 == 0; }
inline tarn::u64 shape(tarn::u64 x) { return x * 2 + 1; }

void record(benchmark::State& st, tarn::u64 sum) {
  st.counters["sum"] = static_cast<double>(sum);
  st.SetItemsProcessed(static_cast<int64_t>(st.iterations() * kLen));
}

void Tarn_FilterMapSum(benchmark::State& st) {
  const auto& v = data();
  tarn::u64 sum = 0;
  for (auto _ : st) {
    sum = v.iter().filter([](const tarn::u64& x) { return keep(x); }).map([](const tarn::u64& x) { return shape(x); }).sum();
    benchmark::DoNotOptimize(sum);
  }
  record(st, sum);
}

void Loop_FilterMapSum(benchmark::State& st) {
  const auto& v = data();
  tarn::u64 sum = 0;
  for (auto _ : st) {
    sum = 0;
    for (tarn::u64 x : v)
      if (keep(x)) sum += shape(x);
    benchmark::DoNotOptimize(sum);
  }
  record(st, sum);
}

void Views_FilterMapSum(benchmark::State& st) {
  const auto& v = data();
  tarn::u64 sum = 0;
  for (auto _ : st) {
    sum = 0;
    for (tarn::u64 x : v | std::views::filter(keep) | std::views::transform(shape)) sum += x;
    benchmark::DoNotOptimize(sum);
  }
  record(st, sum);
}

}  // namespace

BENCHMARK(Tarn_FilterMapSum);
BENCHMARK(Loop_FilterMapSum);
BENCHMARK(Views_FilterMapSum);
BENCHMARK_MAIN();
