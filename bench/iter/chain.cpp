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

// Every side sums into a local and publishes it once per pass, so no side
// pays for a sum kept in memory.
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
    tarn::u64 s = 0;
    for (tarn::u64 x : v)
      if (keep(x)) s += shape(x);
    sum = s;
    benchmark::DoNotOptimize(sum);
  }
  record(st, sum);
}

void Views_FilterMapSum(benchmark::State& st) {
  const auto& v = data();
  tarn::u64 sum = 0;
  for (auto _ : st) {
    tarn::u64 s = 0;
    for (tarn::u64 x : v | std::views::filter(keep) | std::views::transform(shape)) s += x;
    sum = s;
    benchmark::DoNotOptimize(sum);
  }
  record(st, sum);
}

// No branch: the loop's compiler may vectorize it, and the chain must let it.
void Tarn_MapSum(benchmark::State& st) {
  const auto& v = data();
  tarn::u64 sum = 0;
  for (auto _ : st) {
    sum = v.iter().map([](const tarn::u64& x) { return shape(x); }).sum();
    benchmark::DoNotOptimize(sum);
  }
  record(st, sum);
}

void Loop_MapSum(benchmark::State& st) {
  const auto& v = data();
  tarn::u64 sum = 0;
  for (auto _ : st) {
    tarn::u64 s = 0;
    for (tarn::u64 x : v) s += shape(x);
    sum = s;
    benchmark::DoNotOptimize(sum);
  }
  record(st, sum);
}

void Views_MapSum(benchmark::State& st) {
  const auto& v = data();
  tarn::u64 sum = 0;
  for (auto _ : st) {
    tarn::u64 s = 0;
    for (tarn::u64 x : v | std::views::transform(shape)) s += x;
    sum = s;
    benchmark::DoNotOptimize(sum);
  }
  record(st, sum);
}

}  // namespace

BENCHMARK(Tarn_FilterMapSum);
BENCHMARK(Loop_FilterMapSum);
BENCHMARK(Views_FilterMapSum);
BENCHMARK(Tarn_MapSum);
BENCHMARK(Loop_MapSum);
BENCHMARK(Views_MapSum);
BENCHMARK_MAIN();
